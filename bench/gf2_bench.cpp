// Long gcds and products in GF(2)[x], as the checksum search meets them in long frames: the
// median time of Gcd (half-gcds while the pair is long) and its ratio to Euclid's algorithm by the
// steps from the top words alone, measured in the same run, the two in shuffled order in every
// round; and the median time of a product by operand size.
//   kelvo-gf2-bench [rounds] [seed]
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "core/gf2/euclid_steps.h"
#include "core/gf2/gf2_poly.h"
#include "gf2/plain_gf2.h"

using namespace kelvo;
using Clock = std::chrono::steady_clock;

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double SecondsOf(const std::function<void()>& run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20261214;
    std::mt19937_64 random(seed);
    std::printf("seed %llu, %d rounds\n", static_cast<unsigned long long>(seed), rounds);

    std::printf("%10s %12s %14s %8s\n", "gcd bits", "half-gcd ms", "top words ms", "ratio");
    for (const int bits : {100000, 400000, 1500000, 3000000}) {
        // A common factor of degree 32, as a CRC-32's multiples have.
        const Gf2Poly common = RandomPoly(random, 32);
        const Gf2Poly a = RandomPoly(random, bits) * common;
        const Gf2Poly b = RandomPoly(random, bits - 3) * common;
        std::array<std::vector<double>, 2> seconds;
        Gf2Poly results[2];
        const std::array<std::function<Gf2Poly()>, 2> contenders = {
            [&] { return Gcd(a, b); }, [&] { return GcdByTopWords(a, b); }};
        std::array<int, 2> order{0, 1};
        for (int round = 0; round < rounds; ++round) {
            std::shuffle(order.begin(), order.end(), random);
            for (const int which : order) {
                seconds[which].push_back(SecondsOf([&] { results[which] = contenders[which](); }));
            }
        }
        if (results[0] != results[1] || results[0].Degree() < 32) {
            std::fprintf(stderr, "the gcds of %d bits differ\n", bits);
            return 1;
        }
        const double half = Median(seconds[0]);
        const double top = Median(seconds[1]);
        std::printf("%10d %12.2f %14.2f %8.2f\n", bits, 1e3 * half, 1e3 * top, top / half);
    }

    std::printf("%10s %12s\n", "product words", "median us");
    for (const int words : {64, 256, 1024, 4096, 23000}) {
        const Gf2Poly a = RandomPoly(random, 64 * words - 1);
        const Gf2Poly b = RandomPoly(random, 64 * words - 2);
        std::vector<double> seconds;
        std::uint64_t sink = 0;
        const int repeats = std::max(1, 200000 / words);
        for (int round = 0; round < rounds; ++round) {
            seconds.push_back(SecondsOf([&] {
                                  for (int r = 0; r < repeats; ++r)
                                      sink ^= (a * b).Low64();
                              }) /
                              repeats);
        }
        std::printf("%13d %12.1f%s\n", words, 1e6 * Median(seconds), sink == 1 ? " " : "");
    }
    return 0;
}
