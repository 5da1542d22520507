#pragma once

// The formula finder's solver against trying candidates one by one, bit by bit as the checksum
// panel's byte feeders define them. Shared by the core tests (a few rounds) and
// kelvo-formula-finder-agreement in bench/ (as many rounds as asked for).
#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/formula_finder/sweep.h"

namespace kelvo::agreement {

// The register after the frame, fed first byte to last (last to first for the rotated CRC-8):
// CRC-8 applies (P xor reg) >> 1 with bit 7 set, CRC-16 shifts and then xors P, each when bit 0
// of reg xor data is 1.
inline std::uint32_t PlainCrc(FormulaSweep sweep, std::uint32_t init, std::uint32_t poly,
                              const std::vector<std::uint8_t>& frame) {
    std::uint32_t reg = init;
    for (std::size_t n = 0; n < frame.size(); ++n) {
        std::uint32_t d = frame[sweep == FormulaSweep::RotatedCrc8 ? frame.size() - 1 - n : n];
        for (int bit = 0; bit < 8; ++bit, d >>= 1) {
            const bool apply = ((reg ^ d) & 1) != 0;
            if (sweep == FormulaSweep::Crc16) {
                reg >>= 1;
                if (apply)
                    reg ^= poly;
            } else {
                reg = apply ? (((poly ^ reg) >> 1) | 0x80) & 0xFF : reg >> 1;
            }
        }
    }
    return reg;
}

inline std::string HexText(const std::vector<std::uint8_t>& frame) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t byte : frame) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

struct Limits {
    std::size_t maxLength;        // bytes per frame
    std::uint32_t sliceInits;     // inits tried per polynomial of a slice (all of them at most)
    std::uint32_t slicePolys;     // polynomials tried on every init of their slice
    std::size_t checkedSolutions; // reported solutions checked, chosen at random (all at most)
};

// One random round: two frames (of equal length one time in four), the checksums of a random
// candidate, a random start init. Returns what disagreed, or "" when everything agrees.
inline std::string CheckRound(FormulaSweep sweep, std::mt19937_64& random, const Limits& limits) {
    const std::uint32_t last = SweepLast(sweep);
    const auto randomFrame = [&](std::size_t length) {
        std::vector<std::uint8_t> frame(length);
        for (auto& byte : frame)
            byte = static_cast<std::uint8_t>(random());
        return frame;
    };
    const std::size_t length1 = random() % (limits.maxLength + 1);
    const std::size_t length2 = random() % 4 == 0 ? length1 : random() % (limits.maxLength + 1);
    const auto frame1 = randomFrame(length1);
    const auto frame2 = randomFrame(length2);
    const auto planted = [&] { return static_cast<std::uint32_t>(random() & last); };
    const std::uint32_t init0 = planted();
    const std::uint32_t poly0 = planted();
    const std::uint32_t target1 = PlainCrc(sweep, init0, poly0, frame1);
    const std::uint32_t target2 = PlainCrc(sweep, init0, poly0, frame2);
    const std::uint32_t firstInit = random() % 2 == 0 ? 0 : planted();

    std::ostringstream where;
    where << "lengths " << length1 << "/" << length2 << " planted init " << init0 << " poly "
          << poly0 << " from " << firstInit << ": ";
    FirstChecksumMatches fast(sweep, ReadFedSample(HexText(frame1), sweep).bytes, target1,
                              firstInit, ReadFedSample(HexText(frame2), sweep).bytes, target2);
    while (!fast.Advance(4096)) {
    }
    const auto reported = [&](std::uint32_t init, std::uint32_t poly) -> int {
        const auto polys = fast.PolysFor(init);
        const auto at = std::find(polys.begin(), polys.end(), poly);
        if (at == polys.end())
            return -1;
        return fast.SecondFor(init)[static_cast<std::size_t>(at - polys.begin())];
    };

    // Slices: every init in a window of each chosen polynomial.
    std::vector<std::uint32_t> polys = {poly0, 0, last, (last + 1) / 2, 1};
    while (polys.size() < limits.slicePolys)
        polys.push_back(planted());
    polys.resize(std::min<std::size_t>(polys.size(), limits.slicePolys));
    for (std::uint32_t poly : polys) {
        const std::uint32_t count = std::min(limits.sliceInits, last + 1);
        const std::uint32_t start = poly == poly0
                                        ? init0 - std::min(init0, count / 2)
                                        : static_cast<std::uint32_t>(random() % (last + 2 - count));
        for (std::uint32_t init = start; init < start + count && init <= last; ++init) {
            const bool first = init >= firstInit && PlainCrc(sweep, init, poly, frame1) == target1;
            const int expected = !first                                           ? -1
                                 : PlainCrc(sweep, init, poly, frame2) == target2 ? 1
                                                                                  : 0;
            if (reported(init, poly) != expected) {
                where << "init " << init << " poly " << poly << " reported " << reported(init, poly)
                      << ", expected " << expected;
                return where.str();
            }
        }
    }

    // Reported solutions, ascending by polynomial within an init.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> solutions;
    for (std::uint32_t init = 0; init <= last; ++init) {
        const auto found = fast.PolysFor(init);
        if (init < firstInit && !found.empty())
            return where.str() + "a match below the start init " + std::to_string(init);
        if (!std::is_sorted(found.begin(), found.end()) ||
            std::adjacent_find(found.begin(), found.end()) != found.end())
            return where.str() + "polynomials not ascending at init " + std::to_string(init);
        for (std::uint16_t poly : found)
            solutions.emplace_back(init, poly);
    }
    if (init0 >= firstInit && reported(init0, poly0) != 1)
        return where.str() + "the planted candidate is missing";
    std::shuffle(solutions.begin(), solutions.end(), random);
    solutions.resize(std::min(solutions.size(), limits.checkedSolutions));
    for (const auto& [init, poly] : solutions) {
        const int expected = PlainCrc(sweep, init, poly, frame1) != target1   ? -1
                             : PlainCrc(sweep, init, poly, frame2) == target2 ? 1
                                                                              : 0;
        if (reported(init, poly) != expected) {
            where << "reported init " << init << " poly " << poly << " as " << reported(init, poly)
                  << ", expected " << expected;
            return where.str();
        }
    }
    return "";
}

} // namespace kelvo::agreement
