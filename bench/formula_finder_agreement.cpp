// The long run of the finder's agreement test: kelvo-formula-finder-agreement [SEED [ROUNDS]]
// checks ROUNDS random rounds of each sweep against trying candidates one by one, with frames of up
// to 4 KB, whole polynomials and every reported solution. Prints the seed; a failure names the
// round, and the same seed replays it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "formula_finder/agreement.h"

int main(int argc, char* argv[]) {
    const std::uint64_t seed =
        argc > 1 ? std::strtoull(argv[1], nullptr, 10) : std::random_device()();
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 4;
    std::printf("seed %llu, %d rounds a sweep\n", static_cast<unsigned long long>(seed), rounds);
    std::mt19937_64 random(seed);
    struct Row {
        const char* name;
        kelvo::FormulaSweep sweep;
        kelvo::agreement::Limits limits;
    };
    const Row rows[] = {
        {"CRC-8", kelvo::FormulaSweep::Crc8, {4096, 256, 256, 1u << 20}},
        {"rotated CRC-8", kelvo::FormulaSweep::RotatedCrc8, {4096, 256, 256, 1u << 20}},
        {"CRC-16", kelvo::FormulaSweep::Crc16, {4096, 65536, 2, 1u << 20}},
    };
    for (int round = 0; round < rounds; ++round) {
        for (const Row& row : rows) {
            const auto start = std::chrono::steady_clock::now();
            const std::string disagreement =
                kelvo::agreement::CheckRound(row.sweep, random, row.limits);
            const double s =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (!disagreement.empty()) {
                std::printf("round %d, %s: %s\n", round, row.name, disagreement.c_str());
                return 1;
            }
            std::printf("round %d, %s: agrees (%.1f s)\n", round, row.name, s);
            std::fflush(stdout);
        }
    }
    return 0;
}
