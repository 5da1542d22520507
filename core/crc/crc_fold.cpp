#include "core/crc/crc_fold.h"

#include "core/crc/crc_arith.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KELVO_CRC_FOLDING 1
#endif

namespace kelvo {

namespace {

// x^n mod (x^64 + low), bit-reversed when `reflected`.
std::uint64_t PowerOfX64(unsigned n, std::uint64_t low, bool reflected) {
    const auto power = static_cast<std::uint64_t>(PowerOfXModulo(n, 64, low));
    return reflected ? ReflectBits(power, 64) : power;
}

} // namespace

// A 128-bit accumulator A = hi * x^64 + lo becomes A * x^D = hi * x^(D+64) + lo * x^D, which
// has the remainder of hi * (x^(D+64) mod P) + lo * (x^D mod P): two 64 x 64-bit products.
// Reflected operands hold their polynomials bit-reversed: the low qword is the high half, and a
// product of two reflected 64-bit values comes out one degree too low, so the multipliers are
// taken one power of x higher and reflected.
std::vector<std::uint64_t> FoldingConstants(std::uint64_t low, bool reflected) {
    std::vector<std::uint64_t> constants;
    for (unsigned distance : {128u, 512u, 2048u}) {
        if (reflected) {
            constants.push_back(PowerOfX64(distance + 63, low, true)); // times the low qword
            constants.push_back(PowerOfX64(distance - 1, low, true));  // times the high qword
        } else {
            constants.push_back(PowerOfX64(distance, low, false));
            constants.push_back(PowerOfX64(distance + 64, low, false));
        }
    }
    return constants;
}

#ifdef KELVO_CRC_FOLDING

bool FoldingSupported() {
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}

bool WideFoldingSupported() {
    return FoldingSupported() && __builtin_cpu_supports("avx512f") &&
           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("vpclmulqdq");
}

namespace {

#define KELVO_TARGET_128 __attribute__((target("pclmul,sse4.1")))
#define KELVO_TARGET_512 __attribute__((target("avx512f,avx512bw,vpclmulqdq,pclmul,sse4.1")))

// Unreflected models read each 16-byte block as a big-endian number.
template <bool Reflected> KELVO_TARGET_128 inline __m128i Load(const std::uint8_t* p) {
    const __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    if constexpr (Reflected)
        return value;
    else
        return _mm_shuffle_epi8(value,
                                _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
}

template <bool Reflected> KELVO_TARGET_128 inline void Store(std::uint8_t* p, __m128i value) {
    if constexpr (!Reflected)
        value = _mm_shuffle_epi8(
            value, _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), value);
}

// The start register XORed into the first eight bytes read.
template <bool Reflected> KELVO_TARGET_128 inline __m128i StartBlock(std::uint64_t start) {
    const auto bits = static_cast<long long>(start);
    return Reflected ? _mm_set_epi64x(0, bits) : _mm_set_epi64x(bits, 0);
}

KELVO_TARGET_128 inline __m128i Multipliers(const std::uint64_t* pair) {
    return _mm_set_epi64x(static_cast<long long>(pair[1]), static_cast<long long>(pair[0]));
}

KELVO_TARGET_128 inline __m128i FoldInto(__m128i acc, __m128i k, __m128i next) {
    return _mm_xor_si128(
        _mm_xor_si128(_mm_clmulepi64_si128(acc, k, 0x00), _mm_clmulepi64_si128(acc, k, 0x11)),
        next);
}

// Four independent accumulators hide the multiply's latency.
template <bool Reflected>
KELVO_TARGET_128 std::size_t Fold128(const std::uint64_t* constants, std::uint64_t start,
                                     const std::uint8_t* data, std::size_t size,
                                     std::uint8_t block[16]) {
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
    __m128i x = FoldInto(x0, k128, x1);
    x = FoldInto(x, k128, x2);
    x = FoldInto(x, k128, x3);
    for (; end - p >= 16; p += 16)
        x = FoldInto(x, k128, Load<Reflected>(p));
    Store<Reflected>(block, x);
    return static_cast<std::size_t>(p - data);
}

// GCC 12's plain broadcast and extract start from an undefined register, which -Wuninitialized
// reports; the zero-masked forms do not.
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

// Four 512-bit accumulators of four 128-bit lanes each; lane 0 holds the earliest block.
template <bool Reflected>
KELVO_TARGET_512 std::size_t Fold512(const std::uint64_t* constants, std::uint64_t start,
                                     const std::uint8_t* data, std::size_t size,
                                     std::uint8_t block[16]) {
    const std::uint8_t* p = data;
    const std::uint8_t* end = data + size;
    const __m512i startBlock =
        _mm512_inserti32x4(_mm512_setzero_si512(), StartBlock<Reflected>(start), 0);
    __m512i z0 = _mm512_xor_si512(Load512<Reflected>(p), startBlock);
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
    const __m512i k512 = Broadcast(Multipliers(constants + 2));
    __m512i z = FoldInto512(z0, k512, z1);
    z = FoldInto512(z, k512, z2);
    z = FoldInto512(z, k512, z3);
    const __m128i k128 = Multipliers(constants);
    __m128i x = FoldInto(Lane<0>(z), k128, Lane<1>(z));
    x = FoldInto(x, k128, Lane<2>(z));
    x = FoldInto(x, k128, Lane<3>(z));
    for (; end - p >= 16; p += 16)
        x = FoldInto(x, k128, Load<Reflected>(p));
    Store<Reflected>(block, x);
    return static_cast<std::size_t>(p - data);
}

} // namespace

std::size_t FoldBlocks(const std::uint64_t* constants, bool reflected, bool wide,
                       std::uint64_t start, const std::uint8_t* data, std::size_t size,
                       std::uint8_t block[16]) {
    if (wide && size >= 256 && WideFoldingSupported())
        return reflected ? Fold512<true>(constants, start, data, size, block)
                         : Fold512<false>(constants, start, data, size, block);
    return reflected ? Fold128<true>(constants, start, data, size, block)
                     : Fold128<false>(constants, start, data, size, block);
}

#else

bool FoldingSupported() {
    return false;
}
bool WideFoldingSupported() {
    return false;
}
std::size_t FoldBlocks(const std::uint64_t*, bool, bool, std::uint64_t, const std::uint8_t*,
                       std::size_t, std::uint8_t*) {
    return 0;
}

#endif

} // namespace kelvo
