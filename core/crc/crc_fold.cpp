#include "core/crc/crc_fold.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/crc/crc_arith.h"
#include "core/processor.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KELVO_CRC_FOLDING 1
#endif

namespace kelvo {

namespace {

// Shorter data folds inline, four blocks at once from 64 bytes and then a block a step; longer
// data goes to the vector loops, out of line (bench/README.md, "CRC engine against ISA-L, per
// message size").
constexpr std::size_t kMinimumFoldBytes = 128;
// Up to this length, whole 64-byte pieces fold inline (with AVX-512).
constexpr std::size_t kWholePiecesInline = 1024;
// From this length on the 512-bit loop starts at a cache line's start (LongBody); below it the
// bytes before the line cost more than the straddling loads (bench/README.md, "Long data 16
// bytes past a cache line").
constexpr std::size_t kAlignedFromBytes = 16384;

// floor(x^128 / (x^64 + low)) without its x^64 term, by long division.
std::uint64_t BarrettQuotient(std::uint64_t low) {
    CrcValue remainder = CrcValue{low} << 64; // x^128 less x^64 times the divisor
    std::uint64_t quotient = 0;
    for (int bit = 127; bit >= 64; --bit)
        if ((remainder >> bit) & 1) {
            remainder ^= (CrcValue{1} << bit) ^ (CrcValue{low} << (bit - 64));
            quotient |= std::uint64_t{1} << (bit - 64);
        }
    return quotient;
}

} // namespace

// The vector loops: a 128-bit accumulator A = hi * x^64 + lo becomes A * x^D = hi * x^(D+64) +
// lo * x^D, which has the remainder of hi * (x^(D+64) mod P) + lo * (x^D mod P): two 64 x 64-bit
// products. Reflected operands hold their polynomials bit-reversed: the low qword is the high
// half, and a product of two reflected 64-bit values comes out one degree too low, so the
// multipliers are taken one power of x higher and reflected, and the Barrett constants divided
// by x.
CrcFoldConstants MakeFoldConstants(std::uint64_t low, bool reflected) {
    // x^n mod P for every n up to the longest distance, a step of x each: cheaper than
    // squaring for the twenty-odd powers needed.
    constexpr unsigned kLongest = 2048 + 64;
    std::vector<std::uint64_t> powers(kLongest + 1);
    powers[0] = 1;
    for (unsigned n = 1; n <= kLongest; ++n)
        powers[n] = (powers[n - 1] << 1) ^ ((powers[n - 1] >> 63) ? low : 0);
    const auto stored = [&](std::uint64_t value) {
        return reflected ? ReflectBits(value, 64) : value;
    };
    CrcFoldConstants constants;
    int next = 0;
    for (unsigned distance : {128u, 512u, 2048u, 256u, 384u, 192u, 320u, 448u, 1024u, 1536u, 64u}) {
        if (reflected) {
            constants.fold[next++] = stored(powers[distance + 63]); // times the low qword
            constants.fold[next++] = stored(powers[distance - 1]);  // times the high qword
        } else {
            constants.fold[next++] = powers[distance];
            constants.fold[next++] = powers[distance + 64];
        }
    }
    for (int lane = 0; lane < 4; ++lane) {
        const int pair = lane == 3 ? 20 : 14 - 2 * lane;
        constants.laneFinish[2 * lane] = constants.fold[pair];
        constants.laneFinish[2 * lane + 1] = constants.fold[pair + 1];
    }
    // Reflected: one power lower, as the vector loops' multipliers (index 0 is unused there).
    for (std::size_t i = 0; i < std::size(constants.byteShift); ++i)
        constants.byteShift[i] = reflected ? (i ? stored(powers[8 * i - 1]) : 0) : powers[8 * i];
    const std::uint64_t top = std::uint64_t{1} << 63;
    const std::uint64_t quotient = BarrettQuotient(low);
    constants.reduction[0] = reflected ? stored(top | quotient >> 1) : quotient;
    constants.reduction[1] = reflected ? stored(top | low >> 1) : low;
    constants.lowBit = 0 - (low & 1);
    constants.reflected = reflected;
    return constants;
}

CrcWideFoldConstants MakeWideFoldConstants(CrcValue low, bool reflected) {
    const auto stored = [&](unsigned distance, std::uint64_t* pair) {
        const CrcValue power = reflected ? ReflectBits(PowerOfXModulo(distance - 1, 128, low), 128)
                                         : PowerOfXModulo(distance, 128, low);
        pair[0] = static_cast<std::uint64_t>(power);
        pair[1] = static_cast<std::uint64_t>(power >> 64);
    };
    CrcWideFoldConstants constants;
    stored(256, constants.fold256);
    stored(384, constants.fold384);
    stored(128, constants.fold128);
    stored(1024, constants.fold1024);
    stored(1152, constants.fold1152);
    // floor(x^256 / (x^128 + low)) less its x^128 term, by long division: after that term the
    // remainder is low x^128, and only its coefficients from x^128 up decide the quotient.
    CrcValue upper = low;
    CrcValue quotient = 0;
    for (int bit = 127; bit >= 0; --bit)
        if ((upper >> bit) & 1) {
            quotient |= CrcValue{1} << bit;
            upper ^= (CrcValue{1} << bit) ^ (bit > 0 ? low >> (128 - bit) : 0);
        }
    constants.barrett[0] = static_cast<std::uint64_t>(quotient);
    constants.barrett[1] = static_cast<std::uint64_t>(quotient >> 64);
    constants.lowHalves[0] = static_cast<std::uint64_t>(low);
    constants.lowHalves[1] = static_cast<std::uint64_t>(low >> 64);
    constants.low = low;
    constants.reflected = reflected;
    return constants;
}

#ifdef KELVO_CRC_FOLDING

bool FoldingSupported() {
    return HasCarrylessFolding();
}

namespace {
__attribute__((target("avx"))) void ZeroUpper() {
    _mm256_zeroupper();
}
} // namespace

void ClearUpperVectorState() {
    if (HasAvx())
        ZeroUpper();
}

bool WideFoldingSupported() {
    return HasWideCarrylessFolding();
}

namespace {

// The same code is compiled three times: for processors with AVX (VEX encoding), with AVX-512
// (the 512-bit loops besides), and for the rest (legacy SSE encoding). The legacy encoding pays a
// transition when a caller's AVX code has left the upper halves of the vector registers in use,
// so it runs only where there is no AVX. The helpers are always inlined, so that they take the
// encoding of the function they are in.
#define KELVO_TARGET_128 __attribute__((target("pclmul,sse4.1")))
#define KELVO_TARGET_AVX __attribute__((target("avx,pclmul,sse4.1")))
#define KELVO_TARGET_512                                                                           \
    __attribute__((target("avx512f,avx512bw,vpclmulqdq,avx2,avx,pclmul,sse4.1")))
#define KELVO_INLINE_128 __attribute__((target("pclmul,sse4.1"), always_inline))

// Unreflected models read each 16-byte block as a big-endian number.
template <bool Reflected> KELVO_INLINE_128 inline __m128i Load(const std::uint8_t* p) {
    const __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if constexpr (Reflected)
        return value;
    else
        return _mm_shuffle_epi8(value,
                                _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
}

// The start register XORed into the first eight bytes read.
template <bool Reflected> KELVO_INLINE_128 inline __m128i StartBlock(std::uint64_t start) {
    const auto bits = static_cast<long long>(start);
    return Reflected ? _mm_set_epi64x(0, bits) : _mm_set_epi64x(bits, 0);
}

// Two consecutive constants, the first in the low qword: one load rather than two inserts,
// which would compete with the multiplies for the same execution port.
KELVO_INLINE_128 inline __m128i Multipliers(const std::uint64_t* pair) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pair));
}

KELVO_INLINE_128 inline __m128i FoldInto(__m128i acc, __m128i k, __m128i next) {
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(acc, k, 0x00), _mm_clmulepi64_si128(acc, k, 0x11)),
        next);
}

// Four consecutive blocks into one, each moved by its distance from the last at once rather
// than one after another.
KELVO_INLINE_128 inline __m128i CombineLanes(const std::uint64_t* constants, __m128i x0, __m128i x1,
                                             __m128i x2, __m128i x3) {
    const __m128i a = FoldInto(x0, Multipliers(constants + 8), x3);
    const __m128i b = FoldInto(x1, Multipliers(constants + 6), _mm_setzero_si128());
    return _mm_xor_si128(a, FoldInto(x2, Multipliers(constants), b));
}

// Four independent accumulators hide the multiply's latency.
template <bool Reflected>
KELVO_INLINE_128 inline std::size_t Fold128(const std::uint64_t* constants, std::uint64_t start,
                                            const std::uint8_t* data, std::size_t size,
                                            __m128i& block) {
    const std::uint8_t* p = data;
    const std::uint8_t* end = data + size;
    __m128i x0 = _mm_xor_si128(Load<Reflected>(p), StartBlock<Reflected>(start));
    __m128i x1 = Load<Reflected>(p + 16);
    __m128i x2 = Load<Reflected>(p + 32);
    __m128i x3 = Load<Reflected>(p + 48);
    p += 64;
    const __m128i k512 = Multipliers(constants + 2);
    for (; end - p >= 64; p += 64) {
        x0 = FoldInto(x0, k512, Load<Reflected>(p));
        x1 = FoldInto(x1, k512, Load<Reflected>(p + 16));
        x2 = FoldInto(x2, k512, Load<Reflected>(p + 32));
        x3 = FoldInto(x3, k512, Load<Reflected>(p + 48));
    }
    const __m128i k128 = Multipliers(constants);
    __m128i x = CombineLanes(constants, x0, x1, x2, x3);
    for (; end - p >= 16; p += 16)
        x = FoldInto(x, k128, Load<Reflected>(p));
    block = x;
    return static_cast<std::size_t>(p - data);
}

// GCC 12's plain broadcast, extract and lane shuffle start from an undefined register, which
// -Wuninitialized reports; the zero-masked forms do not.
KELVO_TARGET_512 inline __m512i Broadcast(__m128i lane) {
    return _mm512_maskz_broadcast_i32x4(0xFFFF, lane);
}

template <int Index> KELVO_TARGET_512 inline __m128i Lane(__m512i value) {
    return _mm512_maskz_extracti32x4_epi32(0xF, value, Index);
}

template <bool Reflected> KELVO_TARGET_512 inline __m512i Load512(const std::uint8_t* p) {
    const __m512i value = _mm512_loadu_si512(p);
    if constexpr (Reflected)
        return value;
    else
        return _mm512_shuffle_epi8(
            value, Broadcast(_mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)));
}

KELVO_TARGET_512 inline __m512i FoldInto512(__m512i acc, __m512i k, __m512i next) {
    return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(acc, k, 0x00),
                                     _mm512_clmulepi64_epi128(acc, k, 0x11), next, 0x96);
}

// The 64 bytes at p with the start register added to the first block's high half: its low qword
// when reflected.
template <bool Reflected>
KELVO_TARGET_512 inline __m512i FirstLoad512(const std::uint8_t* p, std::uint64_t start) {
    const __m512i first = _mm512_maskz_set1_epi64(Reflected ? 1 : 2, static_cast<long long>(start));
    return _mm512_xor_si512(Load512<Reflected>(p), first);
}

// Four consecutive 512-bit accumulators, each moved straight onto the last: their products all
// at once, rather than three folds one after another (bench/README.md, "CRC engine against
// ISA-L, per message size": 256 bytes).
KELVO_TARGET_512 inline __m512i OntoLast(const std::uint64_t* constants, __m512i z0, __m512i z1,
                                         __m512i z2, __m512i z3) {
    const __m512i k512 = Broadcast(Multipliers(constants + 2));
    const __m512i k1024 = Broadcast(Multipliers(constants + 16));
    const __m512i k1536 = Broadcast(Multipliers(constants + 18));
    return FoldInto512(z2, k512, FoldInto512(z1, k1024, FoldInto512(z0, k1536, z3)));
}

// Four 512-bit accumulators of four 128-bit lanes each; lane 0 holds the earliest block.
template <bool Reflected>
KELVO_TARGET_512 inline __m512i Accumulate512(const std::uint64_t* constants, std::uint64_t start,
                                              const std::uint8_t* data, std::size_t size,
                                              std::size_t& used) {
    const std::uint8_t* p = data;
    const std::uint8_t* end = data + size;
    __m512i z0 = FirstLoad512<Reflected>(p, start);
    __m512i z1 = Load512<Reflected>(p + 64);
    __m512i z2 = Load512<Reflected>(p + 128);
    __m512i z3 = Load512<Reflected>(p + 192);
    p += 256;
    const __m512i k2048 = Broadcast(Multipliers(constants + 4));
    for (; end - p >= 256; p += 256) {
        z0 = FoldInto512(z0, k2048, Load512<Reflected>(p));
        z1 = FoldInto512(z1, k2048, Load512<Reflected>(p + 64));
        z2 = FoldInto512(z2, k2048, Load512<Reflected>(p + 128));
        z3 = FoldInto512(z3, k2048, Load512<Reflected>(p + 192));
    }
    __m512i z = OntoLast(constants, z0, z1, z2, z3);
    // Less than 256 bytes left: 64 bytes a step still, then 16.
    const __m512i k512 = Broadcast(Multipliers(constants + 2));
    for (; end - p >= 64; p += 64)
        z = FoldInto512(z, k512, Load512<Reflected>(p));
    used = static_cast<std::size_t>(p - data);
    return z;
}

template <bool Reflected>
KELVO_TARGET_512 std::size_t Fold512(const std::uint64_t* constants, std::uint64_t start,
                                     const std::uint8_t* data, std::size_t size, __m128i& block) {
    std::size_t used = 0;
    const __m512i z = Accumulate512<Reflected>(constants, start, data, size, used);
    const std::uint8_t* p = data + used;
    const std::uint8_t* end = data + size;
    const __m128i k128 = Multipliers(constants);
    __m128i x = CombineLanes(constants, Lane<0>(z), Lane<1>(z), Lane<2>(z), Lane<3>(z));
    for (; end - p >= 16; p += 16)
        x = FoldInto(x, k128, Load<Reflected>(p));
    block = x;
    return static_cast<std::size_t>(p - data);
}

// The last steps work on 128-bit values as the vector loops hold them: unreflected, the
// polynomial itself (high half in the high qword); reflected, its 128 coefficients in reverse
// order (high half in the low qword), and a 64-bit value its 64 coefficients reversed.
template <bool Reflected> struct Poly {
    // The high half times a constant of CrcFoldConstants::byteShift (exact: the reflected
    // constants are one power of x lower), and the same for the low half.
    KELVO_INLINE_128 static __m128i TimesHigh(__m128i v, const std::uint64_t& k) {
        return _mm_clmulepi64_si128(v, Constant(k), Reflected ? 0x00 : 0x01);
    }
    KELVO_INLINE_128 static __m128i TimesLow(__m128i v, const std::uint64_t& k) {
        return _mm_clmulepi64_si128(v, Constant(k), Reflected ? 0x01 : 0x00);
    }
    // k and the value after it: a 16-byte load, which the multiply takes as its memory operand
    // where it is VEX-encoded, rather than a separate 8-byte one.
    KELVO_INLINE_128 static __m128i Constant(const std::uint64_t& k) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(&k));
    }
    // The low half moved to the high half: times x^64, the low half zero.
    KELVO_INLINE_128 static __m128i LowToHigh(__m128i v) {
        return Reflected ? _mm_srli_si128(v, 8) : _mm_slli_si128(v, 8);
    }
    // A 64-bit value as the high half.
    KELVO_INLINE_128 static __m128i AsHigh(std::uint64_t v) {
        const __m128i low = _mm_cvtsi64_si128(static_cast<long long>(v));
        return Reflected ? low : _mm_slli_si128(low, 8);
    }
    KELVO_INLINE_128 static __m128i FromValue(CrcValue v) {
        return _mm_set_epi64x(static_cast<long long>(v >> 64), static_cast<long long>(v));
    }
    KELVO_INLINE_128 static CrcValue FromVector(__m128i v) {
        std::uint64_t halves[2];
        std::memcpy(halves, &v, sizeof halves);
        return (CrcValue{halves[1]} << 64) | halves[0];
    }
    // Times x^n, which must stay below x^128.
    [[gnu::always_inline]] static CrcValue ShiftUp(CrcValue v, int n) {
        return Reflected ? v >> n : v << n;
    }
    // A 64-bit value as the low half.
    [[gnu::always_inline]] static CrcValue AsLow(std::uint64_t v) {
        return Reflected ? CrcValue{v} << 64 : v;
    }
    // The n bytes as a polynomial of degree below 8n, n from 1 to 16.
    [[gnu::always_inline]] static CrcValue Bytes(const std::uint8_t* p, std::size_t n) {
        const CrcValue little = LoadLittle(p, n);
        return Reflected ? little << (128 - 8 * n) : ByteSwap(little) >> (128 - 8 * n);
    }
    // The n bytes as a polynomial times x^(64 - 8n), n from 1 to 7, in 64 bits.
    [[gnu::always_inline]] static std::uint64_t BytesAtTop(const std::uint8_t* p, std::size_t n) {
        const auto little = static_cast<std::uint64_t>(LoadLittle(p, n));
        return Reflected ? little : __builtin_bswap64(little);
    }

    [[gnu::always_inline]] static CrcValue ByteSwap(CrcValue v) {
        return (CrcValue{__builtin_bswap64(static_cast<std::uint64_t>(v))} << 64) |
               __builtin_bswap64(static_cast<std::uint64_t>(v >> 64));
    }
    // n bytes, 1 to 16, the first in the low bits, without reading past them.
    [[gnu::always_inline]] static CrcValue LoadLittle(const std::uint8_t* p, std::size_t n) {
        if (n >= 8) {
            const std::uint64_t low = Load64(p);
            const std::uint64_t high = n == 8 ? 0 : Load64(p + n - 8) >> (8 * (16 - n));
            return (CrcValue{high} << 64) | low;
        }
        if (n >= 4)
            return Load32(p) | (std::uint64_t{Load32(p + n - 4)} << (8 * (n - 4)));
        return p[0] | (std::uint64_t{p[n / 2]} << (8 * (n / 2))) |
               (std::uint64_t{p[n - 1]} << (8 * (n - 1)));
    }
    [[gnu::always_inline]] static std::uint64_t Load64(const std::uint8_t* p) {
        std::uint64_t value;
        std::memcpy(&value, p, sizeof value);
        return value;
    }
    [[gnu::always_inline]] static std::uint32_t Load32(const std::uint8_t* p) {
        std::uint32_t value;
        std::memcpy(&value, p, sizeof value);
        return value;
    }
};

// t mod P for t below x^128: with q = floor(t / P) = floor(high(t) * floor(x^128 / P) / x^64),
// t - q P has degree below 64, and its low 64 bits are those of t less q times P's low part.
// Reflected, a product of two 64-bit values comes out times x, so the constants are taken
// divided by x: the first product is then q in place, the second q (P - 1) when P has an x^0
// term, and q itself is added back.
template <bool Reflected>
KELVO_INLINE_128 inline std::uint64_t Reduce(const CrcFoldConstants& k, __m128i t) {
    // Both constants in one load, each multiply taking its half.
    const __m128i constants = Multipliers(k.reduction);
    if constexpr (Reflected) {
        const __m128i quotient = _mm_clmulepi64_si128(t, constants, 0x00);
        const __m128i product = _mm_clmulepi64_si128(quotient, constants, 0x10);
        const auto remainder =
            static_cast<std::uint64_t>(_mm_extract_epi64(_mm_xor_si128(t, product), 1));
        return remainder ^ (static_cast<std::uint64_t>(_mm_cvtsi128_si64(quotient)) & k.lowBit);
    } else {
        const __m128i quotient = _mm_xor_si128(t, _mm_clmulepi64_si128(t, constants, 0x01));
        const __m128i lowPart = _mm_clmulepi64_si128(quotient, constants, 0x11);
        return static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_xor_si128(t, lowPart)));
    }
}

// The register after a block b from a zero register: b x^64 mod P.
template <bool Reflected>
KELVO_INLINE_128 inline std::uint64_t Finish(const CrcFoldConstants& k, __m128i b) {
    using P = Poly<Reflected>;
    return Reduce<Reflected>(k, _mm_xor_si128(P::TimesHigh(b, k.byteShift[16]), P::LowToHigh(b)));
}

// Sixteen zero bytes, sixteen 0xFF, sixteen zero: a 16-byte window of it at n keeps a vector's
// top n bytes, at 32 - n its bottom n bytes.
alignas(16) constexpr std::uint8_t kByteMasks[48] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0};

// The last n bytes at p, 1 to 15, as Poly::Bytes gives them: read as the block that ends with
// them, which starts in data already folded, and that data masked off.
template <bool Reflected>
KELVO_INLINE_128 inline __m128i TailBytes(const std::uint8_t* p, std::size_t n) {
    const __m128i block = Load<Reflected>(p + n - 16);
    const std::uint8_t* mask = kByteMasks + (Reflected ? n : 32 - n);
    return _mm_and_si128(block, _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask)));
}

// The accumulator moved past the last n bytes, 1 to 15, and added to them; at least 16 - n bytes
// before them were already folded.
template <bool Reflected>
KELVO_INLINE_128 inline __m128i FoldTail(const CrcFoldConstants& k, __m128i acc,
                                         const std::uint8_t* p, std::size_t n) {
    using P = Poly<Reflected>;
    return _mm_xor_si128(
        _mm_xor_si128(P::TimesHigh(acc, k.byteShift[n + 8]), P::TimesLow(acc, k.byteShift[n])),
        TailBytes<Reflected>(p, n));
}

// A last block b = high x^64 + low, with `reg` added to its high half, as a 128-bit value with
// the remainder of b x^64 = high x^128 + low x^64: one product for the first and low read
// straight into the high half's place for the second.
template <bool Reflected>
KELVO_INLINE_128 inline __m128i LastBlock(const CrcFoldConstants& k, const std::uint8_t* p,
                                          std::uint64_t reg) {
    using P = Poly<Reflected>;
    if constexpr (Reflected) {
        const __m128i high = _mm_cvtsi64_si128(static_cast<long long>(P::Load64(p) ^ reg));
        const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 8));
        return _mm_xor_si128(P::TimesHigh(high, k.byteShift[16]), low);
    } else {
        // Each half big-endian in its own qword: high in the low one, low in the high one.
        const __m128i halves =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                             _mm_set_epi8(8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7));
        const __m128i high = _mm_xor_si128(halves, _mm_cvtsi64_si128(static_cast<long long>(reg)));
        const __m128i product = _mm_clmulepi64_si128(high, P::Constant(k.byteShift[16]), 0x00);
        return _mm_xor_si128(product, _mm_and_si128(halves, _mm_set_epi64x(-1, 0)));
    }
}

// 0 to 15 bytes.
template <bool Reflected>
KELVO_INLINE_128 inline std::uint64_t UpdateFewBytes(const CrcFoldConstants& k, std::uint64_t reg,
                                                     const std::uint8_t* p, std::size_t size) {
    using P = Poly<Reflected>;
    if (size >= 8) {
        // (reg x^(8n - 64) + data) x^64.
        const CrcValue b =
            P::ShiftUp(P::AsLow(reg), static_cast<int>(8 * size - 64)) ^ P::Bytes(p, size);
        return Finish<Reflected>(k, P::FromValue(b));
    }
    // reg x^(8n) + data x^64 = (reg + data x^(64 - 8n)) x^(8n).
    if (size == 0)
        return reg;
    const std::uint64_t v = reg ^ P::BytesAtTop(p, size);
    return Reduce<Reflected>(k, P::FromValue(P::ShiftUp(P::AsLow(v), static_cast<int>(8 * size))));
}

// 16 to kMinimumFoldBytes - 1 bytes, inline: four blocks at once from 64 bytes, then a block a
// step. A last whole block is moved straight to its place in the register rather than folded
// and then moved.
template <bool Reflected>
KELVO_INLINE_128 inline std::uint64_t UpdateBlocks(const CrcFoldConstants& k, std::uint64_t reg,
                                                   const std::uint8_t* p, std::size_t size) {
    using P = Poly<Reflected>;
    if (size == 16)
        return Reduce<Reflected>(k, LastBlock<Reflected>(k, p, reg));
    const __m128i first = _mm_xor_si128(Load<Reflected>(p), P::AsHigh(reg));
    if (size == 64) {
        const __m128i near = FoldInto(Load<Reflected>(p + 32), Multipliers(k.fold + 10),
                                      LastBlock<Reflected>(k, p + 48, 0));
        const __m128i far = FoldInto(Load<Reflected>(p + 16), Multipliers(k.fold + 12), near);
        return Reduce<Reflected>(k, FoldInto(first, Multipliers(k.fold + 14), far));
    }
    __m128i acc = first;
    if (size >= 64) {
        acc = CombineLanes(k.fold, acc, Load<Reflected>(p + 16), Load<Reflected>(p + 32),
                           Load<Reflected>(p + 48));
        p += 48;
        size -= 48;
    }
    const __m128i k128 = Multipliers(k.fold);
    for (p += 16, size -= 16; size > 16; p += 16, size -= 16)
        acc = FoldInto(acc, k128, Load<Reflected>(p));
    if (size == 16)
        return Reduce<Reflected>(
            k, FoldInto(acc, Multipliers(k.fold + 10), LastBlock<Reflected>(k, p, 0)));
    return Finish<Reflected>(k, FoldTail<Reflected>(k, acc, p, size));
}

// The register after the four 128-bit lanes of z, the last 64 bytes of a message with the
// register before them added: each lane moved straight to the register's place, by its distance
// from the end and 64 bits more, then one reduction.
template <bool Reflected>
KELVO_TARGET_512 inline std::uint64_t LanesToRegister(const CrcFoldConstants& k, __m512i z) {
    const __m512i lanes = _mm512_loadu_si512(k.laneFinish);
    const __m512i moved = _mm512_xor_si512(_mm512_clmulepi64_epi128(z, lanes, 0x00),
                                           _mm512_clmulepi64_epi128(z, lanes, 0x11));
    const __m256i halves = _mm256_xor_si256(_mm512_maskz_extracti64x4_epi64(0xF, moved, 0),
                                            _mm512_maskz_extracti64x4_epi64(0xF, moved, 1));
    const __m128i sum =
        _mm_xor_si128(_mm256_castsi256_si128(halves), _mm256_extracti128_si256(halves, 1));
    return Reduce<Reflected>(k, sum);
}

// Exactly 64 bytes: one 512-bit block, two multiplies where 128-bit folding takes seven
// (bench/README.md, "The reflected 64-bit model at 16 to 512 bytes").
template <bool Reflected>
KELVO_TARGET_512 inline std::uint64_t Whole64(const CrcFoldConstants& k, std::uint64_t start,
                                              const std::uint8_t* p) {
    return LanesToRegister<Reflected>(k, FirstLoad512<Reflected>(p, start));
}

// Exactly 256 bytes, the four 512-bit blocks moved straight onto the last: Accumulate512
// without its loops' tests, which cost this length a tenth of its time.
template <bool Reflected>
KELVO_TARGET_512 inline std::uint64_t Whole256(const CrcFoldConstants& k, std::uint64_t start,
                                               const std::uint8_t* p) {
    return LanesToRegister<Reflected>(
        k, OntoLast(k.fold, FirstLoad512<Reflected>(p, start), Load512<Reflected>(p + 64),
                    Load512<Reflected>(p + 128), Load512<Reflected>(p + 192)));
}

// kMinimumFoldBytes and more, out of line so that the short messages' path stays small.
// Four 512-bit accumulators over data of a whole number of 64-byte pieces, at least four: the
// register after it, from the last accumulator's lanes.
template <bool Reflected>
KELVO_TARGET_512 std::uint64_t FoldWhole512(const CrcFoldConstants& k, std::uint64_t start,
                                            const std::uint8_t* data, std::size_t size) {
    std::size_t used = 0;
    return LanesToRegister<Reflected>(k, Accumulate512<Reflected>(k.fold, start, data, size, used));
}

template <bool Reflected, bool Wide>
KELVO_INLINE_128 inline std::uint64_t LongBody(const CrcFoldConstants& k, std::uint64_t reg,
                                               const std::uint8_t* p, std::size_t size) {
    // A 64-byte load that straddles two cache lines costs about two: with data 16 bytes past a
    // line's start, as allocators hand it out, the 512-bit loop ran at three quarters of its
    // speed on data beyond the first-level cache. Long data first takes the bytes up to the next
    // line on the short paths.
    if (Wide && size >= kAlignedFromBytes) {
        const std::size_t head = (0 - reinterpret_cast<std::uintptr_t>(p)) % 64;
        if (head != 0) {
            reg = head >= 16 ? UpdateBlocks<Reflected>(k, reg, p, head)
                             : UpdateFewBytes<Reflected>(k, reg, p, head);
            p += head;
            size -= head;
        }
    }
    if (Wide && size >= 256 && size % 64 == 0)
        return FoldWhole512<Reflected>(k, reg, p, size);
    __m128i acc;
    const std::size_t used = Wide && size >= 256 ? Fold512<Reflected>(k.fold, reg, p, size, acc)
                                                 : Fold128<Reflected>(k.fold, reg, p, size, acc);
    p += used;
    size -= used;
    if (size > 0)
        acc = FoldTail<Reflected>(k, acc, p, size);
    return Finish<Reflected>(k, acc);
}

template <bool Reflected>
[[gnu::noinline]] KELVO_TARGET_128 std::uint64_t
UpdateLongSse(const CrcFoldConstants& k, std::uint64_t reg, const std::uint8_t* p,
              std::size_t size) {
    return LongBody<Reflected, false>(k, reg, p, size);
}

template <bool Reflected>
[[gnu::noinline]] KELVO_TARGET_AVX std::uint64_t
UpdateLongAvx(const CrcFoldConstants& k, std::uint64_t reg, const std::uint8_t* p,
              std::size_t size) {
    return LongBody<Reflected, false>(k, reg, p, size);
}

template <bool Reflected>
[[gnu::noinline]] KELVO_TARGET_512 std::uint64_t
UpdateLongAvx512(const CrcFoldConstants& k, std::uint64_t reg, const std::uint8_t* p,
                 std::size_t size) {
    return LongBody<Reflected, true>(k, reg, p, size);
}

template <bool Reflected, bool Wide,
          std::uint64_t (*UpdateLong)(const CrcFoldConstants&, std::uint64_t, const std::uint8_t*,
                                      std::size_t)>
KELVO_INLINE_128 inline std::uint64_t UpdateBody(const CrcFoldConstants& k, std::uint64_t reg,
                                                 const std::uint8_t* p, std::size_t size) {
    // The likeliest sizes first; a single block on its own, the shortest path.
    if (size == 16) [[likely]]
        return Reduce<Reflected>(k, LastBlock<Reflected>(k, p, reg));
    if (Wide && size == 64)
        return Whole64<Reflected>(k, reg, p);
    if (size - 16 < kMinimumFoldBytes - 16)
        return UpdateBlocks<Reflected>(k, reg, p, size);
    if (size >= kMinimumFoldBytes) {
        // Whole 64-byte pieces up to 1 KiB without the long path's tests and call, which cost
        // them up to a tenth of their time.
        if (Wide && size == 256)
            return Whole256<Reflected>(k, reg, p);
        if (Wide && size % 64 == 0 && size - 256 <= kWholePiecesInline - 256)
            return FoldWhole512<Reflected>(k, reg, p, size);
        return UpdateLong(k, reg, p, size);
    }
    return UpdateFewBytes<Reflected>(k, reg, p, size);
}

template <bool Reflected>
KELVO_TARGET_128 std::uint64_t UpdateSse(const CrcFoldConstants& k, std::uint64_t reg,
                                         const std::uint8_t* p, std::size_t size) {
    return UpdateBody<Reflected, false, UpdateLongSse<Reflected>>(k, reg, p, size);
}

template <bool Reflected>
KELVO_TARGET_AVX std::uint64_t UpdateAvx(const CrcFoldConstants& k, std::uint64_t reg,
                                         const std::uint8_t* p, std::size_t size) {
    return UpdateBody<Reflected, false, UpdateLongAvx<Reflected>>(k, reg, p, size);
}

template <bool Reflected>
KELVO_TARGET_512 std::uint64_t UpdateAvx512(const CrcFoldConstants& k, std::uint64_t reg,
                                            const std::uint8_t* p, std::size_t size) {
    return UpdateBody<Reflected, true, UpdateLongAvx512<Reflected>>(k, reg, p, size);
}

// a times k, 128 x 128 bits, as its high and low 128 bits in the register's form. Reflected
// operands hold the high qword first: the products of the high halves go to the high part.
template <bool Reflected>
KELVO_INLINE_128 inline void Times(__m128i a, __m128i k, __m128i& high, __m128i& low) {
    const __m128i middle =
        _mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x01), _mm_clmulepi64_si128(a, k, 0x10));
    if constexpr (Reflected) {
        high = _mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x00), _mm_slli_si128(middle, 8));
        low = _mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x11), _mm_srli_si128(middle, 8));
    } else {
        low = _mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x00), _mm_slli_si128(middle, 8));
        high = _mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x11), _mm_srli_si128(middle, 8));
    }
}

// high x^a + low x^b for the 32-byte accumulators in the lanes of `high` and `low`, each a
// 128 x 128-bit product as Times makes it, on the lanes of 512-bit vectors, plus the next
// pieces' halves. The middle products of both go to their place together, which saves two of
// the four byte shifts.
template <bool Reflected>
KELVO_TARGET_512 inline void FoldPieces512(__m512i& high, __m512i& low, __m512i kHigh, __m512i kLow,
                                           __m512i nextHigh, __m512i nextLow) {
    const __m512i middle = _mm512_ternarylogic_epi64(
        _mm512_clmulepi64_epi128(high, kHigh, 0x01), _mm512_clmulepi64_epi128(high, kHigh, 0x10),
        _mm512_xor_si512(_mm512_clmulepi64_epi128(low, kLow, 0x01),
                         _mm512_clmulepi64_epi128(low, kLow, 0x10)),
        0x96);
    // Reflected operands hold the high qword first: the products of the low qwords are the
    // high parts.
    constexpr int kHighParts = Reflected ? 0x00 : 0x11;
    constexpr int kLowParts = Reflected ? 0x11 : 0x00;
    const __m512i highParts = _mm512_xor_si512(_mm512_clmulepi64_epi128(high, kHigh, kHighParts),
                                               _mm512_clmulepi64_epi128(low, kLow, kHighParts));
    const __m512i lowParts = _mm512_xor_si512(_mm512_clmulepi64_epi128(high, kHigh, kLowParts),
                                              _mm512_clmulepi64_epi128(low, kLow, kLowParts));
    const __m512i middleHigh =
        Reflected ? _mm512_bslli_epi128(middle, 8) : _mm512_bsrli_epi128(middle, 8);
    const __m512i middleLow =
        Reflected ? _mm512_bsrli_epi128(middle, 8) : _mm512_bslli_epi128(middle, 8);
    high = _mm512_ternarylogic_epi64(highParts, middleHigh, nextHigh, 0x96);
    low = _mm512_ternarylogic_epi64(lowParts, middleLow, nextLow, 0x96);
}

// The accumulator A (high and low 128 bits) keeps the register after the data read so far as
// A x^128 mod P; 32 more bytes C make it A x^256 + C, with A x^256 = high x^384 + low x^256.
template <bool Reflected>
KELVO_INLINE_128 inline void Fold32(__m128i& high, __m128i& low, __m128i k384, __m128i k256,
                                    __m128i nextHigh, __m128i nextLow) {
    __m128i h1, l1, h2, l2;
    Times<Reflected>(high, k384, h1, l1);
    Times<Reflected>(low, k256, h2, l2);
    high = _mm_xor_si128(_mm_xor_si128(h1, h2), nextHigh);
    low = _mm_xor_si128(_mm_xor_si128(l1, l2), nextLow);
}

// Four accumulators of 32 bytes, each over every fourth 32-byte piece, in the lanes of two
// 512-bit vectors (the pieces' first halves in one, their second halves in the other); each
// moves 128 bytes a step. They are then combined into one, after `data` + the returned length.
template <bool Reflected>
KELVO_TARGET_512 std::size_t WideFold512(const CrcWideFoldConstants& k, CrcValue reg,
                                         const std::uint8_t* data, std::size_t size, __m128i& high,
                                         __m128i& low) {
    using P = Poly<Reflected>;
    const std::uint8_t* p = data;
    const std::uint8_t* end = data + size;
    // Lanes 0 and 2 of each 64 bytes are the pieces' first halves, 1 and 3 their second.
    constexpr int kFirstHalves = 0 | 2 << 2 | 0 << 4 | 2 << 6;
    constexpr int kSecondHalves = 1 | 3 << 2 | 1 << 4 | 3 << 6;
    const __m512i start = _mm512_inserti32x4(_mm512_setzero_si512(), P::FromValue(reg), 0);
    const __m512i a = _mm512_xor_si512(Load512<Reflected>(p), start);
    const __m512i b = Load512<Reflected>(p + 64);
    __m512i zHigh = _mm512_maskz_shuffle_i64x2(0xFF, a, b, kFirstHalves);
    __m512i zLow = _mm512_maskz_shuffle_i64x2(0xFF, a, b, kSecondHalves);
    const __m512i k1152 = Broadcast(Multipliers(k.fold1152));
    const __m512i k1024 = Broadcast(Multipliers(k.fold1024));
    for (p += 128; end - p >= 128; p += 128) {
        const __m512i c = Load512<Reflected>(p);
        const __m512i d = Load512<Reflected>(p + 64);
        FoldPieces512<Reflected>(zHigh, zLow, k1152, k1024,
                                 _mm512_maskz_shuffle_i64x2(0xFF, c, d, kFirstHalves),
                                 _mm512_maskz_shuffle_i64x2(0xFF, c, d, kSecondHalves));
    }
    const __m128i k384 = Multipliers(k.fold384);
    const __m128i k256 = Multipliers(k.fold256);
    high = Lane<0>(zHigh);
    low = Lane<0>(zLow);
    Fold32<Reflected>(high, low, k384, k256, Lane<1>(zHigh), Lane<1>(zLow));
    Fold32<Reflected>(high, low, k384, k256, Lane<2>(zHigh), Lane<2>(zLow));
    Fold32<Reflected>(high, low, k384, k256, Lane<3>(zHigh), Lane<3>(zLow));
    return static_cast<std::size_t>(p - data);
}

// t mod P for t = high x^128 + low below x^256, unreflected: with q = floor(t / P) =
// high + floor(high * barrett / x^128), t - q P has degree below 128, and its bits are those of
// low less q times P's low part.
KELVO_INLINE_128 inline CrcValue Reduce256(const CrcWideFoldConstants& k, CrcValue high,
                                           CrcValue low) {
    using P = Poly<false>;
    __m128i productHigh, productLow;
    Times<false>(P::FromValue(high), Multipliers(k.barrett), productHigh, productLow);
    const CrcValue quotient = high ^ P::FromVector(productHigh);
    Times<false>(P::FromValue(quotient), Multipliers(k.lowHalves), productHigh, productLow);
    return low ^ P::FromVector(productLow);
}

// v with its 128 bits in reverse order, as ReflectBits(v, 128) of its value: the bytes turned
// round, then each byte's two nibbles through a table of their reversals, in the vector
// registers rather than through the general ones and back (bench/README.md, "The reflected 64-bit
// model at 16 to 512 bytes", "Widths above 64, reflected").
KELVO_INLINE_128 inline __m128i ReverseBits128(__m128i v) {
    const __m128i bytes =
        _mm_shuffle_epi8(v, _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i reversedLow = _mm_setr_epi8(0x00, 0x08, 0x04, 0x0C, 0x02, 0x0A, 0x06, 0x0E, 0x01,
                                              0x09, 0x05, 0x0D, 0x03, 0x0B, 0x07, 0x0F);
    const __m128i reversedHigh = _mm_slli_epi16(reversedLow, 4);
    // A byte's low nibble reversed becomes its high one, and its high nibble its low one.
    return _mm_or_si128(
        _mm_shuffle_epi8(reversedHigh, _mm_and_si128(bytes, nibble)),
        _mm_shuffle_epi8(reversedLow, _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble)));
}

template <bool Reflected, bool Wide>
KELVO_INLINE_128 inline CrcValue WideFoldBody(const CrcWideFoldConstants& k, CrcValue reg,
                                              const std::uint8_t* data, std::size_t size,
                                              std::size_t& used) {
    using P = Poly<Reflected>;
    const std::uint8_t* p = data;
    const std::uint8_t* end = data + size;
    __m128i high, low;
    if (Wide && size >= 256) {
        p += WideFold512<Reflected>(k, reg, data, size, high, low);
    } else if (size >= 32) {
        high = _mm_xor_si128(Load<Reflected>(p), P::FromValue(reg));
        low = Load<Reflected>(p + 16);
        p += 32;
    } else {
        // A single block: the accumulator is that block with the register added.
        high = _mm_setzero_si128();
        low = _mm_xor_si128(Load<Reflected>(p), P::FromValue(reg));
        p += 16;
    }
    const __m128i k384 = Multipliers(k.fold384);
    const __m128i k256 = Multipliers(k.fold256);
    const __m128i k128 = Multipliers(k.fold128);
    for (; end - p >= 32; p += 32)
        Fold32<Reflected>(high, low, k384, k256, Load<Reflected>(p), Load<Reflected>(p + 16));
    __m128i h1, l1, h2, l2;
    if (end - p >= 16) {
        // A x^128 + C, with A x^128 = high x^256 + low x^128.
        Times<Reflected>(high, k256, h1, l1);
        Times<Reflected>(low, k128, h2, l2);
        high = _mm_xor_si128(h1, h2);
        low = _mm_xor_si128(_mm_xor_si128(l1, l2), Load<Reflected>(p));
        p += 16;
    }
    used = static_cast<std::size_t>(p - data);
    // A x^128 = high x^256 + low x^128, 255 bits, then its remainder, unreflected.
    Times<Reflected>(high, k256, h1, l1);
    Times<Reflected>(low, k128, h2, l2);
    __m128i productHigh = _mm_xor_si128(h1, h2);
    __m128i productLow = _mm_xor_si128(l1, l2);
    if constexpr (Reflected) {
        productHigh = ReverseBits128(productHigh);
        productLow = ReverseBits128(productLow);
    }
    const CrcValue remainder = Reduce256(k, P::FromVector(productHigh), P::FromVector(productLow));
    if constexpr (Reflected)
        return P::FromVector(ReverseBits128(P::FromValue(remainder)));
    return remainder;
}

template <bool Reflected>
KELVO_TARGET_128 CrcValue WideFoldSse(const CrcWideFoldConstants& k, CrcValue reg,
                                      const std::uint8_t* data, std::size_t size,
                                      std::size_t& used) {
    return WideFoldBody<Reflected, false>(k, reg, data, size, used);
}

template <bool Reflected>
KELVO_TARGET_AVX CrcValue WideFoldAvx(const CrcWideFoldConstants& k, CrcValue reg,
                                      const std::uint8_t* data, std::size_t size,
                                      std::size_t& used) {
    return WideFoldBody<Reflected, false>(k, reg, data, size, used);
}

template <bool Reflected>
KELVO_TARGET_512 CrcValue WideFoldAvx512(const CrcWideFoldConstants& k, CrcValue reg,
                                         const std::uint8_t* data, std::size_t size,
                                         std::size_t& used) {
    // As LongBody: long data starts its 512-bit loop at a cache line, the whole 16-byte blocks
    // before it folded first (allocators hand data out 16 bytes past a line's start).
    const std::size_t head = (0 - reinterpret_cast<std::uintptr_t>(data)) % 64;
    if (size >= kAlignedFromBytes && head != 0 && head % 16 == 0) {
        std::size_t first = 0;
        reg = WideFoldBody<Reflected, true>(k, reg, data, head, first);
        reg = WideFoldBody<Reflected, true>(k, reg, data + head, size - head, used);
        used += head;
        return reg;
    }
    return WideFoldBody<Reflected, true>(k, reg, data, size, used);
}

} // namespace

CrcWideFoldFunction ChooseWideFold(bool reflected, bool wide) {
    if (wide)
        return reflected ? WideFoldAvx512<true> : WideFoldAvx512<false>;
    if (HasAvx())
        return reflected ? WideFoldAvx<true> : WideFoldAvx<false>;
    return reflected ? WideFoldSse<true> : WideFoldSse<false>;
}

CrcFoldFunction ChooseFold(bool reflected, bool wide) {
    if (wide)
        return reflected ? UpdateAvx512<true> : UpdateAvx512<false>;
    if (HasAvx())
        return reflected ? UpdateAvx<true> : UpdateAvx<false>;
    return reflected ? UpdateSse<true> : UpdateSse<false>;
}

#else

void ClearUpperVectorState() {}

bool FoldingSupported() {
    return false;
}
bool WideFoldingSupported() {
    return false;
}
CrcFoldFunction ChooseFold(bool, bool) {
    return nullptr;
}

CrcWideFoldFunction ChooseWideFold(bool, bool) {
    return nullptr;
}

#endif

} // namespace kelvo
