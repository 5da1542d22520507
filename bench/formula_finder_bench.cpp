// Times the checksum formula finder through the window, for frames of 6 bytes to 4 KB and for a
// search with 131,072 matches, against the solver it replaced (per polynomial, bit by bit) and
// the literal printing of each match, both measured on a slice in the same run.
#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string_view>
#include <vector>

#include "app/main_form.h"
#include "core/formula_finder/sweep.h"
#include "core/number_text.h"
#include "formula_finder_per_polynomial.h"
#include "recording_services.h"
#include "ui/checksum_panel.h"
#include "ui/edit_box.h"
#include "ui/formula_finder.h"
#include "ui/results_pane.h"

namespace {

using Clock = std::chrono::steady_clock;
using kelvo::FormulaSweep;

double Ms(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double Median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Frames {
    std::string sample1;
    std::string sum1;
    std::string sample2;
    std::string sum2;
};

std::string RandomHex(std::mt19937& random, std::size_t bytes) {
    std::string text;
    for (std::size_t n = 0; n < 2 * bytes; ++n)
        text += "0123456789ABCDEF"[random() % 16];
    return text;
}

// Two random frames with the CRC-16 of one random candidate.
Frames Planted(std::mt19937& random, std::size_t bytes1, std::size_t bytes2) {
    Frames frames{RandomHex(random, bytes1), "", RandomHex(random, bytes2), ""};
    const std::uint32_t init = random() & 0xFFFF;
    const std::uint32_t poly = random() & 0xFFFF;
    const auto sum = [&](const std::string& sample) {
        const auto bytes = kelvo::ReadFedSample(sample, FormulaSweep::Crc16).bytes;
        return kelvo::FormatHex(
            static_cast<std::int32_t>(kelvo::CandidateCrc(FormulaSweep::Crc16, init, poly, bytes)),
            4);
    };
    frames.sum1 = sum(frames.sample1);
    frames.sum2 = sum(frames.sample2);
    return frames;
}

// The replaced solver on `polys` polynomials from 0000 and as many from 8000 (where the step is
// invertible and each polynomial has one init), with the second frame tried for a candidate per
// polynomial (a random first checksum has one matching init per polynomial on average), one at
// a time as the window did; in ms for all 65,536 polynomials.
double PerPolynomialMs(const Frames& frames, std::uint32_t polys) {
    const auto bytes1 = kelvo::ReadFedSample(frames.sample1, FormulaSweep::Crc16).bytes;
    const auto bytes2 = kelvo::ReadFedSample(frames.sample2, FormulaSweep::Crc16).bytes;
    kelvo::baseline::PerPolynomialMatches matches(FormulaSweep::Crc16, bytes1,
                                                  kelvo::ChecksumValue(frames.sum1, 4), 0);
    const auto start = Clock::now();
    matches.Advance(polys);
    matches.SkipTo(0x8000);
    matches.Advance(polys);
    std::uint32_t sink = 0;
    for (std::uint32_t n = 0; n < 2 * polys; ++n)
        sink += kelvo::CandidateCrc(FormulaSweep::Crc16, (n * 7919) & 0xFFFF, n, bytes2);
    const double ms = Ms(start);
    if (sink == 1)
        std::printf(" ");
    return ms * (65536.0 / (2 * polys));
}

// The literal printing of the first `lines` matches, AddLine("") then SetText(GetText() + line).
double LiteralPrintingMs(int lines) {
    kelvo::ResultsPane pane(nullptr);
    pane.SetText("Found CRC-16:");
    const auto start = Clock::now();
    for (int n = 0; n < lines; ++n) {
        pane.AddLine("");
        pane.SetText(pane.GetText() + "Init: 8001, Polynom: 008B");
    }
    return Ms(start);
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kelvo::scenario::RecordingServices services;
    kelvo::TMainForm form(services);
    form.show();
    kelvo::FormulaFinder& finder = *form.Finder;

    // A zero-interval timer fires whenever the search hands the window its events.
    std::vector<Clock::time_point> eventTimes;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, &probe, [&] { eventTimes.push_back(Clock::now()); });

    // Median of `runs` whole searches through the window, ticking the box as a user does; the
    // longest stretch without window events goes to `longestGap`.
    const auto search = [&](const Frames& frames, const char* init16, int runs,
                            double& longestGap) {
        std::vector<double> times;
        longestGap = 0;
        for (int run = 0; run < runs; ++run) {
            finder.AdvEdit20->Assign(frames.sample1);
            finder.AdvEdit_SUM_1->Assign(frames.sum1);
            finder.AdvEdit19->Assign(frames.sample2);
            finder.AdvEdit_SUM_2->Assign(frames.sum2);
            form.Checksums->AdvEdit_InitCRC8->Assign("00");
            form.Checksums->AdvEdit_InitCRC16->Assign(init16);
            form.TextReciveUDP->Clear();
            app.processEvents();
            probe.start(0);
            eventTimes.assign(1, Clock::now());
            const auto start = Clock::now();
            finder.CheckBox1->click();
            times.push_back(Ms(start));
            eventTimes.push_back(Clock::now());
            probe.stop();
            for (std::size_t i = 1; i < eventTimes.size(); ++i)
                longestGap = std::max(longestGap, std::chrono::duration<double, std::milli>(
                                                      eventTimes[i] - eventTimes[i - 1])
                                                      .count());
            const std::string text = form.TextReciveUDP->GetText();
            if (!services.messages.empty() || !text.ends_with("Finish!")) {
                std::fprintf(stderr, "the search did not finish cleanly\n");
                std::exit(1);
            }
        }
        return Median(times);
    };
    const auto lineCount = [&] {
        const std::string text = form.TextReciveUDP->GetText();
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n') + 1);
    };

    // "kelvo-formula-finder-bench many" times only the search with many matches.
    const bool onlyMany = argc > 1 && std::string_view(argv[1]) == "many";
    std::mt19937 random(20261212);
    struct Row {
        const char* name;
        Frames frames;
        int runs;
    };
    const Row rows[] = {
        {"6 and 7 bytes (layout samples)", {"C10601000169", "8858", "C1060100020101", "FA97"}, 9},
        {"64 and 59 bytes", Planted(random, 64, 59), 9},
        {"256 and 251 bytes", Planted(random, 256, 251), 7},
        {"1024 and 1000 bytes", Planted(random, 1024, 1000), 7},
        {"4096 and 4000 bytes", Planted(random, 4096, 4000), 5},
    };
    std::printf(
        "Full CRC-16 sweep from init 0000 through the window (median), against the replaced "
        "solver alone, extrapolated from 1,024 polynomials from 0000 and 1,024 from 8000:\n");
    std::printf("%-32s %10s %8s %12s %8s %10s\n", "frames", "median ms", "lines", "replaced ms",
                "ratio", "max gap ms");
    std::vector<std::pair<double, double>> scaling;
    for (const Row& row : rows) {
        if (onlyMany)
            break;
        double gap = 0;
        const double ms = search(row.frames, "0000", row.runs, gap);
        const std::size_t lines = lineCount();
        const double old = PerPolynomialMs(row.frames, 1024);
        std::printf("%-32s %10.1f %8zu %12.0f %7.0fx %10.1f\n", row.name, ms, lines, old, old / ms,
                    gap);
        scaling.emplace_back(static_cast<double>(row.frames.sample1.size() / 2), ms);
    }
    std::printf("Scaling with the frame length (ms per extra KB of first frame, from 64 bytes): ");
    for (std::size_t i = 2; i < scaling.size(); ++i) {
        std::printf("%s%.0f B: %.1f", i == 2 ? "" : ", ", scaling[i].first,
                    (scaling[i].second - scaling[1].second) /
                        ((scaling[i].first - scaling[1].first) / 1024));
    }
    std::printf("\n");

    double gap = 0;
    const double many = search({"00", "0000", "0000", "0000"}, "8000", 5, gap);
    const std::size_t manyLines = lineCount();
    const double literal1024 = onlyMany ? 0 : LiteralPrintingMs(1024);
    const double literal2048 = onlyMany ? 0 : LiteralPrintingMs(2048);
    const double literalAll = literal2048 * (131072.0 / 2048) * (131072.0 / 2048);
    std::printf("Many matches (\"00\", \"0000\", both 0000, from init 8000): median %.1f ms, %zu "
                "lines, last \"%s\", max gap %.1f ms\n",
                many, manyLines,
                form.TextReciveUDP->GetText().ends_with("Finish!") ? "Finish!" : "?", gap);
    std::printf("  replaced printing, AddLine(\"\") then SetText(GetText() + line): 1,024 lines "
                "%.0f ms, 2,048 lines %.0f ms (quadratic); all 131,072 about %.1f h, ratio %.0fx\n",
                literal1024, literal2048, literalAll / 3.6e6, literalAll / many);

    if (onlyMany)
        return 0;
    double crc8Gap = 0;
    std::vector<double> crc8Times;
    for (int run = 0; run < 9; ++run) {
        const Frames frames{RandomHex(random, 1024), "86", RandomHex(random, 1000), "C7"};
        crc8Times.push_back(search(frames, "0000", 1, crc8Gap));
    }
    std::printf("Both CRC-8 sweeps, 1024- and 1000-byte frames, through the window: median %.1f "
                "ms\n",
                Median(crc8Times));
    return 0;
}
