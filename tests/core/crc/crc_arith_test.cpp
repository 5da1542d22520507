/*
 * Tests the polynomial arithmetic over GF(2) under the CRC code, and the byte tables built from
 * it. Each operation is checked against hand-worked values and against slow bit-at-a-time
 * definitions written here, at widths from 1 to 128 with random operands from TestSeed. Moduli are
 * passed as poly, which is P without its top term x^width. CrcValue holds up to 128 bits, so
 * widths above 64 reach its upper half.
 */
#include "core/crc/crc_arith.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <random>
#include <string>

#include "core/crc/crc_model.h"
#include "crc_reference.h"
#include "test_seed.h"

namespace kelvo {
namespace {

// Formats at the full 128-bit width so a failing check prints both values as hex of equal length.
std::string Hex(CrcValue value) {
    return "0x" + FormatCrcHex(kMaxCrcWidth, value);
}

// high is widened to CrcValue before the shift, because shifting a 64-bit value by 64 is
// undefined.
CrcValue Wide(std::uint64_t high, std::uint64_t low) {
    return (CrcValue{high} << 64) | low;
}

CrcValue RandomBits(std::mt19937_64& rng, int width) {
    return Wide(rng(), rng()) & CrcMask(width);
}

// The definitions, a bit at a time.
CrcValue SlowMultiply(std::uint64_t a, std::uint64_t b) {
    // Multiplication without carries: for each set bit of b, a shifted to that bit is XORed in, so
    // two 64-bit inputs give at most 127 bits.
    CrcValue product = 0;
    for (int bit = 0; bit < 64; ++bit)
        if ((b >> bit) & 1)
            product ^= CrcValue{a} << bit;
    return product;
}

// One step of multiplying by x modulo P: shift left, drop the bit leaving the width, and if it was
// set, add poly by XOR, since x^width equals poly modulo P. For width 4 and poly 0x3, 0x8 shifts
// out to 0 with a carry and gives 0x3.
CrcValue SlowTimesX(CrcValue value, int width, CrcValue poly) {
    const bool carry = ((value >> (width - 1)) & 1) != 0;
    value = (value << 1) & CrcMask(width);
    return carry ? value ^ poly : value;
}

CrcValue SlowMultiplyModulo(CrcValue a, CrcValue b, int width, CrcValue poly) {
    CrcValue product = 0;
    // Walks a's bits from the bottom while b is multiplied by x each step, so b holds b·x^bit when
    // that bit is tested.
    for (int bit = 0; bit < width; ++bit, b = SlowTimesX(b, width, poly))
        if ((a >> bit) & 1)
            product ^= b;
    return product;
}

TEST(CrcArith, Masks) {
    // Width 128 must give all ones even though shifting 1 by 128 is undefined, and widths 64 and
    // 65 check the seam between the two halves.
    const std::pair<int, CrcValue> rows[] = {
        {0, 0},
        {1, 1},
        {3, 7},
        {8, 0xFF},
        {63, ~std::uint64_t{0} >> 1},
        {64, ~std::uint64_t{0}},
        {65, Wide(1, ~std::uint64_t{0})},
        {127, ~CrcValue{0} >> 1},
        {128, ~CrcValue{0}},
    };
    for (const auto& [width, mask] : rows) {
        SCOPED_TRACE(width);
        EXPECT_EQ(Hex(CrcMask(width)), Hex(mask));
    }
}

TEST(CrcArith, ReflectsKnownValues) {
    // Reflection reverses the low width bits and drops the rest: 0xB in 4 bits is 1011, which read
    // backwards is 1101, or 0xD.
    const struct {
        CrcValue value;
        int width;
        CrcValue reflected;
    } rows[] = {
        {1, 1, 1},
        {0x1, 4, 0x8},
        {0xB, 4, 0xD},
        {0x1FF, 8, 0xFF}, // bits above the width are dropped
        {0x100, 8, 0},
        {0x04C11DB7, 32, 0xEDB88320},
        {0x1EDC6F41, 32, 0x82F63B78},
        {0x42F0E1EBA9EA3693, 64, 0xC96C5795D7870F42},
        {1, 64, CrcValue{1} << 63},
        {1, 65, CrcValue{1} << 64},
        {Wide(0x308C, 0x0111011401440411), 82, Wide(0x22080, 0x8A00A2022200C430)},
        {1, 128, CrcValue{1} << 127},
        {Wide(0x0123456789ABCDEF, 0xFEDCBA9876543210), 128,
         Wide(0x084C2A6E195D3B7F, 0xF7B3D591E6A2C480)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Hex(row.value) + " in " + std::to_string(row.width) + " bits");
        const CrcValue expected = row.reflected;
        EXPECT_EQ(Hex(ReflectBits(row.value, row.width)), Hex(expected));
        if (row.width <= 64) {
            EXPECT_EQ(ReflectBits(static_cast<std::uint64_t>(row.value), row.width),
                      static_cast<std::uint64_t>(expected));
        }
    }
}

TEST(CrcArith, ReflectionMatchesTheBitLoopAtEveryWidth) {
    std::mt19937_64 rng(TestSeed());
    for (int width = 1; width <= 128; ++width) {
        for (int round = 0; round < 8; ++round) {
            const CrcValue value = Wide(rng(), rng());
            SCOPED_TRACE(Hex(value) + " in " + std::to_string(width) + " bits");
            const CrcValue expected = reference::Reflect(value & CrcMask(width), width);
            EXPECT_EQ(Hex(ReflectBits(value, width)), Hex(expected));
            if (width <= 64) {
                EXPECT_EQ(ReflectBits(static_cast<std::uint64_t>(value), width),
                          static_cast<std::uint64_t>(expected));
            }
        }
    }
}

TEST(CrcArith, CarrylessProducts) {
    // Squaring over GF(2) cancels the cross terms, so all ones squared keeps only the even powers,
    // giving the alternating bits 0x55. Each product is checked in both orders.
    const struct {
        std::uint64_t a, b;
        CrcValue product;
    } rows[] = {
        {0, 0xFFFF, 0},
        {1, 0xABCD, 0xABCD},
        {3, 3, 5}, // (x + 1)^2 = x^2 + 1
        {7, 3, 9}, // (x^2 + x + 1)(x + 1) = x^3 + 1
        {std::uint64_t{1} << 63, std::uint64_t{1} << 63, CrcValue{1} << 126},
        {~std::uint64_t{0}, ~std::uint64_t{0}, Wide(0x5555555555555555, 0x5555555555555555)},
        {~std::uint64_t{0}, 3, Wide(1, 1)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Hex(row.a) + " times " + Hex(row.b));
        EXPECT_EQ(Hex(CarrylessMultiply(row.a, row.b)), Hex(row.product));
        EXPECT_EQ(Hex(CarrylessMultiply(row.b, row.a)), Hex(row.product));
    }
    std::mt19937_64 rng(TestSeed());
    for (int round = 0; round < 2000; ++round) {
        // Shifting right by a random amount tries operands of many sizes up to 64 bits, not only
        // full-width ones.
        const std::uint64_t a = rng() >> (rng() % 64);
        const std::uint64_t b = rng() >> (rng() % 64);
        SCOPED_TRACE(Hex(a) + " times " + Hex(b));
        EXPECT_EQ(Hex(CarrylessMultiply(a, b)), Hex(SlowMultiply(a, b)));
    }
}

TEST(CrcArith, PolynomialDivision) {
    const struct {
        std::uint64_t a, m, quotient, remainder;
    } rows[] = {
        {5, 3, 3, 0}, // x^2 + 1 = (x + 1)^2
        {7, 3, 2, 1}, // x^2 + x + 1 = x (x + 1) + 1
        {3, 4, 0, 3},
        {0, 5, 0, 0},
        {0xABCDEF, 1, 0xABCDEF, 0},
        {~std::uint64_t{0}, std::uint64_t{1} << 63, 1, ~std::uint64_t{0} >> 1},
        {0x11B, 0x11B, 1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(Hex(row.a) + " over " + Hex(row.m));
        // PolyDivide returns the remainder and writes the quotient through its third argument.
        // Starting it at 99 catches a quotient left unwritten.
        std::uint64_t quotient = 99;
        EXPECT_EQ(PolyDivide(row.a, row.m, quotient), row.remainder);
        EXPECT_EQ(quotient, row.quotient);
    }
    std::mt19937_64 rng(TestSeed());
    for (int round = 0; round < 2000; ++round) {
        const std::uint64_t a = rng() >> (rng() % 64);
        // Setting the low bit keeps m nonzero, since there is no division by the zero polynomial.
        const std::uint64_t m = (rng() >> (rng() % 64)) | 1;
        SCOPED_TRACE(Hex(a) + " over " + Hex(m));
        std::uint64_t quotient = 0;
        const std::uint64_t remainder = PolyDivide(a, m, quotient);
        // These two checks define the division: the remainder's degree is below m's (a zero
        // remainder counts as width 0), and quotient times m plus remainder gives a back.
        EXPECT_LT(remainder ? std::bit_width(remainder) : 0, std::bit_width(m));
        EXPECT_EQ(Hex(SlowMultiply(quotient, m) ^ remainder), Hex(a));
    }
}

TEST(CrcArith, MultipliesModuloKnownPolynomials) {
    // At width 64, x^63 times x^2 is x·x^64, and x^64 reduces to poly 0x1B, so the product is
    // 0x36. At width 1 with poly 0 the modulus is x, and 1·1 is still 1.
    const struct {
        int width;
        CrcValue poly, a, b, product;
    } rows[] = {
        {8, 0x1B, 0x57, 0x83, 0xC1}, // the field of AES
        {8, 0x1B, 0x57, 0x13, 0xFE},
        {8, 0x1B, 0x53, 0xCA, 0x01}, // inverses in that field
        {1, 1, 1, 1, 1},
        {1, 0, 1, 1, 1},
        {4, 0x3, 0x8, 0x2, 0x3}, // x^3 * x = x^4 = x + 1 modulo x^4 + x + 1
        {32, 0x04C11DB7, CrcValue{1} << 31, 2, 0x04C11DB7},
        {64, 0x1B, std::uint64_t{1} << 63, 4, 0x36},
        {128, 0x87, CrcValue{1} << 127, 2, 0x87},
        {128, 0x87, CrcValue{1} << 127, CrcValue{1} << 127, Wide(0xC000000000000000, 0x1067)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("width " + std::to_string(row.width) + ": " + Hex(row.a) + " times " +
                     Hex(row.b));
        EXPECT_EQ(Hex(MultiplyModulo(row.a, row.b, row.width, row.poly)), Hex(row.product));
        EXPECT_EQ(Hex(MultiplyModulo(row.b, row.a, row.width, row.poly)), Hex(row.product));
    }
}

TEST(CrcArith, MultiplicationAndPowersMatchTheBitLoopAtEveryWidth) {
    std::mt19937_64 rng(TestSeed());
    for (int width = 1; width <= 128; ++width) {
        for (int round = 0; round < 4; ++round) {
            const CrcValue poly = RandomBits(rng, width);
            const CrcValue a = RandomBits(rng, width);
            const CrcValue b = RandomBits(rng, width);
            SCOPED_TRACE("width " + std::to_string(width) + " poly " + Hex(poly) + ": " + Hex(a) +
                         " times " + Hex(b));
            EXPECT_EQ(Hex(MultiplyModulo(a, b, width, poly)),
                      Hex(SlowMultiplyModulo(a, b, width, poly)));
            EXPECT_EQ(Hex(TimesXModulo(a, width, poly)), Hex(SlowTimesX(a, width, poly)));

            // x^n by n steps of x, for small n; large exponents add.
            CrcValue power = 1;
            // power holds x^n, built by repeated steps of x. PowerOfXModulo is compared at
            // multiples of 37 and at n equal to the width, the first power that reduces, to poly
            // itself.
            for (std::uint64_t n = 0; n <= 300; ++n, power = SlowTimesX(power, width, poly))
                if (n % 37 == 0 || n == static_cast<std::uint64_t>(width)) {
                    EXPECT_EQ(Hex(PowerOfXModulo(n, width, poly)), Hex(power)) << "x^" << n;
                }
            // Exponents this large are out of reach of the step loop, so they are checked by the
            // rule x^(m+n) = x^m·x^n. Dropping the top bit keeps m + n within 64 bits.
            const std::uint64_t m = rng() >> 1;
            const std::uint64_t n = rng() >> 1;
            EXPECT_EQ(Hex(PowerOfXModulo(m + n, width, poly)),
                      Hex(MultiplyModulo(PowerOfXModulo(m, width, poly),
                                         PowerOfXModulo(n, width, poly), width, poly)))
                << "x^" << m << " x^" << n;
        }
    }
}

// An inverse is a product of 1; where there is none, no b at all gives 1 (tried in full on
// widths up to 8), and a multiple of a factor of P has none at any width.
TEST(CrcArith, InversesModuloP) {
    std::mt19937_64 rng(TestSeed());
    for (int width = 1; width <= 8; ++width) {
        const CrcValue poly = RandomBits(rng, width);
        // With at most 256 values per width, every b is tried for every a, so whether an inverse
        // exists is found by search rather than by the code under test.
        for (CrcValue a = 0; a <= CrcMask(width); ++a) {
            bool invertible = false;
            for (CrcValue b = 0; b <= CrcMask(width) && !invertible; ++b)
                invertible = MultiplyModulo(a, b, width, poly) == 1;
            const std::optional<CrcValue> inverse = InverseModulo(a, width, poly);
            ASSERT_EQ(inverse.has_value(), invertible)
                << "width " << width << " poly " << Hex(poly) << " a " << Hex(a);
            if (inverse) {
                EXPECT_EQ(Hex(MultiplyModulo(a, *inverse, width, poly)), Hex(1));
            }
        }
    }
    for (int width = 2; width <= 64; ++width) {
        for (int round = 0; round < 20; ++round) {
            const CrcValue poly = RandomBits(rng, width);
            const CrcValue a = RandomBits(rng, width);
            SCOPED_TRACE("width " + std::to_string(width) + " poly " + Hex(poly) + " a " + Hex(a));
            // Above width 8 only sampled values are checked: any inverse returned must stay within
            // the width and multiply back to 1.
            if (const std::optional<CrcValue> inverse = InverseModulo(a, width, poly)) {
                EXPECT_LT(*inverse, CrcValue{1} << width);
                EXPECT_EQ(Hex(MultiplyModulo(a, *inverse, width, poly)), Hex(1));
            }
            // P = f g with f of degree d: every f r (mod P) shares f with P.
            const int d = 1 + static_cast<int>(rng() % static_cast<std::uint64_t>(width - 1));
            const std::uint64_t f =
                (std::uint64_t{1} << d) | (rng() & ((std::uint64_t{1} << d) - 1));
            const std::uint64_t g = (std::uint64_t{1} << (width - d)) |
                                    (rng() & ((std::uint64_t{1} << (width - d)) - 1));
            // Both factors carry their top bit, so f·g has degree exactly width, and masking off
            // x^width leaves P in poly form.
            const CrcValue product = CarrylessMultiply(f, g);
            const CrcValue factored = product & CrcMask(width);
            const CrcValue multiple =
                MultiplyModulo(f & CrcMask(width), RandomBits(rng, width) | 1, width, factored);
            EXPECT_FALSE(InverseModulo(multiple, width, factored).has_value())
                << "f " << Hex(f) << " g " << Hex(g);
        }
    }
}

TEST(CrcArith, ByteTablesOfKnownModels) {
    // registerBits is the size of the register the table feeds. An unreflected entry sits at its
    // top, so XMODEM's 0x1EF0 in 32 bits becomes 0x1EF00000. Unreflected entry 1 is poly itself,
    // and reflected CRC-32 entry 128 is the reflected poly from the reflection rows.
    const struct {
        const char* what;
        int width;
        CrcValue poly;
        bool reflected;
        int registerBits;
        unsigned index;
        CrcValue entry;
    } rows[] = {
        {"CRC-32 reflected", 32, 0x04C11DB7, true, 32, 1, 0x77073096},
        {"CRC-32 reflected", 32, 0x04C11DB7, true, 32, 128, 0xEDB88320},
        {"CRC-32 reflected", 32, 0x04C11DB7, true, 32, 255, 0x2D02EF8D},
        {"CRC-32 unreflected", 32, 0x04C11DB7, false, 32, 1, 0x04C11DB7},
        {"CRC-32 unreflected", 32, 0x04C11DB7, false, 32, 255, 0xB1F740B4},
        {"CRC-16/XMODEM", 16, 0x1021, false, 16, 1, 0x1021},
        {"CRC-16/XMODEM", 16, 0x1021, false, 16, 255, 0x1EF0},
        {"CRC-16/XMODEM in 32 bits", 16, 0x1021, false, 32, 255, 0x1EF00000},
        {"CRC-16/ARC", 16, 0x8005, true, 16, 1, 0xC0C1},
        {"CRC-16/ARC", 16, 0x8005, true, 16, 255, 0x4040},
        {"CRC-8/SMBUS", 8, 0x07, false, 8, 1, 0x07},
        {"CRC-8/SMBUS", 8, 0x07, false, 8, 255, 0xF3},
        {"CRC-3/GSM in 32 bits", 3, 0x3, false, 32, 0x80, 0x60000000},
        {"CRC-64/XZ", 64, 0x42F0E1EBA9EA3693, true, 64, 1, 0xB32E4CBE03A75F6F},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.what) + " entry " + std::to_string(row.index));
        EXPECT_EQ(
            Hex(CrcByteTable(row.width, row.poly, row.reflected, row.registerBits)[row.index]),
            Hex(row.entry));
    }
}

// Every entry is the register the bitwise definition leaves after the byte from zero.
TEST(CrcArith, ByteTablesMatchTheDefinitionAtEveryWidth) {
    std::mt19937_64 rng(TestSeed());
    for (int width = 1; width <= 128; ++width) {
        for (bool reflected : {false, true}) {
            CrcModel model;
            model.width = width;
            model.poly = RandomBits(rng, width);
            model.refin = model.refout = reflected;
            // The register is at least 8 bits and up to 15 bits more, but the table is asked for
            // at most 128. Unreflected entries are expected shifted up by the bits above the
            // width; reflected ones are not.
            const int registerBits = std::max(width, 8) + static_cast<int>(rng() % 16);
            const int bits = std::min(registerBits, 128);
            SCOPED_TRACE("width " + std::to_string(width) + " poly " + Hex(model.poly) +
                         (reflected ? " reflected" : " in " + std::to_string(bits) + " bits"));
            const auto table = CrcByteTable(width, model.poly, reflected, bits);
            for (unsigned i = 0; i < 256; ++i) {
                reference::BitwiseCrc crc(model);
                crc.Byte(static_cast<std::uint8_t>(i));
                const CrcValue expected =
                    reflected ? crc.Value() : crc.Register() << (bits - width);
                ASSERT_EQ(Hex(table[i]), Hex(expected)) << "entry " << i;
            }
        }
    }
}

} // namespace
} // namespace kelvo
