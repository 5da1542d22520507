#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/gf2/factoring.h"
#include "core/gf2/gcd_memo.h"
#include "core/gf2/gf2_poly.h"
#include "core/gf2/shared_euclid.h"
#include "test_seed.h"

namespace kelvo {
namespace {

Gf2Poly RandomPoly(std::mt19937_64& random, int degree) {
    if (degree < 0)
        return {};
    Gf2Poly p = Gf2Poly::Monomial(degree);
    for (int power = 0; power < degree; power += 64) {
        std::uint64_t bits = random();
        if (degree - power < 64)
            bits &= (std::uint64_t{1} << (degree - power)) - 1;
        p ^= Gf2Poly::FromValue(bits).ShiftedLeft(power);
    }
    return p;
}

// The schoolbook ways, a bit at a time, built on nothing but shifts and sums.
Gf2Poly PlainProduct(const Gf2Poly& a, const Gf2Poly& b) {
    Gf2Poly product;
    for (int power = 0; power <= b.Degree(); ++power) {
        if (b.Coefficient(power))
            product ^= a.ShiftedLeft(power);
    }
    return product;
}

Gf2Poly PlainRemainder(Gf2Poly a, const Gf2Poly& m) {
    while (a.Degree() >= m.Degree())
        a ^= m.ShiftedLeft(a.Degree() - m.Degree());
    return a;
}

Gf2Poly PlainGcd(Gf2Poly a, Gf2Poly b) {
    while (!b.IsZero()) {
        Gf2Poly r = PlainRemainder(a, b);
        a = b;
        b = r;
    }
    return a;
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

// Operand sizes in bits around the word edges, the product's Karatsuba threshold and beyond.
struct SizePair {
    int a;
    int b;
};
constexpr SizePair kSizes[] = {
    {0, 0},       {5, 3},       {63, 63},     {64, 64},     {65, 1},    {127, 64},
    {128, 129},   {500, 70},    {1000, 999},  {1600, 1600}, {1700, 40}, {3000, 1540},
    {5000, 5000}, {9000, 1800}, {12000, 200}, {20000, 65},
};

TEST(Gf2PolyArithmetic, AgreesWithTheBitByBitWayOnRandomPolynomials) {
    const std::uint64_t seed = TestSeed(20261213);
    std::mt19937_64 random(seed);
    for (const SizePair& size : kSizes) {
        SCOPED_TRACE("degrees " + std::to_string(size.a) + " and " + std::to_string(size.b));
        for (int round = 0; round < 3; ++round) {
            const Gf2Poly a = RandomPoly(random, size.a);
            const Gf2Poly b = RandomPoly(random, size.b);
            EXPECT_EQ(a * b, PlainProduct(a, b));
            Gf2Poly quotient;
            Gf2Poly remainder;
            Gf2Poly::Divide(a, b, quotient, remainder);
            EXPECT_EQ(remainder, PlainRemainder(a, b));
            EXPECT_EQ(PlainProduct(quotient, b) ^ remainder, a);
            EXPECT_EQ(Gcd(a, b), PlainGcd(a, b));
            if (!b.IsZero()) {
                const Gf2Poly below = PlainRemainder(a * a, b.Squared());
                EXPECT_EQ(Gf2Modulus(b).Reduce(below), PlainRemainder(below, b));
            }
            // A common factor planted in both.
            const Gf2Poly common = RandomPoly(random, 1 + static_cast<int>(random() % 90));
            const Gf2Poly x = a * common;
            const Gf2Poly y = b * common;
            EXPECT_EQ(Gcd(x, y), PlainGcd(x, y));
            EXPECT_TRUE(PlainRemainder(Gcd(x, y), common).IsZero());
        }
    }
}

// Polynomials of a few nonzero words far apart, as the differences between framings' multiples
// are, multiply a word at a time: against the schoolbook product, beside dense and sparse
// partners, at either side, with the nonzero words at the ends and inside.
TEST(Gf2PolyArithmetic, SparseProductsAgreeWithTheBitByBitWay) {
    std::mt19937_64 random(TestSeed(20261213));
    const auto sparse = [&](int words, std::vector<int> at) {
        Gf2Poly p = Gf2Poly::Monomial(64 * words - 1);
        for (const int word : at)
            p ^= Gf2Poly::FromValue(random() | 1).ShiftedLeft(64 * word);
        return p;
    };
    const Gf2Poly sparseOnes[] = {sparse(40, {0}), sparse(200, {0, 77, 150}),
                                  sparse(2000, {3, 900, 1500, 1998})};
    for (const Gf2Poly& s : sparseOnes) {
        for (const int degree : {0, 63, 700, 5000}) {
            SCOPED_TRACE("sparse of degree " + std::to_string(s.Degree()) + ", dense of degree " +
                         std::to_string(degree));
            const Gf2Poly dense = RandomPoly(random, degree);
            EXPECT_EQ(s * dense, PlainProduct(s, dense));
            EXPECT_EQ(dense * s, PlainProduct(dense, s));
        }
        EXPECT_EQ(s * sparseOnes[1], PlainProduct(s, sparseOnes[1]));
    }
}

// Long gcds, many steps of 63 taken from the top words: a common factor planted in both (so that
// the gcd is long too), or a long quotient planted in the middle of the remainder sequence,
// against the bit-at-a-time Euclid.
TEST(Gf2PolyArithmetic, LongGcdsAgreeWithTheBitByBitWay) {
    const std::uint64_t seed = TestSeed(20261213);
    std::mt19937_64 random(seed);
    // With a quotient, b is the degree of the pair it is planted on; steps of small random
    // quotients then lead up to a.
    struct Row {
        int a;
        int b;
        int common;
        int quotient;
    };
    const Row rows[] = {
        {3100, 3100, 0, 0},     {3200, 3190, 40, 0},    {6500, 6400, 3, 0},
        {9000, 8990, 2000, 0},  {12000, 12000, 0, 0},   {12000, 11937, 5000, 0},
        {16000, 5000, 33, 700}, {20000, 12000, 64, 90}, {30000, 12000, 9000, 3000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("degrees " + std::to_string(row.a) + " and " + std::to_string(row.b) +
                     ", common factor " + std::to_string(row.common) + ", quotient " +
                     std::to_string(row.quotient));
        const Gf2Poly common = RandomPoly(random, row.common);
        Gf2Poly a = RandomPoly(random, row.a - row.common);
        Gf2Poly b = RandomPoly(random, row.b - row.common);
        if (row.quotient > 0) {
            // Euclid's sequence built backwards: (a, b) becomes (q a + b, a).
            b = RandomPoly(random, row.b - row.common - 1);
            a = RandomPoly(random, row.b - row.common);
            const auto stepBack = [&](int quotientDegree) {
                Gf2Poly next = RandomPoly(random, quotientDegree) * a ^ b;
                b = std::move(a);
                a = std::move(next);
            };
            stepBack(row.quotient);
            while (a.Degree() < row.a - row.common)
                stepBack(1 + static_cast<int>(random() % 3));
        }
        const Gf2Poly x = a * common;
        const Gf2Poly y = b * common;
        const Gf2Poly gcd = Gcd(x, y);
        EXPECT_EQ(gcd, PlainGcd(x, y));
        EXPECT_EQ(Gcd(y, x), gcd);
        EXPECT_TRUE(PlainRemainder(gcd, common).IsZero());
        // Powers of x in one of them, or in both.
        const Gf2Poly shifted = y.ShiftedLeft(row.b % 997);
        EXPECT_EQ(Gcd(x, shifted), PlainGcd(x, shifted));
        EXPECT_EQ(Gcd(shifted, x.ShiftedLeft(5)), PlainGcd(shifted, x.ShiftedLeft(5)));
    }
}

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
        for (int variant = 0; variant < 6; ++variant) {
            SCOPED_TRACE("degree " + std::to_string(degree) + ", variant " +
                         std::to_string(variant));
            // Low bits changed so that the variant keeps a common factor of degree 40 or more.
            const Gf2Poly low = RandomPoly(random, variableBits - 100);
            const Gf2Poly x = a ^ low * common;
            const Gf2Poly y = b ^ RandomPoly(random, variableBits - 100) * common;
            EXPECT_TRUE(shared.Covers(x, y));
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

// The first byte's first bit is the highest power; with lsbFirst, a byte's lowest bit is its first.
TEST(Gf2PolyArithmetic, FromBytesAgreesBitByBit) {
    for (const bool lsbFirst : {false, true}) {
        for (std::size_t length = 0; length <= 27; ++length) {
            std::vector<std::uint8_t> bytes(length);
            for (std::size_t i = 0; i < length; ++i)
                bytes[i] = static_cast<std::uint8_t>(0x9D * (i + 1) ^ (i << 5));
            const Gf2Poly poly = Gf2Poly::FromBytes(bytes, lsbFirst);
            for (std::size_t i = 0; i < length; ++i) {
                for (int bit = 0; bit < 8; ++bit) {
                    const int power =
                        static_cast<int>(8 * (length - 1 - i)) + (lsbFirst ? bit : 7 - bit);
                    ASSERT_EQ(poly.Coefficient(power), ((bytes[i] >> (7 - bit)) & 1) != 0)
                        << length << " bytes, byte " << i << " bit " << bit << " lsbFirst "
                        << lsbFirst;
                }
            }
            EXPECT_LT(poly.Degree(), static_cast<int>(8 * length)) << length;
        }
    }
}

TEST(Gf2PolyArithmetic, DerivativeAndShifts) {
    std::mt19937_64 random(TestSeed(20261213));
    for (const int degree : {0, 1, 63, 64, 65, 300}) {
        SCOPED_TRACE("degree " + std::to_string(degree));
        const Gf2Poly p = RandomPoly(random, degree);
        Gf2Poly derivative;
        for (int power = 1; power <= degree; power += 2) {
            if (p.Coefficient(power))
                derivative ^= Gf2Poly::Monomial(power - 1);
        }
        EXPECT_EQ(Derivative(p), derivative);
        for (const int shift : {0, 1, 63, 64, 130}) {
            EXPECT_EQ(p.ShiftedLeft(shift).ShiftedRight(shift), p);
            EXPECT_EQ(p.ShiftedRight(shift).ShiftedLeft(shift) ^
                          PlainRemainder(p, Gf2Poly::Monomial(shift)),
                      p);
        }
    }
}

TEST(Gf2PolyArithmetic, PowersOfXAgreeWithTheBitByBitWay) {
    std::mt19937_64 random(TestSeed(20261213));
    for (const std::uint64_t n : {0ULL, 1ULL, 63ULL, 64ULL, 1000ULL, 4099ULL}) {
        SCOPED_TRACE("x^" + std::to_string(n));
        for (const int degree : {1, 5, 64, 200}) {
            const Gf2Poly m = RandomPoly(random, degree);
            EXPECT_EQ(PowerOfX(n, m), PlainRemainder(Gf2Poly::Monomial(static_cast<int>(n)), m));
        }
    }
}

// Folding by x^(2^d) = x leaves what the division leaves: d below, at and above a word's 64
// powers, the polynomial shorter than, as long as and many times as long as 2^d.
TEST(Gf2PolyArithmetic, RemaindersModuloFieldPolynomialsAreTheDivisions) {
    std::mt19937_64 random(TestSeed(20261213));
    for (const int d : {1, 3, 5, 6, 7, 10, 13}) {
        const int field = 1 << d;
        const Gf2Poly modulus = Gf2Poly::Monomial(field) ^ Gf2Poly::FromValue(2);
        for (const int degree : {-1, 0, 63, 64, field - 1, field, field + 1, 5000, 40000}) {
            SCOPED_TRACE("d " + std::to_string(d) + ", degree " + std::to_string(degree));
            const Gf2Poly p = RandomPoly(random, degree);
            EXPECT_EQ(p.ModuloFieldPolynomial(d), PlainRemainder(p, modulus));
        }
    }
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
