/*
 * Registers the segments subcommand, which turns the lit segment letters and any bit wirings into
 * the number those segments light, written in decimal. Argument checks reject bad letters and
 * malformed wirings before the callback runs. The callback converts the wirings to the code page,
 * builds the eight bit texts from the defaults 0 to 7 and the wirings, and hands both the lit
 * flags and the texts to SegmentCode.
 */
#include <memory>

#include "cli/commands.h"
#include "cli/text_arguments.h"
#include "core/codepage.h"
#include "core/number_text.h"
#include "core/pixel_codes.h"

namespace kelvo::cli {

void AddSegmentsCommand(CLI::App& kelvo, Session& session) {
    const Command command = AddCommand(
        kelvo, "segments", "The value that lights seven-segment digit segments",
        "  $ kelvo segments --lit ABDEG\n"
        "  91\n"
        "A lights bit 0, B bit 1, ... G bit 6 and the point P bit 7 unless --bit says otherwise; "
        "only the low five bits of a bit number count.");
    auto lit = std::make_shared<std::string>();
    auto wirings = std::make_shared<std::vector<std::string>>();
    CLI::App& app = *command.app;
    app.add_option("--lit", *lit, "The lit segments: letters A to G and P (point)")
        ->type_name("LETTERS")
        ->check(Rule(SegmentLettersProblem, "LETTERS"));
    app.add_option("--bit", *wirings,
                   "The bit a segment drives, as L=N (A=0 ... G=6, P=7 by default); read as an "
                   "integer only when L is lit")
        ->type_name("L=N")
        ->check(Rule(WiringProblem, "L=N"));
    app.callback([&session, lit, wirings, json = command.json] {
        std::vector<std::string> wiringBytes;
        for (const std::string& wiring : *wirings)
            wiringBytes.push_back(BytesFromUtf8(wiring));
        // The views point into texts, which lives until this callback ends, so they stay valid for
        // the SegmentCode call.
        const std::array<std::string, 8> texts = BitTexts(wiringBytes);
        std::array<std::string_view, 8> views;
        for (std::size_t segment = 0; segment < texts.size(); ++segment)
            views[segment] = texts[segment];
        // The encoder writes the decimal box only when the code is computed.
        std::string decimal;
        // If SegmentCode fails, decimal stays empty and the returned message carries the error to
        // Report.
        const std::optional<std::string> message =
            RunGuarded([&] { decimal = FormatDecimal(SegmentCode(LitSegments(*lit), views)); });
        Results results;
        results.Text("decimal", decimal, Plain::Bare);
        Report(session, *json, results, message);
    });
}

} // namespace kelvo::cli
