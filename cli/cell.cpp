/*
 * Adds the "cell" subcommand, which turns eight drawn pixel rows into one byte each and prints
 * them as an assembler data line. The rows come from the arguments, or from standard input when
 * the only argument is "-". Each row is checked again in the callback, so rows read from standard
 * input get the same check as arguments. Plain output shows only the code line, and the JSON
 * object adds the bytes as two-digit hex texts.
 */
#include <memory>

#include "cli/commands.h"
#include "cli/text_arguments.h"
#include "core/number_text.h"
#include "core/pixel_codes.h"

namespace kelvo::cli {

void AddCellCommand(CLI::App& kelvo, Session& session) {
    const Command command = AddCommand(
        kelvo, "cell", "An 8 x 8 character cell as an assembler data line",
        "  $ kelvo cell '#......#' ........ ........ ........ ........ ........ ........ "
        "'...#####'\n"
        "    db  0x81,0x00,0x00,0x00,0x00,0x00,0x00,0x1F\n"
        "Put -- before the rows when the first one begins with \"-\".");
    // The vector is shared so that the callback, which runs after parsing, still owns the storage
    // CLI11 filled.
    auto rows = std::make_shared<std::vector<std::string>>();
    CLI::App& app = *command.app;
    app.add_option(
           "ROW", *rows,
           "Eight rows top to bottom, each 8 pixels m1 m2 m3 1 2 3 4 5: '#', 'X' or 'x' on, "
           "'.' or '-' off (\"-\" alone: the rows from standard input, one a line)")
        ->required()
        ->type_name("")
        ->check(PixelRowRule(8, true));
    app.callback([&session, rows, json = command.json] {
        std::vector<std::string> lines = *rows;
        // PixelRowRule lets a lone "-" through, so the real rows are read here, one per line of
        // standard input.
        if (lines.size() == 1 && lines.front() == "-")
            lines = LinesOf(ReadText(session, "-"));
        if (lines.size() != 8)
            throw CLI::ValidationError("ROW", "8 rows are needed, " + std::to_string(lines.size()) +
                                                  " given");
        std::array<std::uint8_t, 8> bytes{};
        std::vector<std::string> hex;
        for (std::size_t row = 0; row < lines.size(); ++row) {
            // Rows from standard input never met the parser's rule, so every row is checked here
            // for exactly 8 pixels.
            if (const std::string problem = PixelRowProblem(lines[row], 8, true); !problem.empty())
                throw CLI::ValidationError("ROW", problem);
            bytes[row] = CellRowByte(lines[row]);
            hex.push_back(FormatHex(bytes[row], 2));
        }
        Results results;
        results.Text("line", CellCodeLine(bytes), Plain::Bare);
        results.Lines("bytes", hex, Plain::JsonOnly);
        Report(session, *json, results, std::nullopt);
    });
}

} // namespace kelvo::cli
