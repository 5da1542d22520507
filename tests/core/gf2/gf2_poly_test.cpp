#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/gf2/gf2_poly.h"
#include "plain_gf2.h"
#include "test_seed.h"

namespace kelvo {
namespace {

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
            EXPECT_EQ(DegreeOfSum(a, b), (a ^ b).Degree());
            EXPECT_EQ(DegreeOfSum(a, a ^ b.ShiftedRight(size.b / 2)),
                      b.ShiftedRight(size.b / 2).Degree());
            EXPECT_EQ(DegreeOfSum(a, a), -1);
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

// Products long enough to be split in three, once against the bit-by-bit way and beyond that by
// their remainders modulo random polynomials, which a wrong product would not keep: balanced,
// nested splits, a short b and an operand just over half the other's length.
TEST(Gf2PolyArithmetic, LongProductsAgreeWithTheirRemainders) {
    const std::uint64_t seed = TestSeed(20261214);
    std::mt19937_64 random(seed);
    const SizePair sizes[] = {
        {65700, 65650}, {200000, 190000}, {400000, 70000}, {131000, 66500}, {300000, 299999},
    };
    for (const SizePair& size : sizes) {
        SCOPED_TRACE("degrees " + std::to_string(size.a) + " and " + std::to_string(size.b));
        const Gf2Poly a = RandomPoly(random, size.a);
        const Gf2Poly b = RandomPoly(random, size.b);
        const Gf2Poly product = a * b;
        ASSERT_EQ(product.Degree(), size.a + size.b);
        if (size.a < 70000) {
            EXPECT_EQ(product, PlainProduct(a, b));
        }
        for (int round = 0; round < 4; ++round) {
            const Gf2Poly m = RandomPoly(random, 64 + static_cast<int>(random() % 240));
            EXPECT_EQ(product % m, ((a % m) * (b % m)) % m);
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
        for (const int shift : {0, 1, 63, 64, 130, degree / 2, degree, degree + 1}) {
            const Gf2Poly low = PlainRemainder(p, Gf2Poly::Monomial(shift));
            EXPECT_EQ(p.ShiftedLeft(shift).ShiftedRight(shift), p);
            EXPECT_EQ(p.ShiftedRight(shift).ShiftedLeft(shift) ^ low, p);
            EXPECT_EQ(p.Truncated(shift), low);
            // Added in place to another polynomial, longer or shorter than the result.
            for (const int other : {degree + shift + 70, shift / 2}) {
                const Gf2Poly q = RandomPoly(random, other);
                Gf2Poly sum = q;
                EXPECT_EQ(sum.AddShifted(p, shift), q ^ PlainProduct(p, Gf2Poly::Monomial(shift)));
            }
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

} // namespace
} // namespace kelvo
