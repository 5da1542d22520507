#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "core/gf2/gcd_memo.h"
#include "core/gf2/gf2_poly.h"
#include "core/gf2/shared_euclid.h"
#include "plain_gf2.h"
#include "test_seed.h"

namespace kelvo {
namespace {

// Pairs that differ from the first only in their low bits go on from its shared steps; any pair
// gets its gcd, covered or not.
TEST(Gf2PolyArithmetic, SharedStepsGiveEachPairsGcd) {
    const std::uint64_t seed = TestSeed(20261215);
    std::mt19937_64 random(seed);
    for (const int degree : {5000, 40000}) {
        const int variableBits = degree / 10;
        const Gf2Poly common = RandomPoly(random, 40);
        const Gf2Poly a = RandomPoly(random, degree) * common;
        const Gf2Poly b = RandomPoly(random, degree - 300) * common;
        const SharedEuclid shared(a, b, variableBits);
        // The shared steps take the top's Euclid's algorithm halfway, so that a covered pair
        // starts there: the first remainder at or above that degree, the second below.
        const int halfway = variableBits + (a.Degree() - variableBits + 1) / 2;
        for (int variant = 0; variant < 6; ++variant) {
            SCOPED_TRACE("degree " + std::to_string(degree) + ", variant " +
                         std::to_string(variant));
            // Low bits changed so that the variant keeps a common factor of degree 40 or more.
            const Gf2Poly low = RandomPoly(random, variableBits - 100);
            const Gf2Poly x = a ^ low * common;
            const Gf2Poly y = b ^ RandomPoly(random, variableBits - 100) * common;
            EXPECT_TRUE(shared.Covers(x, y));
            const auto [first, second] = shared.PairAfterSteps(x, y);
            EXPECT_GE(first.Degree(), halfway);
            EXPECT_LT(second.Degree(), halfway);
            const Gf2Poly gcd = Gcd(x, y);
            EXPECT_GE(gcd.Degree(), 40);
            EXPECT_EQ(shared.GcdOf(x, y), gcd);
        }
        const Gf2Poly other = RandomPoly(random, degree + 3);
        EXPECT_FALSE(shared.Covers(other, b));
        EXPECT_EQ(shared.GcdOf(other, b), Gcd(other, b));
        GcdMemo memo;
        EXPECT_EQ(memo.Gcd(a ^ Gf2Poly::FromValue(6) * common, b, variableBits),
                  Gcd(a ^ Gf2Poly::FromValue(6) * common, b));
        EXPECT_EQ(memo.Gcd(a, b, variableBits), Gcd(a, b));
    }
}

} // namespace
} // namespace kelvo
