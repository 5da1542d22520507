/*
 * Adds the `dump` subcommand to `kelvo image`. The command registers the input options and an
 * optional `--range`, and its callback runs RunDump with JSON output when either the parent's flag
 * or its own is set. RunDump reads and merges the inputs and crops them to the range. It then
 * streams the lines of HexDump to the session's output, either as plain lines or as one JSON
 * object holding a "lines" array. Guarded reports an ImageError from any of these steps with
 * status 1.
 */
#include <memory>
#include <optional>
#include <string>

#include "cli/image_commands.h"
#include "cli/image_inputs.h"
#include "core/image/hex_dump.h"
#include "core/image/image_operations.h"

namespace kelvo::cli {
namespace {

struct DumpArguments {
    InputOptions input;
    std::optional<AddressRange> range;
};

void RunDump(Session& session, const DumpArguments& arguments, bool json) {
    Guarded(session, [&] {
        Image image = ReadInputs(arguments.input);
        // Crop takes a list of ranges, so the single range is wrapped in a one-element array. A
        // range that holds no bytes is an error rather than an empty dump.
        if (arguments.range) {
            const AddressRange ranges[] = {*arguments.range};
            image = Crop(std::move(image), ranges);
            if (image.Empty())
                throw ImageError("no data in " + FormatRange(*arguments.range));
        }
        // Line by line into a piece of about a megabyte, so that a large image is never held as
        // text and the stream is not called for each of millions of lines.
        std::string piece;
        // `hand(true)` writes whatever is held. `hand(false)` writes only once the piece reaches 1
        // << 20 = 1048576 bytes. The check comes after each append, so a piece can pass that size
        // by one line.
        const auto hand = [&](bool always) {
            if (always || piece.size() >= (std::size_t{1} << 20)) {
                session.out << piece;
                piece.clear();
            }
        };
        if (json) {
            piece = "{\"lines\":[";
            bool first = true;
            HexDump(image, [&](std::string_view line) {
                // Every line but the first is preceded by a comma, giving ["a","b"].
                piece += first ? "" : ",";
                // `dump()` quotes the line and escapes any JSON special characters in it.
                piece += nlohmann::json(line).dump();
                first = false;
                hand(false);
            });
            piece += "]}\n";
        } else {
            HexDump(image, [&](std::string_view line) {
                piece += line;
                piece += '\n';
                hand(false);
            });
        }
        // Writes the remainder, which in JSON mode includes the closing "]}\n".
        hand(true);
        session.out.flush();
    });
}

} // namespace

void AddImageDumpCommand(CLI::App& image, Session& session, std::shared_ptr<bool> json) {
    const Command dump = AddCommand(
        image, "dump",
        "The bytes in hex and ASCII, 16 a line from a multiple of 16, a line for each gap, then "
        "the start address",
        "  $ kelvo image dump app.hex\n");
    auto arguments = std::make_shared<DumpArguments>();
    CLI::App& app = *dump.app;
    AddInputOptions(app, arguments->input);
    // RangeOf parses the text while the command line is parsed, so a malformed range fails as a
    // usage error before any input is read.
    app.add_option_function<std::string>(
           "--range",
           [arguments](const std::string& text) { arguments->range = RangeOf("--range", text); },
           "Only the bytes in START-END (both included)")
        ->type_name("START-END");
    // The shared pointers keep the arguments and both JSON flags alive until the callback runs
    // after parsing. The session is captured by reference and must outlive the parse.
    app.callback([&session, arguments, json, own = dump.json] {
        RunDump(session, *arguments, *json || *own);
    });
}

} // namespace kelvo::cli
