#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/gf2/euclid_lanes.h"
#include "core/gf2/euclid_steps.h"
#include "core/gf2/gf2_poly.h"
#include "plain_gf2.h"
#include "test_seed.h"

namespace kelvo {
namespace {

CrcValue RandomWindow(std::mt19937_64& random) {
    // a's highest bit anywhere; b's at, just below or far below it; sparse windows give long
    // quotients.
    const int aBits = 1 + static_cast<int>(random() % 128);
    const int gap = static_cast<int>(random() % 4 == 0 ? random() % 128 : random() % 3);
    CrcValue value = (static_cast<CrcValue>(random()) << 64) | random();
    if (random() % 5 == 0)
        value &= (static_cast<CrcValue>(random() & random()) << 64) | (random() & random());
    const int bits = std::max(0, aBits - gap);
    return bits == 0 ? 0 : value >> (128 - bits);
}

// Each lane takes the steps StepsFromTop takes for its pair, however long the others go on, with
// every lane in use or only the first few (one vector, two, or a lane at a time).
TEST(EuclidLanes, EachLaneTakesStepsFromTop) {
    const std::uint64_t seed = TestSeed(20261214);
    std::mt19937_64 random(seed);
    const CrcValue top = static_cast<CrcValue>(1) << 127;
    const std::array<std::pair<CrcValue, CrcValue>, 6> fixed{
        {{top, top}, {top, 0}, {top | 1, 1}, {~CrcValue{0}, ~CrcValue{0} >> 1}, {1, 1}, {0, 0}}};
    for (int round = 0; round < 20000; ++round) {
        std::array<CrcValue, kEuclidLanes> a{};
        std::array<CrcValue, kEuclidLanes> b{};
        for (std::size_t i = 0; i < kEuclidLanes; ++i) {
            a[i] = RandomWindow(random);
            b[i] = RandomWindow(random);
            if (a[i] < b[i])
                std::swap(a[i], b[i]);
        }
        if (round < static_cast<int>(fixed.size()))
            std::tie(a[round % kEuclidLanes], b[round % kEuclidLanes]) = fixed[round];
        const std::size_t used =
            round % 2 == 0 ? kEuclidLanes : 1 + static_cast<std::size_t>(round / 2) % kEuclidLanes;
        const std::array<EuclidSteps, kEuclidLanes> lanes = StepsFromTopInLanes(a, b, used);
        for (std::size_t i = 0; i < used; ++i) {
            const EuclidSteps one = StepsFromTop(a[i], b[i]);
            SCOPED_TRACE("round " + std::to_string(round) + ", lane " + std::to_string(i));
            ASSERT_EQ(lanes[i].any, one.any);
            ASSERT_EQ(lanes[i].ua, one.ua);
            ASSERT_EQ(lanes[i].va, one.va);
            ASSERT_EQ(lanes[i].ub, one.ub);
            ASSERT_EQ(lanes[i].vb, one.vb);
        }
    }
}

// Gcds of more pairs than lanes, of every shape Gcd meets: long ones with a common factor, short
// and empty ones, one a multiple of the other, far apart in degree, with powers of x.
TEST(EuclidLanes, GcdsAreEachPairsGcd) {
    const std::uint64_t seed = TestSeed(20261214);
    std::mt19937_64 random(seed);
    std::vector<std::pair<Gf2Poly, Gf2Poly>> pairs;
    for (int i = 0; i < 12; ++i) {
        const Gf2Poly common = RandomPoly(random, static_cast<int>(random() % 70));
        const int degree = static_cast<int>(200 + random() % 6000);
        pairs.emplace_back(RandomPoly(random, degree) * common,
                           RandomPoly(random, degree - static_cast<int>(random() % 300)) * common);
    }
    const Gf2Poly p = RandomPoly(random, 3000);
    pairs.emplace_back(p, p);
    pairs.emplace_back(p * RandomPoly(random, 500), p);
    pairs.emplace_back(p, Gf2Poly());
    pairs.emplace_back(Gf2Poly(), Gf2Poly());
    pairs.emplace_back(RandomPoly(random, 9000), RandomPoly(random, 40));
    pairs.emplace_back(p.ShiftedLeft(77), RandomPoly(random, 2000).ShiftedLeft(3));
    pairs.emplace_back(Gf2Poly::FromValue(1), RandomPoly(random, 100));
    const std::vector<Gf2Poly> gcds = Gcds(pairs);
    ASSERT_EQ(gcds.size(), pairs.size());
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        SCOPED_TRACE("pair " + std::to_string(i));
        EXPECT_EQ(gcds[i], PlainGcd(pairs[i].first, pairs[i].second));
    }
    EXPECT_GE(gcds[0].Degree(), 0);
    EXPECT_TRUE(Gcds({}).empty());
}

} // namespace
} // namespace kelvo
