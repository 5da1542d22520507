/*
 * Tests the sweep pieces of the formula finder one at a time: reading sample text into the bytes a
 * sweep feeds, reading checksum text, and FirstChecksumMatches, which solves for the first
 * sample's checksum. The solver is checked against CandidateCrc tried on candidates one by one.
 * SweepMatches rebuilds the two-sample search from these pieces, so its results can be compared
 * with the pairs the printout shows for the same frames. The brute-force tests seed their
 * generators with fixed numbers, so frames and targets repeat on every run.
 */
#include "core/formula_finder/sweep.h"

#include <gtest/gtest.h>
#include <random>

#include "core/number_text.h"

namespace kelvo {
namespace {

using Match = std::pair<std::uint32_t, std::uint32_t>; // (init, poly)

// Keeps only the bytes and drops the error text; callers pass well-formed samples.
std::vector<std::uint8_t> Bytes(std::string_view sample, FormulaSweep sweep) {
    return ReadFedSample(sample, sweep).bytes;
}

// What a sweep prints for two well-formed samples, in order.
std::vector<Match> SweepMatches(FormulaSweep sweep, std::string_view sample1, std::string_view sum1,
                                std::string_view sample2, std::string_view sum2,
                                std::uint32_t firstInit) {
    const int digits = SweepDigits(sweep);
    // Only the first sample goes to the solver; the second checksum is checked per candidate
    // below.
    FirstChecksumMatches first(sweep, Bytes(sample1, sweep), ChecksumValue(sum1, digits),
                               firstInit);
    // Advance returns true once the sweep is done; 1000 is only the size of each step.
    while (!first.Advance(1000)) {
    }
    const auto bytes2 = Bytes(sample2, sweep);
    std::vector<Match> matches;
    // Inits below firstInit are never searched, so starting at 01 loses the CRC-8 matches at init
    // 00.
    for (std::uint32_t init = firstInit; init <= SweepLast(sweep); ++init) {
        for (std::uint16_t poly : first.PolysFor(init)) {
            const std::uint32_t crc2 = CandidateCrc(sweep, init, poly, bytes2);
            // The second checksum is compared as the text FormatHex produces, so sum2 must be
            // upper case and have exactly the sweep's digits to match.
            if (FormatHex(static_cast<std::int32_t>(crc2), digits) == sum2)
                matches.emplace_back(init, poly);
        }
    }
    return matches;
}

struct SweepRow {
    FormulaSweep sweep;
    const char* sum1;
    const char* sum2;
    std::uint32_t firstInit;
    std::vector<Match> printed;
};

// These use the same frames as the printout test's layout, so the pairs here are the ones printed
// there.
const SweepRow kSweeps[] = {
    {FormulaSweep::Crc8, "86", "C7", 0x00, {{0x00, 0x18}, {0x00, 0x19}}},
    {FormulaSweep::RotatedCrc8, "86", "C7", 0x00, {{0x03, 0x84}, {0x03, 0x85}}},
    {FormulaSweep::Crc8, "86", "C7", 0x01, {}},
    {FormulaSweep::Crc16, "8858", "FA97", 0xFFFF, {{0xFFFF, 0xA001}}},
    // A checksum typed in lower case never matches.
    {FormulaSweep::Crc16, "8858", "fa97", 0xFFFF, {}},
    {FormulaSweep::Crc8, "86", "c7", 0x00, {}},
};

TEST(FormulaFinderSweep, FindsTheParametersOfTheSampleFrames) {
    for (const auto& row : kSweeps) {
        SCOPED_TRACE(std::string(row.sum1) + "/" + row.sum2 + " from " +
                     std::to_string(row.firstInit));
        EXPECT_EQ(SweepMatches(row.sweep, "C10601000169", row.sum1, "C1060100020101", row.sum2,
                               row.firstInit),
                  row.printed);
    }
}

TEST(FormulaFinderSweep, ReadsSamplesInFeedOrderUpToTheFirstBadPair) {
    // Pairs are read until the first one that is not hex: C1 is kept, and the error text says
    // where reading stopped.
    EXPECT_EQ(ReadFedSample("C1 06", FormulaSweep::Crc8), (FedSample{{0xC1}, "$ 0"}));
    // The rotated sweep feeds bytes last to first, so its bytes come reversed and none survive a
    // bad pair.
    EXPECT_EQ(ReadFedSample("C1 06", FormulaSweep::RotatedCrc8), (FedSample{{}, "$ 0"}));
    // Samples, unlike checksums, may be lower case.
    EXPECT_EQ(ReadFedSample("c10601", FormulaSweep::RotatedCrc8),
              (FedSample{{0x01, 0x06, 0xC1}, {}}));
    // A trailing odd digit is dropped without an error.
    EXPECT_EQ(ReadFedSample("C10", FormulaSweep::Crc16), (FedSample{{0xC1}, {}}));
    EXPECT_EQ(ReadFedSample("", FormulaSweep::Crc16), (FedSample{}));
}

struct ChecksumRow {
    const char* text;
    int digits;
    std::optional<std::uint32_t> value;
};
// A value comes only from exactly digits upper-case hex characters: lower case, a non-hex digit,
// the wrong length or a leading space give none.
const ChecksumRow kChecksums[] = {
    {"86", 2, 0x86},         {"C7A0", 4, 0xC7A0},      {"00", 2, 0},
    {"c7", 2, std::nullopt}, {"8G", 2, std::nullopt},  {"C7A0", 2, std::nullopt},
    {"86", 4, std::nullopt}, {" 86", 2, std::nullopt},
};

TEST(FormulaFinderSweep, ChecksumsAreComparedAsUppercaseText) {
    for (const auto& row : kChecksums) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ChecksumValue(row.text, row.digits), row.value);
    }
}

std::vector<std::uint8_t> RandomBytes(std::mt19937& random, std::size_t maxLength) {
    // The length runs from 0 to maxLength inclusive, so empty frames are tried too.
    std::vector<std::uint8_t> bytes(random() % (maxLength + 1));
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

// Every CRC-8 candidate, for many random samples and targets, against the byte feeders.
TEST(FormulaFinderSweep, Crc8AgreesWithBruteForceOnEveryCandidate) {
    std::mt19937 random(8);
    for (int round = 0; round < 12; ++round) {
        for (FormulaSweep sweep : {FormulaSweep::Crc8, FormulaSweep::RotatedCrc8}) {
            const auto bytes = RandomBytes(random, 7);
            const auto target = static_cast<std::uint32_t>(random() % 256);
            // Round 0 starts at init 0, so at least one round covers the whole init range.
            const auto firstInit = static_cast<std::uint32_t>(round == 0 ? 0 : random() % 256);
            FirstChecksumMatches fast(sweep, bytes, target, firstInit);
            // 256 inits is the whole CRC-8 range, so a single step must finish the sweep.
            ASSERT_TRUE(fast.Advance(256));
            for (std::uint32_t init = 0; init <= 0xFF; ++init) {
                std::vector<std::uint16_t> expected;
                for (std::uint32_t poly = 0; poly <= 0xFF; ++poly) {
                    // Inits below firstInit must report nothing, even where a polynomial fits.
                    if (init >= firstInit && CandidateCrc(sweep, init, poly, bytes) == target)
                        expected.push_back(static_cast<std::uint16_t>(poly));
                }
                const auto found = fast.PolysFor(init);
                ASSERT_EQ(std::vector<std::uint16_t>(found.begin(), found.end()), expected)
                    << "round " << round << " init " << init;
            }
        }
    }
}

// CRC-16 on whole polynomial slices (every init for chosen polynomials), and every solution the
// fast path reports anywhere checked against the byte feeders.
TEST(FormulaFinderSweep, Crc16AgreesWithBruteForce) {
    std::mt19937 random(16);
    for (int round = 0; round < 4; ++round) {
        const auto bytes = RandomBytes(random, 6);
        const auto target = static_cast<std::uint32_t>(random() % 65536);
        FirstChecksumMatches fast(FormulaSweep::Crc16, bytes, target, 0);
        while (!fast.Advance(4096)) {
        }
        // Edge polynomials are always checked along with three random ones, each on all 65,536
        // inits, rather than every candidate.
        std::vector<std::uint32_t> polys = {0x0000, 0x0001, 0x8000, 0xA001, 0xFFFF};
        for (int n = 0; n < 3; ++n)
            polys.push_back(random() % 65536);
        for (std::uint32_t poly : polys) {
            for (std::uint32_t init = 0; init <= 0xFFFF; ++init) {
                const auto found = fast.PolysFor(init);
                const bool reported = std::find(found.begin(), found.end(), poly) != found.end();
                ASSERT_EQ(reported, CandidateCrc(FormulaSweep::Crc16, init, poly, bytes) == target)
                    << "round " << round << " poly " << poly << " init " << init;
            }
        }
        // Then every reported pair, wherever it lies, must really produce the target.
        std::size_t solutions = 0;
        for (std::uint32_t init = 0; init <= 0xFFFF; ++init) {
            for (std::uint16_t poly : fast.PolysFor(init)) {
                ++solutions;
                ASSERT_EQ(CandidateCrc(FormulaSweep::Crc16, init, poly, bytes), target);
            }
        }
        // The solver must also have found at least one pair for each random frame and target.
        EXPECT_GT(solutions, 0u);
    }
}

} // namespace
} // namespace kelvo
