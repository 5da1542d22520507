#include <memory>

#include "cli/commands.h"
#include "core/converters.h"
#include "core/digit_filters.h"
#include "core/hex_text.h"

namespace kelvo::cli {
namespace {

// The first byte 00 of whole hex bytes, counted from 0, or npos.
[[nodiscard]] std::size_t FirstZeroByte(std::string_view digits) {
    for (std::size_t i = 0; i < digits.size() / 2; ++i) {
        if (ByteAt(digits, i) == 0)
            return i;
    }
    return std::string::npos;
}

} // namespace

void AddHex2TextCommand(CLI::App& kelvo, Session& session) {
    const Command command = AddCommand(
        kelvo, "hex2text", "The text that hex bytes spell",
        "  $ kelvo hex2text \"48 69 21\"\n"
        "  Hi!\n"
        "Text is written as UTF-8 from the Windows-1252 code page; an odd number of digits gives "
        "no text. A byte 00 has no text: it is left out with a message and exit status 1, or "
        "carried as \\u0000 with --json.");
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
        // The text drops the bytes 00, which no text can hold; the JSON string carries them as
        // escapes, and the plain output says which it left out.
        const std::size_t zero = IsWholeBytes(digits) ? FirstZeroByte(digits) : std::string::npos;
        Results results;
        results.Text("hex", digits, Plain::JsonOnly);
        results.Text("text",
                     zero != std::string::npos && *json ? BytesOfDigits(digits) : HexToText(digits),
                     Plain::Bare);
        Report(session, *json, results, std::nullopt);
        if (zero != std::string::npos && !*json) {
            WriteError(session, "the byte 00 at byte " + std::to_string(zero + 1) +
                                    " has no text and is left out (--json carries it as \\u0000)");
            session.status = 1;
        }
    });
}

} // namespace kelvo::cli
