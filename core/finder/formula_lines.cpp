/*
 * Produces the formula finder's printout in one pass with no events: section headings, one "Init:
 * .., Polynom: .." line per candidate matching both checksums, and "Finish!". FindFormulaLines
 * picks the sweeps by checksum length, and Sweep solves each one. A ConversionError from an
 * unreadable sample ends the printout and lands in result.error, keeping the lines already built.
 */
#include "core/finder/formula_lines.h"

#include <algorithm>

#include "core/crc_search.h"
#include "core/errors.h"
#include "core/number_text.h"

namespace kelvo {
namespace {

// One sweep as the window runs it without events: a sample pair that is no hex byte fails at
// the first candidate that reads it.
void Sweep(CrcSweep kind, const FormulaSearch& search, std::int32_t firstInit,
           std::vector<std::string>& lines) {
    const int digits = SweepDigits(kind);
    // A negative start is clamped to 0.
    const auto from = static_cast<std::uint32_t>(std::max(firstInit, 0));
    const FedSample sample1 = ReadFedSample(search.sample1, kind);
    const FedSample sample2 = ReadFedSample(search.sample2, kind);
    const auto fail = [](const std::string& pair) {
        throw ConversionError("'" + pair + "' is not a valid integer value");
    };
    if (sample1.badPair)
        fail(*sample1.badPair);
    FirstChecksumMatches matches(kind, sample1.bytes, ChecksumValue(search.checksum1, digits), from,
                                 sample2.bytes, ChecksumValue(search.checksum2, digits));
    // With no events to interleave, the solver simply runs until Advance reports it is done.
    while (!matches.Advance(SweepLast(kind) + 1)) {
    }
    for (std::uint32_t init = from; init <= SweepLast(kind); ++init) {
        const auto polys = matches.PolysFor(init);
        const auto second = matches.SecondFor(init);
        for (std::size_t n = 0; n < polys.size(); ++n) {
            // An unreadable second sample fails only once some init has a candidate that matches
            // the first checksum, the point where trying candidates in turn would first read it.
            if (sample2.badPair)
                fail(*sample2.badPair);
            if (second[n] != 0) {
                lines.push_back("Init: " + FormatHex(static_cast<std::int32_t>(init), digits) +
                                ", Polynom: " + FormatHex(polys[n], digits));
            }
        }
    }
}

} // namespace

FormulaLines FindFormulaLines(const FormulaSearch& search) {
    FormulaLines result;
    std::vector<std::string>& lines = result.lines;
    const auto bothChecksumsHave = [&](std::size_t digits) {
        return search.checksum1.size() == digits && search.checksum2.size() == digits;
    };
    try {
        if (bothChecksumsHave(2)) {
            lines = {"Found CRC-8:"};
            const std::int32_t first = ParseInteger("$" + search.init8);
            // A start past the width, e.g. init box "100" giving 256, prints the heading with no
            // CRC-8 lines, but the rotated sweep still runs from 0.
            if (first <= 0xFF)
                Sweep(CrcSweep::Crc8, search, first, lines);
            lines.push_back("Found rotated CRC-8:");
            Sweep(CrcSweep::RotatedCrc8, search, 0, lines);
        }
        if (bothChecksumsHave(4)) {
            lines = {"Found CRC-16:"};
            const std::int32_t first = ParseInteger("$" + search.init16);
            if (first <= 0xFFFF)
                Sweep(CrcSweep::Crc16, search, first, lines);
        }
        lines.push_back("Finish!");
    } catch (const ConversionError& error) {
        // Lines already pushed stay in result.lines beside the error.
        result.error = error.what();
    }
    return result;
}

} // namespace kelvo
