#include <memory>

#include "cli/commands.h"
#include "core/converters.h"
#include "core/digit_filters.h"

namespace kelvo::cli {

void AddHex2TextCommand(CLI::App& kelvo, Session& session) {
    const Command command = AddCommand(
        kelvo, "hex2text", "The text that hex bytes spell",
        "  $ kelvo hex2text \"48 69 21\"\n"
        "  Hi!\n"
        "Text is written as UTF-8 from the Windows-1252 code page; an odd number of digits gives "
        "no text.");
    auto hex = std::make_shared<std::string>();
    auto inverted = std::make_shared<bool>(false);
    CLI::App& app = *command.app;
    app.add_option("HEX", *hex,
                   "Hex digits, two a byte; everything else is dropped (\"-\": standard input)")
        ->required()
        ->type_name("");
    app.add_flag("--not", *inverted, "Invert every byte first");
    app.callback([&session, hex, inverted, json = command.json] {
        std::string digits = KeepHexDigits(ReadText(session, *hex));
        // "not" inverts whole bytes only; the digits are clean, so no pair fails.
        if (*inverted && IsWholeBytes(digits)) {
            std::string flipped;
            InvertHexPairs(digits, flipped);
            digits = flipped;
        }
        Results results;
        results.Text("hex", digits, Plain::JsonOnly);
        results.Text("text", HexToText(digits), Plain::Bare);
        Report(session, *json, results, std::nullopt);
    });
}

} // namespace kelvo::cli
