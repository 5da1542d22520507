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
    struct Row {
        int a;
        int b;
        int common;
    };
    const Row rows[] = {
        {3000, 2990, 0},    {60000, 59999, 0}, {60000, 60000, 700},
        {61000, 20000, 30}, {30000, 61000, 0}, {110000, 109990, 5000},
    };
    for (const Row& row : rows) {
        const Gf2Poly common = RandomPoly(random, row.common);
        const Gf2Poly x = RandomPoly(random, row.a - row.common) * common;
        const Gf2Poly y = RandomPoly(random, row.b - row.common) * common;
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
            SCOPED_TRACE("degrees " + std::to_string(row.a) + " and " + std::to_string(row.b) +
                         ", common " + std::to_string(row.common) + ", stop " +
                         std::to_string(stop));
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
    struct Row {
        int a;
        int b;
        int common;
        int shift;
    };
    const Row rows[] = {
        {350000, 349990, 1000, 0},
        {700000, 650000, 64, 0},
        {520000, 120000, 40, 0},
        {400000, 399000, 3, 77},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("degrees " + std::to_string(row.a) + " and " + std::to_string(row.b) +
                     ", common " + std::to_string(row.common));
        const Gf2Poly common = RandomPoly(random, row.common);
        const Gf2Poly x = RandomPoly(random, row.a - row.common) * common;
        const Gf2Poly y = (RandomPoly(random, row.b - row.common) * common).ShiftedLeft(row.shift);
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
