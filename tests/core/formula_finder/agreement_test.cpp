#include "agreement.h"

#include "test_seed.h"
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>

namespace kelvo {
namespace {

struct AgreementRow {
    const char* name;
    FormulaSweep sweep;
    agreement::Limits limits;
    int rounds;
};

// Long CRC-16 frames try a window of inits per polynomial and a sample of the solutions, since
// every candidate tried costs the frame's bits; kelvo-formula-finder-agreement runs as much as
// asked.
constexpr AgreementRow kAgreementRows[] = {
    {"CRC-8, up to 32 bytes, every candidate", FormulaSweep::Crc8, {32, 256, 256, 1000}, 1},
    {"CRC-8, up to 4 KB", FormulaSweep::Crc8, {4096, 64, 4, 1000}, 2},
    {"rotated CRC-8, up to 4 KB", FormulaSweep::RotatedCrc8, {4096, 64, 4, 1000}, 2},
    {"CRC-16, up to 12 bytes, whole polynomials", FormulaSweep::Crc16, {12, 65536, 3, 200000}, 2},
    {"CRC-16, up to 4 KB", FormulaSweep::Crc16, {4096, 64, 5, 150}, 3},
};

TEST(FormulaFinderAgreement, SolverAgreesWithTryingEachCandidate) {
    const std::uint64_t seed = TestSeed();
    RecordProperty("seed", std::to_string(seed));
    std::mt19937_64 random(seed);
    for (const auto& row : kAgreementRows) {
        for (int round = 0; round < row.rounds; ++round) {
            SCOPED_TRACE(std::string(row.name) + ", round " + std::to_string(round) +
                         ", KELVO_SEED=" + std::to_string(seed));
            EXPECT_EQ(agreement::CheckRound(row.sweep, random, row.limits), "");
        }
    }
}

} // namespace
} // namespace kelvo
