#include "core/gf2/long_products.h"

#include <algorithm>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/gf2/word_products.h"
#include "core/processor.h"

namespace kelvo::word_products {
namespace {

// Below this many words Karatsuba's extra additions cost more than the products it saves: more
// where the products go eight words at a time. The figures: bench/README.md, "Checksum search
// (`kelvo crc find`)", commit 8ed9053, and "Half-gcd".
std::size_t KaratsubaWords() {
    return HasWideCarrylessMultiply() ? 64 : 24;
}
// A polynomial of this many words or more, with at most one nonzero word in kSparseWordsPer, is
// multiplied a word at a time.
constexpr std::size_t kSparseFromWords = 24;
// A polynomial with at most one nonzero word in this many is multiplied a word at a time: rows as
// long as the other operand, which beat Karatsuba's pieces of its short length. The search's
// figures with it: bench/README.md, "Checksum search (`kelvo crc find`)", commit ba4c9bf (one in
// 32), and "Half-gcd" (one in 4: the shared steps' matrix times a pair's few differing words).
constexpr std::size_t kSparseWordsPer = 4;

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

// With kSet, out = rather than out +=: every word of out below `total` is written once.
template <bool kSet> void AddKaratsubaSumsPortable(const KaratsubaSums& s) {
    const std::size_t h = s.half;
    for (std::size_t i = 0; i < h; ++i) {
        const std::uint64_t t = s.low[h + i] ^ s.high[i];
        const std::uint64_t sums[4] = {s.low[i], s.low[i] ^ s.middle[i] ^ t,
                                       s.middle[h + i] ^ s.high[h + i] ^ t, s.high[h + i]};
        for (std::size_t k = 0; k < 4; ++k) {
            if (s.Room(k, i) == 0)
                continue;
            if constexpr (kSet)
                s.out[k * h + i] = sums[k];
            else
                s.out[k * h + i] ^= sums[k];
        }
    }
}

#if defined(__x86_64__)
// The first `words` of eight, at most.
inline __mmask8 FirstOfEight(std::size_t words) {
    return static_cast<__mmask8>(words >= 8 ? 0xFF : (1U << words) - 1);
}

template <bool kSet>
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
            if constexpr (kSet)
                _mm512_mask_storeu_epi64(at, keep, sums[k]);
            else
                _mm512_mask_storeu_epi64(
                    at, keep, _mm512_xor_si512(_mm512_maskz_loadu_epi64(keep, at), sums[k]));
        }
    }
}
#endif

template <bool kSet> void AddKaratsubaSums(const KaratsubaSums& sums) {
#if defined(__x86_64__)
    if (HasWideCarrylessMultiply()) {
        AddKaratsubaSumsWide<kSet>(sums);
        return;
    }
#endif
    AddKaratsubaSumsPortable<kSet>(sums);
}

// From this many words a product is split in three (Toom and Cook) rather than in two: five
// products of a third for three of a half, paid for with a few passes over the words.
constexpr std::size_t kToomWords = 768;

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

template <bool kSet>
void ProductOf(const std::uint64_t* a, std::size_t na, const std::uint64_t* b, std::size_t nb,
               std::uint64_t* out, std::uint64_t* scratch);

// A part of Karatsuba's or Toom and Cook's: product[0 .. words) = x * y, set in place, none of it
// cleared first but the words above the product.
void SetPart(const std::uint64_t* x, std::size_t nx, const std::uint64_t* y, std::size_t ny,
             std::uint64_t* product, std::size_t words, std::uint64_t* scratch) {
    ProductOf<true>(x, nx, y, ny, product, scratch);
    std::fill(product + nx + ny, product + words, 0);
}

// out[0 .. na + nb) ^= a * b (= a * b with kSet), with `scratch` room for 10 na + 1024 words of
// intermediate products (the products of long polynomials would otherwise spend much of their
// time allocating).
template <bool kSet>
void ProductOf(const std::uint64_t* a, std::size_t na, const std::uint64_t* b, std::size_t nb,
               std::uint64_t* out, std::uint64_t* scratch) {
    if (na < nb) {
        std::swap(a, b);
        std::swap(na, nb);
    }
    if (nb < KaratsubaWords()) {
        if constexpr (kSet) {
            if (nb == 0)
                std::fill(out, out + na, 0);
            else
                SetSchoolbook(a, na, b, nb, out);
        } else if (nb > 0) {
            AddSchoolbook(a, na, b, nb, out);
        }
        return;
    }
    const bool toom = nb >= kToomWords && nb > 2 * ((na + 2) / 3);
    if (na >= 2 * nb || toom) {
        // Pieces, or Toom's five parts, overlap in out: added to it.
        if constexpr (kSet)
            std::fill(out, out + na + nb, 0);
        if (toom) {
            AddToomProduct(a, na, b, nb, out, scratch);
            return;
        }
        // Unbalanced: pieces of a as long as b.
        for (std::size_t at = 0; at < na; at += nb)
            ProductOf<false>(a + at, std::min(nb, na - at), b, nb, out + at, scratch);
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
    SumWords(sumA, a, half, a + half, na1);
    SumWords(sumB, b, nb0, b + half, nb1);
    SetPart(a, half, b, nb0, low, 2 * half, deeper);
    SetPart(a + half, na1, b + half, nb1, high, 2 * half, deeper);
    SetPart(sumA, half, sumB, nb0, middle, 2 * half, deeper);
    AddKaratsubaSums<kSet>({out, na + nb, low, high, middle, half});
}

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
    // The values at x and x + 1 take a word more; the products are set in place below.
    std::fill(atXA, c0, 0);
    const auto values = [k](const std::uint64_t* p, std::size_t top, std::uint64_t* sum,
                            std::uint64_t* atX, std::uint64_t* atX1) {
        // p(1), p(x) = p0 + p1 x + p2 x^2, p(x + 1) = p(x) + p0 + p(1).
        SumWords(sum, p, k, p + k, k);
        AddWords(sum, p + 2 * k, top);
        std::copy(p, p + k, atX);
        AddShiftedWords(atX, p + k, k, 1);
        AddShiftedWords(atX, p + 2 * k, top, 2);
        SumWords(atX1, atX, k + 1, p, k);
        AddWords(atX1, sum, k);
    };
    values(a, na2, sumA, atXA, atX1A);
    values(b, nb2, sumB, atXB, atX1B);
    SetPart(a, k, b, k, c0, longer, deeper);
    SetPart(a + 2 * k, na2, b + 2 * k, nb2, c4, longer, deeper);
    SetPart(sumA, k, sumB, k, at1, longer, deeper);
    SetPart(atXA, k + 1, atXB, k + 1, atX, longer, deeper);
    SetPart(atX1A, k + 1, atX1B, k + 1, atX1, longer, deeper);
    // c3, in atX1.
    AddWords(atX1, atX, longer);
    AddWords(atX1, at1, longer);
    AddWords(atX1, c0, longer);
    ShiftDownOne(atX1, longer);
    DivideByXPlusOne(atX1, longer);
    const std::uint64_t* c3 = atX1;
    // W, in at1; Q / x + W, then c2, in atX.
    AddWords(at1, c0, longer);
    AddWords(at1, c4, longer);
    AddWords(atX, c0, longer);
    AddShiftedWords(atX, c4, longer - 1, 4);
    ShiftDownOne(atX, longer);
    AddWords(atX, at1, longer);
    DivideByXPlusOne(atX, longer);
    AddWords(atX, c3, longer);
    AddShiftedWords(atX, c3, longer - 1, 1);
    const std::uint64_t* c2 = atX;
    // c1, in at1.
    AddWords(at1, c2, longer);
    AddWords(at1, c3, longer);
    const std::uint64_t* parts[5] = {c0, at1, c2, c3, c4};
    const std::size_t total = na + nb;
    for (std::size_t j = 0; j < 5; ++j) {
        if (j * k < total)
            AddWords(out + j * k, parts[j], std::min(2 * k, total - j * k));
    }
}

} // namespace

void AddProductOf(const std::uint64_t* a, std::size_t na, const std::uint64_t* b, std::size_t nb,
                  std::uint64_t* out, std::uint64_t* scratch) {
    ProductOf<false>(a, na, b, nb, out, scratch);
}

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
