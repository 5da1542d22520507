#include <memory>

#include "cli/byte_input.h"
#include "cli/commands.h"
#include "core/codepage.h"
#include "core/converters.h"

namespace kelvo::cli {

void AddText2HexCommand(CLI::App& kelvo, Session& session) {
    const Command command =
        AddCommand(kelvo, "text2hex", "A text as the hex digits of its characters' codes",
                   "  $ kelvo text2hex \"Hi!\"\n"
                   "  486921\n"
                   "Characters are read as UTF-8 into the Windows-1252 code page; one the code "
                   "page lacks becomes \"?\".");
    auto text = std::make_shared<std::string>();
    CLI::App& app = *command.app;
    app.add_option("TEXT", *text, "The text (\"-\": standard input, without its final line feed)")
        ->required()
        ->type_name("");
    app.callback([&session, text, json = command.json] {
        // Standard input is taken whole, bytes 00 and carriage returns included, without the
        // one line feed that ends it: `kelvo hex2text 410D | kelvo text2hex -` gives 410D back.
        std::string bytes = BytesFromUtf8(*text);
        if (*text == "-") {
            bytes = BytesFromUtf8(ReadWholeFile(session, "-"));
            if (bytes.ends_with('\n'))
                bytes.pop_back();
        }
        Results results;
        results.Text("hex", TextToHex(bytes), Plain::Bare);
        results.Text("text", bytes, Plain::JsonOnly);
        Report(session, *json, results, std::nullopt);
    });
}

} // namespace kelvo::cli
