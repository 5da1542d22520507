#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>

#include "core/gf2/gf2_poly.h"
#include "core/gf2/half_gcd.h"
#include "plain_gf2.h"
#include "test_seed.h"

namespace kelvo {
namespace {

// Euclid's algorithm a division at a time, while the divisor's degree is `stop` or more.
std::pair<Gf2Poly, Gf2Poly> DividedDownTo(Gf2Poly a, Gf2Poly b, int stop) {
    while (!b.IsZero() && b.Degree() >= stop) {
        Gf2Poly remainder = a % b;
        a = std::move(b);
        b = std::move(remainder);
    }
    return {a, b};
}

// Random polynomials of degrees a and b (with powers of x in b) that share a random factor of
// degree `common`.
struct PairRow {
    int a;
    int b;
    int common;
    int shift = 0;
};

struct PlantedPair {
    Gf2Poly x;
    Gf2Poly y;
    Gf2Poly common;
};

PlantedPair Planted(std::mt19937_64& random, const PairRow& row) {
    Gf2Poly common = RandomPoly(random, row.common);
    Gf2Poly x = RandomPoly(random, row.a - row.common) * common;
    Gf2Poly y = (RandomPoly(random, row.b - row.common) * common).ShiftedLeft(row.shift);
    return {std::move(x), std::move(y), std::move(common)};
}

std::string Described(const PairRow& row) {
    return "degrees " + std::to_string(row.a) + " and " + std::to_string(row.b) + ", common " +
           std::to_string(row.common);
}

// (a, b) taken through the matrix.
std::pair<Gf2Poly, Gf2Poly> Applied(const EuclidMatrix& m, const Gf2Poly& a, const Gf2Poly& b) {
    return {m.at[0][0] * a ^ m.at[0][1] * b, m.at[1][0] * a ^ m.at[1][1] * b};
}

// The half-gcd stops at the same pair of remainders as one division at a time, at stops high and
// low, on pairs short enough for the steps from the top words alone and long enough for one and
// two levels of the recursion; with a common factor, equal degrees, far-apart degrees and b above
// a. Its matrix takes the pair it started from to the pair it reached.
TEST(HalfGcd, StepsDownToStopAtEuclidsRemainders) {
    const std::uint64_t seed = TestSeed(20261214);
    std::mt19937_64 random(seed);
    const PairRow rows[] = {
        {3000, 2990, 0},    {60000, 59999, 0}, {60000, 60000, 700},
        {61000, 20000, 30}, {30000, 61000, 0}, {110000, 109990, 5000},
    };
    for (const PairRow& row : rows) {
        const auto [x, y, common] = Planted(random, row);
        const int top = std::max(x.Degree(), y.Degree());
        // A division at a time is slow on a long way down: the longest pair is taken down a
        // quarter, the others halfway, and the shortest to the end.
        const int lowest = top < 10000 ? 0 : top < 70000 ? top / 2 : top - top / 4;
        const int stops[] = {
            lowest,
            top - top / 4,
            lowest + 1,
            y.Degree(),
            y.Degree() + 1,
            lowest + static_cast<int>(random() % static_cast<std::uint64_t>(top - lowest))};
        for (const int stop : stops) {
            SCOPED_TRACE(Described(row) + ", stop " + std::to_string(stop));
            Gf2Poly a = x;
            Gf2Poly b = y;
            const EuclidMatrix steps = StepsDownTo(a, b, stop);
            EXPECT_EQ(std::pair(a, b), DividedDownTo(x, y, stop));
            EXPECT_EQ(Applied(steps, x, y), std::pair(a, b));
        }
    }
}

// Gcds of pairs long enough for half-gcds, each proved the greatest by the matrix that writes it
// as a combination of the pair: it divides both, so every common divisor divides it. Common
// factors planted, a long quotient, and powers of x in one of them.
TEST(HalfGcd, LongGcdsComeWithTheirCombination) {
    const std::uint64_t seed = TestSeed(20261214);
    std::mt19937_64 random(seed);
    const PairRow rows[] = {
        {350000, 349990, 1000},
        {700000, 650000, 64},
        {520000, 120000, 40},
        {400000, 399000, 3, 77},
    };
    for (const PairRow& row : rows) {
        SCOPED_TRACE(Described(row));
        const auto [x, y, common] = Planted(random, row);
        const Gf2Poly gcd = Gcd(x, y);
        EXPECT_TRUE((x % gcd).IsZero());
        EXPECT_TRUE((y % gcd).IsZero());
        EXPECT_TRUE((gcd % common).IsZero());
        Gf2Poly a = x;
        Gf2Poly b = y;
        const EuclidMatrix steps = StepsDownTo(a, b, 0);
        EXPECT_TRUE(b.IsZero());
        EXPECT_EQ(a, gcd);
        EXPECT_EQ(steps.at[0][0] * x ^ steps.at[0][1] * y, gcd);
        EXPECT_EQ(Gcd(y, x), gcd);
    }
}

} // namespace
} // namespace kelvo
