#include <memory>

#include "cli/commands.h"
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
    app.add_option("TEXT", *text, "The text (\"-\": standard input, without its final line break)")
        ->required()
        ->type_name("");
    app.callback([&session, text, json = command.json] {
        const std::string bytes = ReadText(session, *text);
        Results results;
        results.Text("hex", TextToHex(bytes), Plain::Bare);
        results.Text("text", bytes, Plain::JsonOnly);
        Report(session, *json, results, std::nullopt);
    });
}

} // namespace kelvo::cli
