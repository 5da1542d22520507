#include "core/crc/crc_arith.h"

#include <bit>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/processor.h"

namespace kelvo {
namespace {

#if defined(__x86_64__)
// The processor's carry-less multiply, where it has one: a few cycles against dozens for the
// loop below, and callers such as the formula finder's lanes and the polynomial library
// multiply millions of times.
__attribute__((target("pclmul"))) CrcValue InstructionProduct(std::uint64_t a, std::uint64_t b) {
    const __m128i product = _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(a)),
                                                 _mm_cvtsi64_si128(static_cast<long long>(b)), 0);
    const auto low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(product));
    const auto high =
        static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(product, product)));
    return (CrcValue{high} << 64) | low;
}
#endif

// Each byte's bits reversed in place, by swapping halves, then pairs, then single bits.
std::uint64_t ReverseBitsInBytes(std::uint64_t v) {
    v = ((v >> 4) & 0x0F0F0F0F0F0F0F0Fu) | ((v & 0x0F0F0F0F0F0F0F0Fu) << 4);
    v = ((v >> 2) & 0x3333333333333333u) | ((v & 0x3333333333333333u) << 2);
    v = ((v >> 1) & 0x5555555555555555u) | ((v & 0x5555555555555555u) << 1);
    return v;
}

std::uint64_t Reverse64(std::uint64_t value) {
    return ReverseBitsInBytes(__builtin_bswap64(value));
}

// The degree of a non-zero polynomial.
int Degree(CrcValue value) {
    const auto high = static_cast<std::uint64_t>(value >> 64);
    return high != 0 ? 127 - std::countl_zero(high)
                     : 63 - std::countl_zero(static_cast<std::uint64_t>(value));
}

} // namespace

CrcValue CrcMask(int width) {
    return width >= kMaxCrcWidth ? ~CrcValue{0} : (CrcValue{1} << width) - 1;
}

std::uint64_t ReflectBits(std::uint64_t value, int width) {
    return Reverse64(value) >> (64 - width);
}

CrcValue ReflectBits(CrcValue value, int width) {
    const CrcValue reversed =
        (static_cast<CrcValue>(Reverse64(static_cast<std::uint64_t>(value))) << 64) |
        Reverse64(static_cast<std::uint64_t>(value >> 64));
    return reversed >> (128 - width);
}

// Four bits of b a step, each step adding one of the sixteen small multiples of a.
CrcValue CarrylessMultiply(std::uint64_t a, std::uint64_t b) {
#if defined(__x86_64__)
    if (HasCarrylessMultiply())
        return InstructionProduct(a, b);
#endif
    std::array<CrcValue, 16> multiples{};
    for (unsigned i = 1; i < 16; ++i)
        multiples[i] = (multiples[i >> 1] << 1) ^ ((i & 1) ? CrcValue{a} : 0);
    CrcValue product = 0;
    for (int shift = 60; shift >= 0; shift -= 4)
        product = (product << 4) ^ multiples[(b >> shift) & 0xF];
    return product;
}

std::uint64_t PolyDivide(std::uint64_t a, std::uint64_t m, std::uint64_t& quotient) {
    const int divisorDegree = 63 - std::countl_zero(m);
    quotient = 0;
    while (a != 0) {
        const int shift = 63 - std::countl_zero(a) - divisorDegree;
        if (shift < 0)
            break;
        a ^= m << shift;
        quotient |= std::uint64_t{1} << shift;
    }
    return a;
}

CrcValue MultiplyModulo(CrcValue a, CrcValue b, int width, CrcValue poly) {
    if (width <= 64) {
        // The whole product fits in 128 bits; its terms from x^width up are cleared from the top.
        CrcValue product =
            CarrylessMultiply(static_cast<std::uint64_t>(a), static_cast<std::uint64_t>(b));
        const CrcValue modulus = (CrcValue{1} << width) | poly;
        while ((product >> width) != 0)
            product ^= modulus << (Degree(product) - width);
        return product;
    }
    CrcValue product = 0;
    for (int bit = width - 1; bit >= 0; --bit) {
        product = TimesXModulo(product, width, poly);
        if ((a >> bit) & 1)
            product ^= b;
    }
    return product;
}

CrcValue TimesXModulo(CrcValue value, int width, CrcValue poly) {
    const bool carry = ((value >> (width - 1)) & 1) != 0;
    value = (value << 1) & CrcMask(width);
    return carry ? value ^ poly : value;
}

// From the top bit of n down: square, and multiply by x where the bit is set.
CrcValue PowerOfXModulo(std::uint64_t n, int width, CrcValue poly) {
    CrcValue power = 1;
    for (int bit = 63 - std::countl_zero(n); bit >= 0; --bit) {
        power = MultiplyModulo(power, power, width, poly);
        if ((n >> bit) & 1)
            power = TimesXModulo(power, width, poly);
    }
    return power;
}

// Extended Euclid: each pair (r, s) keeps s a = r (mod P); the s stay below x^width.
std::optional<CrcValue> InverseModulo(CrcValue a, int width, CrcValue poly) {
    CrcValue r0 = (CrcValue{1} << width) | poly;
    CrcValue s0 = 0;
    CrcValue r1 = a;
    CrcValue s1 = 1;
    while (r1 != 0) {
        for (int shift = Degree(r0) - Degree(r1); shift >= 0; shift = Degree(r0) - Degree(r1)) {
            r0 ^= r1 << shift;
            s0 ^= s1 << shift;
        }
        std::swap(r0, r1);
        std::swap(s0, s1);
    }
    if (r0 != 1)
        return std::nullopt;
    return s0;
}

// The table is linear in the byte: the single-bit entries are computed bit by bit and every
// other entry is the sum of those of its bits.
std::array<CrcValue, 256> CrcByteTable(int width, CrcValue poly, bool reflected, int registerBits) {
    std::array<CrcValue, 256> table{};
    if (reflected) {
        const CrcValue p = ReflectBits(poly, width);
        for (int k = 0; k < 8; ++k) {
            CrcValue c = CrcValue{1} << k;
            for (int bit = 0; bit < 8; ++bit)
                c = (c & 1) ? (c >> 1) ^ p : c >> 1;
            table[1u << k] = c;
        }
    } else {
        const CrcValue p = poly << (registerBits - width);
        const CrcValue mask = CrcMask(registerBits);
        for (int k = 0; k < 8; ++k) {
            CrcValue c = CrcValue{1} << (registerBits - 8 + k);
            for (int bit = 0; bit < 8; ++bit)
                c = ((c >> (registerBits - 1)) & 1) ? ((c << 1) ^ p) & mask : (c << 1) & mask;
            table[1u << k] = c;
        }
    }
    for (unsigned i = 3; i < 256; ++i)
        if ((i & (i - 1)) != 0)
            table[i] = table[i & (i - 1)] ^ table[i & (0u - i)];
    return table;
}

} // namespace kelvo
