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
// The first `words` of eight, at most.
inline __mmask8 FirstOfEight(std::size_t words) {
    return static_cast<__mmask8>(words >= 8 ? 0xFF : (1U << words) - 1);
}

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

#if defined(__x86_64__)
__attribute__((target("avx512f"))) void AddWordsWide(std::uint64_t* out, const std::uint64_t* in,
                                                     std::size_t n) {
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        _mm512_storeu_si512(
            out + i, _mm512_xor_si512(_mm512_loadu_si512(out + i), _mm512_loadu_si512(in + i)));
    }
    const __mmask8 rest = FirstOfEight(n - i);
    _mm512_mask_storeu_epi64(out + i, rest,
                             _mm512_xor_si512(_mm512_maskz_loadu_epi64(rest, out + i),
                                              _mm512_maskz_loadu_epi64(rest, in + i)));
}

__attribute__((target("avx512f"))) void SumWordsWide(std::uint64_t* out, const std::uint64_t* x,
                                                     std::size_t nx, const std::uint64_t* y,
                                                     std::size_t ny) {
    std::size_t i = 0;
    for (; i + 8 <= ny; i += 8)
        _mm512_storeu_si512(out + i,
                            _mm512_xor_si512(_mm512_loadu_si512(x + i), _mm512_loadu_si512(y + i)));
    for (; i < nx; i += 8) {
        const __mmask8 inX = FirstOfEight(nx - i);
        const __mmask8 inY = FirstOfEight(ny > i ? ny - i : 0);
        _mm512_mask_storeu_epi64(out + i, inX,
                                 _mm512_xor_si512(_mm512_maskz_loadu_epi64(inX, x + i),
                                                  _mm512_maskz_loadu_epi64(inY, y + i)));
    }
}
#endif

} // namespace

void SumWords(std::uint64_t* out, const std::uint64_t* x, std::size_t nx, const std::uint64_t* y,
              std::size_t ny) {
#if defined(__x86_64__)
    if (HasWideCarrylessMultiply()) {
        SumWordsWide(out, x, nx, y, ny);
        return;
    }
#endif
    for (std::size_t i = 0; i < nx; ++i)
        out[i] = x[i] ^ (i < ny ? y[i] : 0);
}

void AddWords(std::uint64_t* out, const std::uint64_t* in, std::size_t n) {
#if defined(__x86_64__)
    if (HasWideCarrylessMultiply()) {
        AddWordsWide(out, in, n);
        return;
    }
#endif
    for (std::size_t i = 0; i < n; ++i)
        out[i] ^= in[i];
}

namespace {

void AddShiftedWordsPortable(std::uint64_t* out, const std::uint64_t* in, std::size_t n, int bits) {
    std::uint64_t below = 0;
    for (std::size_t k = 0; k < n; ++k) {
        out[k] ^= (in[k] << bits) | below;
        below = in[k] >> (64 - bits);
    }
    out[n] ^= below;
}

#if defined(__x86_64__)
// Eight words at a time, each from its own word and the one below, both loaded as they are.
__attribute__((target("avx512f"))) void
AddShiftedWordsWide(std::uint64_t* out, const std::uint64_t* in, std::size_t n, int bits) {
    const __m128i up = _mm_cvtsi32_si128(bits);
    const __m128i down = _mm_cvtsi32_si128(64 - bits);
    // The zero-masking forms: GCC 12 warns of an uninitialised value in the plain ones.
    out[0] ^= in[0] << bits;
    std::size_t k = 1;
    for (; k + 8 <= n; k += 8) {
        const __m512i shifted =
            _mm512_or_si512(_mm512_maskz_sll_epi64(0xFF, _mm512_loadu_si512(in + k), up),
                            _mm512_maskz_srl_epi64(0xFF, _mm512_loadu_si512(in + k - 1), down));
        _mm512_storeu_si512(out + k, _mm512_xor_si512(_mm512_loadu_si512(out + k), shifted));
    }
    for (; k < n; ++k)
        out[k] ^= (in[k] << bits) | (in[k - 1] >> (64 - bits));
    out[n] ^= in[n - 1] >> (64 - bits);
}
#endif

} // namespace

void AddShiftedWords(std::uint64_t* out, const std::uint64_t* in, std::size_t n, int bits) {
    if (n == 0)
        return;
    if (bits == 0) {
        AddWords(out, in, n);
        return;
    }
#if defined(__x86_64__)
    if (HasWideCarrylessMultiply()) {
        AddShiftedWordsWide(out, in, n, bits);
        return;
    }
#endif
    AddShiftedWordsPortable(out, in, n, bits);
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

// out[0 .. na + nb) ^= a * b (= a * b with kSet), na at most kBlockPieceWords, eight words of the
// product at a time: each block's sum stays in two registers over the pairs of words that meet
// in it, and is added to `out` once. (Rows of products added in turn would each load words the
// row before has just stored a word away, which the processor cannot forward.) a is read from a
// copy with zeros on either side, so that every window of eight is whole.
template <bool kSet>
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
        const __mmask8 keep = FirstOfEight(total - k);
        if constexpr (kSet)
            _mm512_mask_storeu_epi64(out + k, keep, sum);
        else
            _mm512_mask_storeu_epi64(
                out + k, keep, _mm512_xor_si512(_mm512_maskz_loadu_epi64(keep, out + k), sum));
    }
}
#endif

} // namespace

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
            AddBlocksWide<false>(a + at, std::min(kBlockPieceWords, na - at), b, nb, out + at);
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

void SetSchoolbook(const std::uint64_t* a, std::size_t na, const std::uint64_t* b, std::size_t nb,
                   std::uint64_t* out) {
    if (na < nb) {
        std::swap(a, b);
        std::swap(na, nb);
    }
#if defined(__x86_64__)
    // One piece sets every word of the product, none read first.
    if (HasWideCarrylessMultiply() && na >= 8 && na <= kBlockPieceWords && nb > 0) {
        AddBlocksWide<true>(a, na, b, nb, out);
        return;
    }
#endif
    std::fill(out, out + na + nb, 0);
    AddSchoolbook(a, na, b, nb, out);
}

} // namespace kelvo::word_products
