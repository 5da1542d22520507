/*
 * Adds the "columns" subcommand. It reads eight pixel rows of up to 32 pixels, builds a ColumnGrid
 * from them with StripOfRows, and prints the bytes of the vertical columns as code. The rows come
 * from the arguments, or from standard input after a lone "-". Every row is checked again in the
 * callback, because the parser's rule lets "-" through. --count limits how many columns from the
 * left are printed, both in the code text and in the JSON byte list.
 */
#include <memory>

#include "cli/commands.h"
#include "cli/text_arguments.h"
#include "core/number_text.h"
#include "core/pixel_codes.h"

namespace kelvo::cli {

void AddColumnsCommand(CLI::App& kelvo, Session& session) {
    const Command command =
        AddCommand(kelvo, "columns", "A 32 x 8 strip of vertical bytes as code",
                   "  $ kelvo columns --count 3 '#.#' '..#' '..#' '..#' '..#' '..#' '..#' '.##'\n"
                   "  ;//bytes - 3\n"
                   "\n"
                   "  ,0x01,0x80,0xFF\n"
                   "\n"
                   "  0180FF\n"
                   "Put -- before the rows when the first one begins with \"-\".");
    auto rows = std::make_shared<std::vector<std::string>>();
    // Starts at the full width, so leaving out --count prints all columns. NumberRule rewrites the
    // text as decimal before the Range check, which keeps the value in 1..kColumns.
    auto count = std::make_shared<int>(ColumnGrid::kColumns);
    CLI::App& app = *command.app;
    app.add_option("--count", *count, "How many columns to print, from the left")
        ->capture_default_str()
        ->transform(NumberRule())
        ->check(CLI::Range(1, ColumnGrid::kColumns));
    app.add_option(
           "ROW", *rows,
           "Eight rows top to bottom of up to 32 pixels: '#', 'X' or 'x' on, '.' or '-' off; "
           "the rest of a shorter row is off (\"-\" alone: the rows from standard input, "
           "one a line)")
        ->required()
        ->type_name("")
        ->check(PixelRowRule(32, false));
    app.callback([&session, rows, count, json = command.json] {
        std::vector<std::string> lines = *rows;
        if (lines.size() == 1 && lines.front() == "-")
            lines = LinesOf(ReadText(session, "-"));
        if (lines.size() != 8)
            throw CLI::ValidationError("ROW", "8 rows are needed, " + std::to_string(lines.size()) +
                                                  " given");
        for (const std::string& line : lines) {
            // exactLength is false, so a shorter row passes and its missing pixels count as off.
            if (const std::string problem = PixelRowProblem(line, 32, false); !problem.empty())
                throw CLI::ValidationError("ROW", problem);
        }
        const ColumnGrid strip = StripOfRows(lines);
        std::array<std::uint8_t, ColumnGrid::kColumns> bytes{};
        // Every column byte is computed, even when --count is smaller; ColumnCodeText is the step
        // that applies the count.
        for (int column = 0; column < ColumnGrid::kColumns; ++column)
            bytes[static_cast<std::size_t>(column)] = strip.ColumnByte(column);
        Results results;
        results.Lines("lines", LinesOf(ColumnCodeText(bytes, *count)), Plain::Bare);
        // Bytes as two hex digits, as cell, checksum and crc write them.
        std::vector<std::string> hex;
        // The Range check keeps *count at or below the array's size, so this index stays in
        // bounds.
        for (std::size_t column = 0; column < static_cast<std::size_t>(*count); ++column)
            hex.push_back(FormatHex(bytes[column], 2));
        results.Lines("bytes", hex, Plain::JsonOnly);
        Report(session, *json, results, std::nullopt);
    });
}

} // namespace kelvo::cli
