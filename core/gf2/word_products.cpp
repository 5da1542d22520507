#include "core/gf2/word_products.h"

#include <algorithm>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/crc/crc_arith.h"
#include "core/processor.h"

namespace kelvo::word_products {
namespace {

// The processor's carry-less multiply is some forty times faster than the bit loop; with AVX-512
// it multiplies eight words at a time. Each is asked once (core/processor.h).

// out[0..n] ^= a[0..n) * u: the inner loop of every product, division step and gcd step.
void AddProductPortable(std::uint64_t* out, const std::uint64_t* a, std::size_t n,
                        std::uint64_t u) {
    for (std::size_t i = 0; i < n; ++i) {
        const CrcValue product = CarrylessMultiply(a[i], u);
        out[i] ^= static_cast<std::uint64_t>(product);
        out[i + 1] ^= static_cast<std::uint64_t>(product >> 64);
    }
}

#if defined(__x86_64__)
__attribute__((target("pclmul,sse4.1"))) void
AddProductClmul(std::uint64_t* out, const std::uint64_t* a, std::size_t n, std::uint64_t u) {
    const __m128i factor = _mm_cvtsi64_si128(static_cast<long long>(u));
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const __m128i product =
            _mm_clmulepi64_si128(_mm_cvtsi64_si128(static_cast<long long>(a[i])), factor, 0);
        out[i] ^= static_cast<std::uint64_t>(_mm_cvtsi128_si64(product)) ^ carry;
        carry = static_cast<std::uint64_t>(_mm_extract_epi64(product, 1));
    }
    out[n] ^= carry;
}
#endif

#if defined(__x86_64__)
// Products of eight words at a time. An even word's 128-bit product lies in its lane just where
// it adds to the result (low half at the word, high half at the next); an odd word's lies a word
// too low, so those products move up a word as one vector, the top word of the eight before
// coming in at the bottom, and the top word of the last eight carries on past them.
__attribute__((target("avx512f"))) inline __m512i OddMovedUp(__m512i nextOdd, __m512i& odd) {
    // The zero-masking form: GCC 12 warns of an uninitialised value in the plain one.
    const __m512i moved = _mm512_maskz_alignr_epi64(0xFF, nextOdd, odd, 7);
    odd = nextOdd;
    return moved;
}

__attribute__((target("avx512f"))) inline std::uint64_t TopWord(__m512i words) {
    alignas(64) std::uint64_t stored[8];
    _mm512_store_si512(stored, words);
    return stored[7];
}

__attribute__((target("avx512f,vpclmulqdq,pclmul,sse4.1"))) void
AddProductWide(std::uint64_t* out, const std::uint64_t* a, std::size_t n, std::uint64_t u) {
    const __m512i factor = _mm512_set1_epi64(static_cast<long long>(u));
    __m512i odd = _mm512_setzero_si512();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m512i x = _mm512_loadu_si512(a + i);
        const __m512i sum =
            _mm512_xor_si512(_mm512_clmulepi64_epi128(x, factor, 0x00),
                             OddMovedUp(_mm512_clmulepi64_epi128(x, factor, 0x01), odd));
        _mm512_storeu_si512(out + i, _mm512_xor_si512(_mm512_loadu_si512(out + i), sum));
    }
    out[i] ^= TopWord(odd);
    AddProductClmul(out + i, a + i, n - i, u);
}
#endif

} // namespace

void AddProduct(std::uint64_t* out, const std::uint64_t* a, std::size_t n, std::uint64_t u) {
#if defined(__x86_64__)
    if (HasWideCarrylessMultiply() && n >= 16) {
        AddProductWide(out, a, n, u);
        return;
    }
    if (HasCarrylessMultiply()) {
        AddProductClmul(out, a, n, u);
        return;
    }
#endif
    AddProductPortable(out, a, n, u);
}

namespace {

// (a, b) = (ua a + va b, ub a + vb b) over n words, the top word of each zero to take the carry.
void TransformPortable(std::uint64_t* a, std::uint64_t* b, std::size_t n, std::uint64_t ua,
                       std::uint64_t va, std::uint64_t ub, std::uint64_t vb) {
    std::uint64_t carryA = 0;
    std::uint64_t carryB = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const CrcValue x = CarrylessMultiply(a[i], ua) ^ CarrylessMultiply(b[i], va);
        const CrcValue y = CarrylessMultiply(a[i], ub) ^ CarrylessMultiply(b[i], vb);
        a[i] = static_cast<std::uint64_t>(x) ^ carryA;
        b[i] = static_cast<std::uint64_t>(y) ^ carryB;
        carryA = static_cast<std::uint64_t>(x >> 64);
        carryB = static_cast<std::uint64_t>(y >> 64);
    }
}

#if defined(__x86_64__)
// As TransformPortable, with carries coming in from the words below.
__attribute__((target("pclmul,sse4.1"))) void
TransformClmul(std::uint64_t* a, std::uint64_t* b, std::size_t n, std::uint64_t ua,
               std::uint64_t va, std::uint64_t ub, std::uint64_t vb, std::uint64_t carryA = 0,
               std::uint64_t carryB = 0) {
    const __m128i u = _mm_set_epi64x(static_cast<long long>(va), static_cast<long long>(ua));
    const __m128i v = _mm_set_epi64x(static_cast<long long>(vb), static_cast<long long>(ub));
    for (std::size_t i = 0; i < n; ++i) {
        const __m128i ab =
            _mm_set_epi64x(static_cast<long long>(b[i]), static_cast<long long>(a[i]));
        const __m128i x =
            _mm_xor_si128(_mm_clmulepi64_si128(ab, u, 0x00), _mm_clmulepi64_si128(ab, u, 0x11));
        const __m128i y =
            _mm_xor_si128(_mm_clmulepi64_si128(ab, v, 0x00), _mm_clmulepi64_si128(ab, v, 0x11));
        a[i] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(x)) ^ carryA;
        b[i] = static_cast<std::uint64_t>(_mm_cvtsi128_si64(y)) ^ carryB;
        carryA = static_cast<std::uint64_t>(_mm_extract_epi64(x, 1));
        carryB = static_cast<std::uint64_t>(_mm_extract_epi64(y, 1));
    }
}
#endif

#if defined(__x86_64__)
// Eight words of x u + y v, with what the eight before carry in, as in AddProductWide.
__attribute__((target("avx512f,vpclmulqdq"))) inline __m512i
CombineEight(__m512i x, __m512i y, __m512i u, __m512i v, __m512i& odd) {
    const __m512i even = _mm512_xor_si512(_mm512_clmulepi64_epi128(x, u, 0x00),
                                          _mm512_clmulepi64_epi128(y, v, 0x00));
    const __m512i nextOdd = _mm512_xor_si512(_mm512_clmulepi64_epi128(x, u, 0x01),
                                             _mm512_clmulepi64_epi128(y, v, 0x01));
    return _mm512_xor_si512(even, OddMovedUp(nextOdd, odd));
}

__attribute__((target("avx512f,vpclmulqdq,pclmul,sse4.1"))) void
TransformWide(std::uint64_t* a, std::uint64_t* b, std::size_t n, std::uint64_t ua, std::uint64_t va,
              std::uint64_t ub, std::uint64_t vb) {
    const __m512i uA = _mm512_set1_epi64(static_cast<long long>(ua));
    const __m512i vA = _mm512_set1_epi64(static_cast<long long>(va));
    const __m512i uB = _mm512_set1_epi64(static_cast<long long>(ub));
    const __m512i vB = _mm512_set1_epi64(static_cast<long long>(vb));
    __m512i oddA = _mm512_setzero_si512();
    __m512i oddB = _mm512_setzero_si512();
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m512i x = _mm512_loadu_si512(a + i);
        const __m512i y = _mm512_loadu_si512(b + i);
        _mm512_storeu_si512(a + i, CombineEight(x, y, uA, vA, oddA));
        _mm512_storeu_si512(b + i, CombineEight(x, y, uB, vB, oddB));
    }
    TransformClmul(a + i, b + i, n - i, ua, va, ub, vb, TopWord(oddA), TopWord(oddB));
}
#endif

} // namespace

void TransformWords(std::uint64_t* a, std::uint64_t* b, std::size_t n, std::uint64_t ua,
                    std::uint64_t va, std::uint64_t ub, std::uint64_t vb) {
#if defined(__x86_64__)
    if (HasWideCarrylessMultiply() && n >= 16) {
        TransformWide(a, b, n, ua, va, ub, vb);
        return;
    }
    if (HasCarrylessMultiply()) {
        TransformClmul(a, b, n, ua, va, ub, vb);
        return;
    }
#endif
    TransformPortable(a, b, n, ua, va, ub, vb);
}

namespace {

#if defined(__x86_64__)
// out[0 .. na + nb) ^= a * b a column of the product at a time: each word of the product is the
// sum of its column's 128-bit products, kept in a register, so that the loop is one carry-less
// multiply and one sum per pair of words.
__attribute__((target("pclmul,sse4.1"))) void
AddSchoolbookClmul(const std::uint64_t* a, std::size_t na, const std::uint64_t* b, std::size_t nb,
                   std::uint64_t* out) {
    __m128i carry = _mm_setzero_si128();
    for (std::size_t k = 0; k + 1 < na + nb; ++k) {
        __m128i column = carry;
        const std::size_t first = k + 1 > nb ? k + 1 - nb : 0;
        const std::size_t last = std::min(k, na - 1);
        for (std::size_t i = first; i <= last; ++i) {
            const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + i));
            const __m128i y = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + k - i));
            column = _mm_xor_si128(column, _mm_clmulepi64_si128(x, y, 0));
        }
        out[k] ^= static_cast<std::uint64_t>(_mm_cvtsi128_si64(column));
        carry = _mm_srli_si128(column, 8);
    }
    out[na + nb - 1] ^= static_cast<std::uint64_t>(_mm_cvtsi128_si64(carry));
}

// The longest piece of a that AddBlocksWide takes at once.
constexpr std::size_t kBlockPieceWords = 64;

// out[0 .. na + nb) ^= a * b, na at most kBlockPieceWords, eight words of the product at a time:
// each block's sum stays in two registers over the pairs of words that meet in it, and is added
// to `out` once. (Rows of products added in turn would each load words the row before has just
// stored a word away, which the processor cannot forward.) a is read from a copy with zeros on
// either side, so that every window of eight is whole.
__attribute__((target("avx512f,vpclmulqdq"))) void
AddBlocksWide(const std::uint64_t* a, std::size_t na, const std::uint64_t* b, std::size_t nb,
              std::uint64_t* out) {
    alignas(64) std::uint64_t padded[kBlockPieceWords + 16];
    std::fill_n(padded, 8, 0);
    std::copy_n(a, na, padded + 8);
    std::fill_n(padded + 8 + na, 8, 0);
    const std::size_t total = na + nb;
    __m512i odd = _mm512_setzero_si512();
    for (std::size_t k = 0; k < total; k += 8) {
        // The words of b that meet a word of a in this block: t with k - t + 7 >= 0 and
        // k - t < na.
        const std::size_t first = k + 1 > na ? k + 1 - na : 0;
        const std::size_t last = std::min(nb - 1, k + 7);
        __m512i even = _mm512_setzero_si512();
        __m512i nextOdd = _mm512_setzero_si512();
        for (std::size_t t = first; t <= last; ++t) {
            const __m512i x = _mm512_loadu_si512(padded + 8 + k - t);
            const __m512i factor = _mm512_set1_epi64(static_cast<long long>(b[t]));
            even = _mm512_xor_si512(even, _mm512_clmulepi64_epi128(x, factor, 0x00));
            nextOdd = _mm512_xor_si512(nextOdd, _mm512_clmulepi64_epi128(x, factor, 0x01));
        }
        const __m512i sum = _mm512_xor_si512(even, OddMovedUp(nextOdd, odd));
        const auto keep = static_cast<__mmask8>(total - k >= 8 ? 0xFF : (1U << (total - k)) - 1);
        _mm512_mask_storeu_epi64(out + k, keep,
                                 _mm512_xor_si512(_mm512_maskz_loadu_epi64(keep, out + k), sum));
    }
}
#endif

void AddSchoolbook(const std::uint64_t* a, std::size_t na, const std::uint64_t* b, std::size_t nb,
                   std::uint64_t* out) {
#if defined(__x86_64__)
    // Blocks of eight words of the product, pieces of the longer operand at a time, where the
    // processor can; else a column at a time in a register.
    if (HasWideCarrylessMultiply() && std::max(na, nb) >= 8) {
        if (na < nb) {
            std::swap(a, b);
            std::swap(na, nb);
        }
        for (std::size_t at = 0; at < na; at += kBlockPieceWords)
            AddBlocksWide(a + at, std::min(kBlockPieceWords, na - at), b, nb, out + at);
        return;
    }
    if (HasCarrylessMultiply()) {
        AddSchoolbookClmul(a, na, b, nb, out);
        return;
    }
#endif
    for (std::size_t j = 0; j < nb; ++j)
        AddProduct(out + j, a, na, b[j]);
}

// Below this many words Karatsuba's extra additions cost more than the products it saves: more
// where the products go eight words at a time. The figures: bench/README.md, "Checksum search
// (`kelvo crc find`)", commit 8ed9053, and "Half-gcd".
std::size_t KaratsubaWords() {
    return HasWideCarrylessMultiply() ? 64 : 24;
}
// A polynomial of this many words or more, with at most one nonzero word in kSparseWordsPer, is
// multiplied a word at a time.
constexpr std::size_t kSparseFromWords = 24;
// A polynomial with at most one nonzero word in this many is multiplied a word at a time. The
// search's figures with it: bench/README.md, "Checksum search (`kelvo crc find`)", commit ba4c9bf.
constexpr std::size_t kSparseWordsPer = 32;

#if defined(__x86_64__)
__attribute__((target("avx512f"))) void XorIntoWide(std::uint64_t* out, const std::uint64_t* in,
                                                    std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        _mm512_storeu_si512(
            out + i, _mm512_xor_si512(_mm512_loadu_si512(out + i), _mm512_loadu_si512(in + i)));
    }
    const auto rest = static_cast<__mmask8>((1U << (n - i)) - 1);
    _mm512_mask_storeu_epi64(out + i, rest,
                             _mm512_xor_si512(_mm512_maskz_loadu_epi64(rest, out + i),
                                              _mm512_maskz_loadu_epi64(rest, in + i)));
}
#endif

// out[0..n) ^= in[0..n), eight words at a time where the processor can.
void XorInto(std::uint64_t* out, const std::uint64_t* in, std::size_t n) {
#if defined(__x86_64__)
    if (HasWideCarrylessMultiply()) {
        XorIntoWide(out, in, n);
        return;
    }
#endif
    for (std::size_t i = 0; i < n; ++i)
        out[i] ^= in[i];
}

// Karatsuba's sums, with out, low, high and middle as quarters of `half` words (q0 .. q3, l0 l1,
// h0 h1, m0 m1), the products low and high zero beyond their words:
// out += low (1 + X) + high (X + X^2) + middle X, X the second quarter, comes to
// q0 += l0, q1 += l0 + m0 + t, q2 += m1 + h1 + t, q3 += h1 with t = l1 + h0: one pass over
// quarters that do not overlap, each word of out below `total` alone touched.
struct KaratsubaSums {
    std::uint64_t* out;
    std::size_t total;
    const std::uint64_t* low;
    const std::uint64_t* high;
    const std::uint64_t* middle;
    std::size_t half;
    // Words of quarter k from i on that lie below `total`.
    [[nodiscard]] std::size_t Room(std::size_t k, std::size_t i) const {
        const std::size_t at = k * half + i;
        return at < total ? total - at : 0;
    }
};

void AddKaratsubaSumsPortable(const KaratsubaSums& s) {
    const std::size_t h = s.half;
    for (std::size_t i = 0; i < h; ++i) {
        const std::uint64_t t = s.low[h + i] ^ s.high[i];
        const std::uint64_t sums[4] = {s.low[i], s.low[i] ^ s.middle[i] ^ t,
                                       s.middle[h + i] ^ s.high[h + i] ^ t, s.high[h + i]};
        for (std::size_t k = 0; k < 4; ++k) {
            if (s.Room(k, i) > 0)
                s.out[k * h + i] ^= sums[k];
        }
    }
}

#if defined(__x86_64__)
// The first `words` of eight, at most.
inline __mmask8 FirstOfEight(std::size_t words) {
    return static_cast<__mmask8>(words >= 8 ? 0xFF : (1U << words) - 1);
}

__attribute__((target("avx512f"))) void AddKaratsubaSumsWide(const KaratsubaSums& s) {
    const std::size_t h = s.half;
    for (std::size_t i = 0; i < h; i += 8) {
        const __mmask8 m = FirstOfEight(h - i);
        const __m512i l0 = _mm512_maskz_loadu_epi64(m, s.low + i);
        const __m512i h1 = _mm512_maskz_loadu_epi64(m, s.high + h + i);
        const __m512i t = _mm512_xor_si512(_mm512_maskz_loadu_epi64(m, s.low + h + i),
                                           _mm512_maskz_loadu_epi64(m, s.high + i));
        const __m512i m0 = _mm512_maskz_loadu_epi64(m, s.middle + i);
        const __m512i m1 = _mm512_maskz_loadu_epi64(m, s.middle + h + i);
        const __m512i sums[4] = {l0, _mm512_xor_si512(_mm512_xor_si512(l0, m0), t),
                                 _mm512_xor_si512(_mm512_xor_si512(m1, h1), t), h1};
        for (std::size_t k = 0; k < 4; ++k) {
            const __mmask8 keep = m & FirstOfEight(s.Room(k, i));
            std::uint64_t* at = s.out + k * h + i;
            _mm512_mask_storeu_epi64(at, keep,
                                     _mm512_xor_si512(_mm512_maskz_loadu_epi64(keep, at), sums[k]));
        }
    }
}
#endif

void AddKaratsubaSums(const KaratsubaSums& sums) {
#if defined(__x86_64__)
    if (HasWideCarrylessMultiply()) {
        AddKaratsubaSumsWide(sums);
        return;
    }
#endif
    AddKaratsubaSumsPortable(sums);
}

// From this many words a product is split in three (Toom and Cook) rather than in two: five
// products of a third for three of a half, paid for with a few passes over the words.
constexpr std::size_t kToomWords = 1024;

// words[0..n) = (words[0..n) + words[0..n) x^bits) for 0 < bits < 64, the top word taking what
// moves out of the last.
void AddShiftedUp(std::uint64_t* out, const std::uint64_t* words, std::size_t n, int bits) {
    std::uint64_t below = 0;
    for (std::size_t i = 0; i < n; ++i) {
        out[i] ^= (words[i] << bits) | below;
        below = words[i] >> (64 - bits);
    }
    out[n] ^= below;
}

// Divided by x, the lowest bit zero.
void ShiftDownOne(std::uint64_t* words, std::size_t n) {
    for (std::size_t i = 0; i + 1 < n; ++i)
        words[i] = (words[i] >> 1) | (words[i + 1] << 63);
    words[n - 1] >>= 1;
}

// Divided by x + 1, a multiple of it: q_i = r_i + q_(i-1), each word's prefix sums with the bit
// below it carried in.
void DivideByXPlusOne(std::uint64_t* words, std::size_t n) {
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t w = words[i];
        for (int shift = 1; shift < 64; shift *= 2)
            w ^= w << shift;
        w ^= carry;
        words[i] = w;
        carry = 0 - (w >> 63);
    }
}

void AddToomProduct(const std::uint64_t* a, std::size_t na, const std::uint64_t* b, std::size_t nb,
                    std::uint64_t* out, std::uint64_t* scratch);

} // namespace

// out[0 .. na + nb) ^= a * b, with `scratch` room for 10 na + 1024 words of intermediate
// products (the products of long polynomials would otherwise spend much of their time
// allocating).
void AddProductOf(const std::uint64_t* a, std::size_t na, const std::uint64_t* b, std::size_t nb,
                  std::uint64_t* out, std::uint64_t* scratch) {
    if (na < nb) {
        std::swap(a, b);
        std::swap(na, nb);
    }
    if (nb == 0)
        return;
    if (nb < KaratsubaWords()) {
        AddSchoolbook(a, na, b, nb, out);
        return;
    }
    if (na >= 2 * nb) {
        // Unbalanced: pieces of a as long as b.
        for (std::size_t at = 0; at < na; at += nb)
            AddProductOf(a + at, std::min(nb, na - at), b, nb, out + at, scratch);
        return;
    }
    if (nb >= kToomWords && nb > 2 * ((na + 2) / 3)) {
        AddToomProduct(a, na, b, nb, out, scratch);
        return;
    }
    // a = a0 + a1 X, b = b0 + b1 X with X = x^(64 half):
    // a b = a0 b0 (1 + X) + a1 b1 (X + X^2) + (a0 + a1)(b0 + b1) X.
    const std::size_t half = (na + 1) / 2;
    const std::size_t na1 = na - half;
    const std::size_t nb1 = nb > half ? nb - half : 0;
    const std::size_t nb0 = std::min(nb, half);
    std::uint64_t* low = scratch;
    std::uint64_t* high = low + 2 * half;
    std::uint64_t* middle = high + 2 * half;
    std::uint64_t* sumA = middle + 2 * half;
    std::uint64_t* sumB = sumA + half;
    std::uint64_t* deeper = sumB + half;
    std::fill(low, sumA, 0);
    AddProductOf(a, half, b, nb0, low, deeper);
    AddProductOf(a + half, na1, b + half, nb1, high, deeper);
    std::copy(a, a + half, sumA);
    for (std::size_t i = 0; i < na1; ++i)
        sumA[i] ^= a[half + i];
    std::copy(b, b + nb0, sumB);
    for (std::size_t i = 0; i < nb1; ++i)
        sumB[i] ^= b[half + i];
    AddProductOf(sumA, half, sumB, nb0, middle, deeper);
    AddKaratsubaSums({out, na + nb, low, high, middle, half});
}

namespace {

// a = a0 + a1 Y + a2 Y^2 and b likewise, Y = x^(64 k), b's top third not empty. The product
// c0 + c1 Y + ... + c4 Y^4 from its values at Y = 0, 1, x, x + 1 and infinity:
//   W = c(1) + c0 + c4 = c1 + c2 + c3,
//   Q = c(x) + c0 + c4 x^4 = x (c1 + c2 x + c3 x^2),
//   c(x + 1) + c(x) + c(1) + c0 = x (x + 1) c3,
//   (Q / x + W) / (x + 1) = c2 + c3 (x + 1), c1 = W + c2 + c3.
void AddToomProduct(const std::uint64_t* a, std::size_t na, const std::uint64_t* b, std::size_t nb,
                    std::uint64_t* out, std::uint64_t* scratch) {
    const std::size_t k = (na + 2) / 3;
    const std::size_t na2 = na - 2 * k;
    const std::size_t nb2 = nb - 2 * k;
    // The values' factors (k + 1 words, for the shifts by x and x^2) and products (2 k + 2).
    const std::size_t longer = 2 * k + 2;
    std::uint64_t* sumA = scratch;
    std::uint64_t* sumB = sumA + k;
    std::uint64_t* atXA = sumB + k;
    std::uint64_t* atXB = atXA + k + 1;
    std::uint64_t* atX1A = atXB + k + 1;
    std::uint64_t* atX1B = atX1A + k + 1;
    std::uint64_t* c0 = atX1B + k + 1;
    std::uint64_t* c4 = c0 + longer;
    std::uint64_t* at1 = c4 + longer;
    std::uint64_t* atX = at1 + longer;
    std::uint64_t* atX1 = atX + longer;
    std::uint64_t* deeper = atX1 + longer;
    std::fill(atXA, deeper, 0);
    const auto values = [k](const std::uint64_t* p, std::size_t top, std::uint64_t* sum,
                            std::uint64_t* atX, std::uint64_t* atX1) {
        // p(1), p(x) = p0 + p1 x + p2 x^2, p(x + 1) = p(x) + p0 + p(1).
        std::copy(p, p + k, sum);
        XorInto(sum, p + k, k);
        XorInto(sum, p + 2 * k, top);
        std::copy(p, p + k, atX);
        AddShiftedUp(atX, p + k, k, 1);
        AddShiftedUp(atX, p + 2 * k, top, 2);
        std::copy(atX, atX + k + 1, atX1);
        XorInto(atX1, p, k);
        XorInto(atX1, sum, k);
    };
    values(a, na2, sumA, atXA, atX1A);
    values(b, nb2, sumB, atXB, atX1B);
    AddProductOf(a, k, b, k, c0, deeper);
    AddProductOf(a + 2 * k, na2, b + 2 * k, nb2, c4, deeper);
    AddProductOf(sumA, k, sumB, k, at1, deeper);
    AddProductOf(atXA, k + 1, atXB, k + 1, atX, deeper);
    AddProductOf(atX1A, k + 1, atX1B, k + 1, atX1, deeper);
    // c3, in atX1.
    XorInto(atX1, atX, longer);
    XorInto(atX1, at1, longer);
    XorInto(atX1, c0, longer);
    ShiftDownOne(atX1, longer);
    DivideByXPlusOne(atX1, longer);
    const std::uint64_t* c3 = atX1;
    // W, in at1; Q / x + W, then c2, in atX.
    XorInto(at1, c0, longer);
    XorInto(at1, c4, longer);
    XorInto(atX, c0, longer);
    AddShiftedUp(atX, c4, longer - 1, 4);
    ShiftDownOne(atX, longer);
    XorInto(atX, at1, longer);
    DivideByXPlusOne(atX, longer);
    XorInto(atX, c3, longer);
    AddShiftedUp(atX, c3, longer - 1, 1);
    const std::uint64_t* c2 = atX;
    // c1, in at1.
    XorInto(at1, c2, longer);
    XorInto(at1, c3, longer);
    const std::uint64_t* parts[5] = {c0, at1, c2, c3, c4};
    const std::size_t total = na + nb;
    for (std::size_t j = 0; j < 5; ++j) {
        if (j * k < total)
            XorInto(out + j * k, parts[j], std::min(2 * k, total - j * k));
    }
}

} // namespace

bool AddSparseProduct(std::span<const std::uint64_t> words, std::span<const std::uint64_t> dense,
                      std::uint64_t* out) {
    const auto nonzero = static_cast<std::size_t>(
        std::count_if(words.begin(), words.end(), [](std::uint64_t w) { return w != 0; }));
    if (words.size() >= kSparseFromWords && nonzero * kSparseWordsPer <= words.size()) {
        for (std::size_t k = 0; k < words.size(); ++k) {
            if (words[k] != 0)
                AddProduct(out + k, dense.data(), dense.size(), words[k]);
        }
        return true;
    }
    return false;
}

} // namespace kelvo::word_products
