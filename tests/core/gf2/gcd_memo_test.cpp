#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/gf2/gcd_memo.h"
#include "core/gf2/gf2_poly.h"
#include "plain_gf2.h"
#include "test_seed.h"

namespace kelvo {
namespace {

// The remembered gcds are the gcds: for short and long pairs, asked again, with other powers of
// x, and by threads asking for the same pairs at once.
TEST(Gf2PolyArithmetic, RememberedGcdsAreTheGcds) {
    const std::uint64_t seed = TestSeed(20261213);
    std::mt19937_64 random(seed);
    std::vector<std::pair<Gf2Poly, Gf2Poly>> pairs;
    for (const int degree : {300, 9000, 20000}) {
        const Gf2Poly common = RandomPoly(random, 70);
        pairs.emplace_back((RandomPoly(random, degree) * common).WithoutFactorsOfX(),
                           RandomPoly(random, degree - 10) * common);
    }
    std::vector<Gf2Poly> expected;
    for (const auto& [a, b] : pairs)
        expected.push_back(Gcd(a, b));
    GcdMemo memo;
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            SCOPED_TRACE("pair " + std::to_string(i) + ", round " + std::to_string(round));
            const auto& [a, b] = pairs[i];
            EXPECT_EQ(memo.Gcd(a, b), expected[i]);
            EXPECT_EQ(memo.Gcd(a, b.ShiftedLeft(13 + round)), expected[i]);
        }
    }
    GcdMemo shared;
    std::vector<std::vector<Gf2Poly>> found(4);
    {
        std::vector<std::jthread> threads;
        for (auto& mine : found) {
            threads.emplace_back([&] {
                for (const auto& [a, b] : pairs)
                    mine.push_back(shared.Gcd(a, b));
            });
        }
    }
    for (const auto& mine : found)
        EXPECT_EQ(mine, expected);
}

// Gcds asked for together are those asked for one by one: short and long pairs, pairs that share
// steps with an earlier one, a pair twice, and pairs another thread is asking for at once.
TEST(Gf2PolyArithmetic, GcdsAskedTogetherAreTheGcds) {
    const std::uint64_t seed = TestSeed(20261214);
    std::mt19937_64 random(seed);
    const int variableBits = 4000;
    const Gf2Poly common = RandomPoly(random, 40);
    const Gf2Poly a = RandomPoly(random, 40000) * common;
    const Gf2Poly b = RandomPoly(random, 39700) * common;
    std::vector<GcdMemo::Request> requests;
    for (int variant = 0; variant < 11; ++variant) {
        requests.push_back({a ^ RandomPoly(random, variableBits - 100) * common,
                            b ^ RandomPoly(random, variableBits - 100) * common, variableBits});
    }
    requests.push_back(requests[3]);
    requests.push_back({RandomPoly(random, 500), RandomPoly(random, 480), 0});
    requests.push_back({RandomPoly(random, 9000).ShiftedLeft(5), RandomPoly(random, 8000), 0});
    std::vector<Gf2Poly> expected;
    for (const GcdMemo::Request& request : requests)
        expected.push_back(PlainGcd(request.a, request.b));
    GcdMemo memo;
    std::vector<std::vector<Gf2Poly>> found(3);
    {
        std::vector<std::jthread> threads;
        for (auto& mine : found)
            threads.emplace_back([&] { mine = memo.Gcds(requests); });
    }
    for (const auto& mine : found)
        EXPECT_EQ(mine, expected);
    EXPECT_GE(expected[0].Degree(), 40);
    for (std::size_t i = 0; i < requests.size(); ++i)
        EXPECT_EQ(memo.Gcd(requests[i].a, requests[i].b, requests[i].variableBits), expected[i]);
}

} // namespace
} // namespace kelvo
