#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "core/gf2/factoring.h"
#include "core/gf2/gf2_poly.h"
#include "plain_gf2.h"
#include "test_seed.h"

namespace kelvo {
namespace {

// Divisors of a given degree from the factorisation over GF(2); the products are worked out by
// hand from irreducible factors.
struct DivisorRow {
    const char* what;
    std::uint64_t poly;
    int degree;
    std::vector<std::uint64_t> divisors;
};
const DivisorRow kDivisorRows[] = {
    {"irreducible x^3+x+1", 0b1011, 3, {0b1011}},
    {"(x^3+x+1)(x^3+x^2+1)", 0b1111111, 3, {0b1011, 0b1101}},
    {"(x+1)^4 = x^4+1", 0b10001, 2, {0b101}},
    {"x^2(x+1): x is a factor too", 0b1100, 2, {0b100, 0b110}},
    {"(x^2+x+1)^2 (x+1)", 0b111111, 3, {0b1001}},
    {"degree too high", 0b1011, 4, {}},
};

TEST(Gf2Poly, DivisorsOfDegree) {
    for (const auto& row : kDivisorRows) {
        SCOPED_TRACE(row.what);
        bool more = true;
        std::vector<std::uint64_t> found;
        for (const Gf2Poly& divisor :
             DivisorsOfDegree(Gf2Poly::FromValue(row.poly), row.degree, 100, &more))
            found.push_back(divisor.Low64());
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, row.divisors);
        EXPECT_FALSE(more);
    }
}

// Whether m (degree 1 to 63) divides p, by running p through an m-register as a CRC does.
bool RegisterDivides(const Gf2Poly& p, std::uint64_t m) {
    const int degree = 63 - __builtin_clzll(m);
    const std::uint64_t low = m & ((std::uint64_t{1} << degree) - 1);
    std::uint64_t reg = 0;
    for (int power = p.Degree(); power >= 0; --power) {
        const bool carry = ((reg >> (degree - 1)) & 1) != 0;
        reg = ((reg << 1) & ((std::uint64_t{1} << degree) - 1)) | (p.Coefficient(power) ? 1 : 0);
        if (carry)
            reg ^= low;
    }
    return reg == 0;
}

// Long polynomials made of known small factors and a long random part: the divisors of a small
// degree are those trial division finds among all polynomials of that degree.
TEST(Gf2PolyArithmetic, DivisorsOfLongPolynomialsAreThoseTrialDivisionFinds) {
    const std::uint64_t seed = TestSeed(20261213);
    std::mt19937_64 random(seed);
    struct Row {
        const char* what;
        int longDegree;
        int smallFactors;
        int degree;
    };
    const Row rows[] = {
        {"short, degree 6", 300, 4, 6},
        {"long, degree 6", 3000, 5, 6},
        {"long, degree 9", 2500, 6, 9},
        {"long, degree 12 above the square roots", 1100, 6, 12},
        {"long with squares, degree 8", 4000, 8, 8},
        {"degree 14, beyond what folding does cheaply", 1500, 6, 14},
        {"very long, degree 10", 60000, 6, 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Gf2Poly p = RandomPoly(random, row.longDegree);
        for (int k = 0; k < row.smallFactors; ++k) {
            const Gf2Poly factor = RandomPoly(random, 1 + static_cast<int>(random() % 5));
            p = p * factor;
            if (row.smallFactors > 6)
                p = p * factor;
        }
        bool more = true;
        std::vector<std::uint64_t> found;
        for (const Gf2Poly& divisor : DivisorsOfDegree(p, row.degree, 1000, &more))
            found.push_back(divisor.Low64());
        std::sort(found.begin(), found.end());
        std::vector<std::uint64_t> expected;
        for (std::uint64_t candidate = std::uint64_t{1} << row.degree;
             candidate < std::uint64_t{2} << row.degree; ++candidate) {
            if (RegisterDivides(p, candidate))
                expected.push_back(candidate);
        }
        EXPECT_EQ(found, expected);
        EXPECT_FALSE(more);
    }
}

// Differences of frames can be such polynomials: frames that differ in their first and last bits
// give x^n + 1, which for n a power of 2 is (x + 1)^n, and for n = 2^k - 1 the product of every
// irreducible polynomial of a degree dividing k. Each power of x + 1 beyond the degree asked for
// would cost a division of the whole; the thousands of factors must not nest a call each (run on
// a small stack to show it), nor be tried in every pair that cannot make the degree.
TEST(Gf2PolyArithmetic, DivisorsOfPolynomialsWithManyOrRepeatedFactors) {
    const Gf2Poly one = Gf2Poly::FromValue(1);
    bool more = true;
    const Gf2Poly powerOfXPlusOne = Gf2Poly::Monomial(1 << 18) ^ one;
    EXPECT_EQ(DivisorsOfDegree(powerOfXPlusOne, 6, 10, &more),
              std::vector<Gf2Poly>{Gf2Poly::FromValue(0b1010101)}); // (x + 1)^6
    EXPECT_FALSE(more);

    const Gf2Poly allOfDegree16 = Gf2Poly::Monomial(65535) ^ one;
    EXPECT_EQ(DivisorsOfDegree(allOfDegree16, 3, 10, &more),
              std::vector<Gf2Poly>{Gf2Poly::FromValue(0b1001)}); // (x + 1)(x^2 + x + 1)
    EXPECT_FALSE(more);
    // Degree 39 takes two of the 4,080 factors of degree 16 and some of the 35 lower ones: a
    // product begun with the wrong ones cannot be completed.
    const std::vector<Gf2Poly> of39 = DivisorsOfDegree(allOfDegree16, 39, 20, &more);
    EXPECT_EQ(of39.size(), 20U);
    EXPECT_TRUE(more);
    for (const Gf2Poly& divisor : of39) {
        EXPECT_EQ(divisor.Degree(), 39);
        EXPECT_TRUE((allOfDegree16 % divisor).IsZero());
    }

    struct Run {
        const Gf2Poly* p;
        std::vector<Gf2Poly> divisors;
        bool more = false;
    } run{&allOfDegree16, {}, false};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* argument) -> void* {
                      auto& r = *static_cast<Run*>(argument);
                      r.divisors = DivisorsOfDegree(*r.p, 16, 5, &r.more);
                      return nullptr;
                  },
                  &run),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_EQ(run.divisors.size(), 5U);
    EXPECT_TRUE(run.more);
    for (const Gf2Poly& divisor : run.divisors) {
        EXPECT_EQ(divisor.Degree(), 16);
        EXPECT_TRUE((allOfDegree16 % divisor).IsZero());
    }
}

} // namespace
} // namespace kelvo
