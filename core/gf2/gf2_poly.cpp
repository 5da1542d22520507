#include "core/gf2/gf2_poly.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/crc/crc_arith.h"
#include "core/gf2/euclid_steps.h"

namespace kelvo {
namespace {

using Words = std::vector<std::uint64_t>;

#if defined(__x86_64__)
// The processor's carry-less multiply is some forty times faster than the bit loop; with AVX-512
// it multiplies eight words at a time. Each is asked once.
bool HasClmul() {
    static const bool has = __builtin_cpu_supports("pclmul") != 0;
    return has;
}

bool HasWideClmul() {
    static const bool has =
        __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("vpclmulqdq") != 0;
    return has;
}
#endif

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

void AddProduct(std::uint64_t* out, const std::uint64_t* a, std::size_t n, std::uint64_t u) {
#if defined(__x86_64__)
    if (HasWideClmul() && n >= 16) {
        AddProductWide(out, a, n, u);
        return;
    }
    if (HasClmul()) {
        AddProductClmul(out, a, n, u);
        return;
    }
#endif
    AddProductPortable(out, a, n, u);
}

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

void TransformWords(std::uint64_t* a, std::uint64_t* b, std::size_t n, std::uint64_t ua,
                    std::uint64_t va, std::uint64_t ub, std::uint64_t vb) {
#if defined(__x86_64__)
    if (HasWideClmul() && n >= 16) {
        TransformWide(a, b, n, ua, va, ub, vb);
        return;
    }
    if (HasClmul()) {
        TransformClmul(a, b, n, ua, va, ub, vb);
        return;
    }
#endif
    TransformPortable(a, b, n, ua, va, ub, vb);
}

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
#endif

void AddSchoolbook(const std::uint64_t* a, std::size_t na, const std::uint64_t* b, std::size_t nb,
                   std::uint64_t* out) {
#if defined(__x86_64__)
    // A row of a long operand at a time, eight words a multiply, where the processor can; else a
    // column at a time in a register.
    if (HasWideClmul() && std::max(na, nb) >= 16) {
        if (na < nb) {
            std::swap(a, b);
            std::swap(na, nb);
        }
        for (std::size_t j = 0; j < nb; ++j)
            AddProductWide(out + j, a, na, b[j]);
        return;
    }
    if (HasClmul()) {
        AddSchoolbookClmul(a, na, b, nb, out);
        return;
    }
#endif
    for (std::size_t j = 0; j < nb; ++j)
        AddProduct(out + j, a, na, b[j]);
}

// Below this many words Karatsuba's extra additions cost more than the products it saves.
constexpr std::size_t kKaratsubaWords = 24;
// A polynomial with at most one nonzero word in this many is multiplied a word at a time.
constexpr std::size_t kSparseWordsPer = 32;

// out[0 .. na + nb) ^= a * b, with `scratch` room for 8 na + 512 words of intermediate products
// (the products of long polynomials would otherwise spend much of their time allocating).
void AddProductOf(const std::uint64_t* a, std::size_t na, const std::uint64_t* b, std::size_t nb,
                  std::uint64_t* out, std::uint64_t* scratch) {
    if (na < nb) {
        std::swap(a, b);
        std::swap(na, nb);
    }
    if (nb == 0)
        return;
    if (nb < kKaratsubaWords) {
        AddSchoolbook(a, na, b, nb, out);
        return;
    }
    if (na >= 2 * nb) {
        // Unbalanced: pieces of a as long as b.
        for (std::size_t at = 0; at < na; at += nb)
            AddProductOf(a + at, std::min(nb, na - at), b, nb, out + at, scratch);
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
    std::fill(low, deeper, 0);
    AddProductOf(a, half, b, nb0, low, deeper);
    AddProductOf(a + half, na1, b + half, nb1, high, deeper);
    std::copy(a, a + half, sumA);
    for (std::size_t i = 0; i < na1; ++i)
        sumA[i] ^= a[half + i];
    std::copy(b, b + nb0, sumB);
    for (std::size_t i = 0; i < nb1; ++i)
        sumB[i] ^= b[half + i];
    AddProductOf(sumA, half, sumB, nb0, middle, deeper);
    const std::size_t highSize = na1 + nb1;
    for (std::size_t i = 0; i < 2 * half; ++i) {
        out[i] ^= low[i];
        middle[i] ^= low[i];
    }
    for (std::size_t i = 0; i < highSize; ++i) {
        out[2 * half + i] ^= high[i];
        middle[i] ^= high[i];
    }
    for (std::size_t i = 0; i < 2 * half && half + i < na + nb; ++i)
        out[half + i] ^= middle[i];
}

int DegreeOf(const Words& words) {
    for (std::size_t k = words.size(); k-- > 0;) {
        if (words[k] != 0)
            return static_cast<int>(64 * k) + 63 - std::countl_zero(words[k]);
    }
    return -1;
}

// target ^= source * x^shift, growing target as needed.
void XorShifted(Words& target, std::span<const std::uint64_t> source, int shift) {
    const std::size_t wordShift = static_cast<std::size_t>(shift) / 64;
    const int bitShift = shift % 64;
    const std::size_t needed = source.size() + wordShift + (bitShift != 0 ? 1 : 0);
    if (target.size() < needed)
        target.resize(needed, 0);
    for (std::size_t k = 0; k < source.size(); ++k) {
        target[k + wordShift] ^= source[k] << bitShift;
        if (bitShift != 0)
            target[k + wordShift + 1] ^= source[k] >> (64 - bitShift);
    }
}

std::uint64_t SpreadBits(std::uint32_t half) {
    std::uint64_t x = half;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFULL;
    x = (x | (x << 8)) & 0x00FF00FF00FF00FFULL;
    x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0FULL;
    x = (x | (x << 2)) & 0x3333333333333333ULL;
    x = (x | (x << 1)) & 0x5555555555555555ULL;
    return x;
}

std::uint32_t GatherEvenBits(std::uint64_t x) {
    x &= 0x5555555555555555ULL;
    x = (x | (x >> 1)) & 0x3333333333333333ULL;
    x = (x | (x >> 2)) & 0x0F0F0F0F0F0F0F0FULL;
    x = (x | (x >> 4)) & 0x00FF00FF00FF00FFULL;
    x = (x | (x >> 8)) & 0x0000FFFF0000FFFFULL;
    x = (x | (x >> 16)) & 0x00000000FFFFFFFFULL;
    return static_cast<std::uint32_t>(x);
}

const Gf2Poly kOne = Gf2Poly::FromValue(1);
const Gf2Poly kX = Gf2Poly::FromValue(2);

struct Factor {
    Gf2Poly poly;
    int multiplicity;
};

// Square-free parts of a monic polynomial with the multiplicity each stands for.
void SquareFreeParts(const Gf2Poly& f, int multiplicity, std::vector<Factor>& parts) {
    if (f.Degree() <= 0)
        return;
    const Gf2Poly derivative = Derivative(f);
    if (derivative.IsZero()) {
        SquareFreeParts(f.SquareRoot(), 2 * multiplicity, parts);
        return;
    }
    Gf2Poly c = Gcd(f, derivative);
    Gf2Poly w = f / c;
    for (int i = 1; w.Degree() > 0; ++i) {
        const Gf2Poly y = Gcd(w, c);
        const Gf2Poly part = w / y;
        if (part.Degree() > 0)
            parts.push_back({part, i * multiplicity});
        w = y;
        c = c / y;
    }
    if (c.Degree() > 0)
        SquareFreeParts(c.SquareRoot(), 2 * multiplicity, parts);
}

// Splits a product of distinct irreducible factors, all of degree d, into those factors.
void SplitEqualDegree(const Gf2Poly& g, int d, int multiplicity, std::vector<Factor>& factors) {
    if (g.Degree() <= d) {
        factors.push_back({g, multiplicity});
        return;
    }
    // Trace of a: a + a^2 + ... + a^(2^(d-1)) mod g lies in GF(2) modulo each factor, so its gcd
    // with g takes about half of the factors. The trial polynomials come from a fixed sequence.
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (;;) {
        Gf2Poly a;
        for (int power = 0; power < g.Degree(); ++power) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            if ((state >> 63) != 0)
                a ^= Gf2Poly::Monomial(power);
        }
        Gf2Poly trace = a;
        Gf2Poly term = a;
        for (int i = 1; i < d; ++i) {
            term = term.Squared() % g;
            trace ^= term;
        }
        const Gf2Poly part = Gcd(g, trace);
        if (part.Degree() > 0 && part.Degree() < g.Degree()) {
            SplitEqualDegree(part, d, multiplicity, factors);
            SplitEqualDegree(g / part, d, multiplicity, factors);
            return;
        }
    }
}

// The products of powers of the factors, sorted by degree, of one degree, in a fixed order.
class DivisorCollector {
  public:
    DivisorCollector(const std::vector<Factor>& factors, int degree, std::size_t limit)
        : factors_(factors), degree_(degree), limit_(limit),
          reachable_((factors.size() + 1) * RowLength(), false) {
        // Which degrees the factors from each index on can make: a product is only begun where
        // it can be completed. Otherwise, with thousands of factors of one degree and a few of
        // lower ones, nearly every pair of the former would be tried and found short.
        reachable_[factors.size() * RowLength()] = true;
        for (std::size_t i = factors.size(); i-- > 0;) {
            const int d = factors[i].poly.Degree();
            for (int r = 0; r <= degree; ++r) {
                bool can = false;
                for (int e = 0; e <= factors[i].multiplicity && e * d <= r && !can; ++e)
                    can = Reachable(i + 1, r - e * d);
                reachable_[i * RowLength() + static_cast<std::size_t>(r)] = can;
            }
        }
    }

    // All of them, up to the limit.
    void CollectAll() {
        if (Reachable(0, degree_))
            Collect(0, degree_, kOne);
    }

    [[nodiscard]] std::vector<Gf2Poly> TakeDivisors() { return std::move(divisors_); }
    [[nodiscard]] bool More() const { return more_; }

  private:
    // Those of factors[index...] of degree `remaining`, times `product`: first those without
    // factors[index], then those with it once, twice, ... Those without a factor are taken by the
    // loop rather than a call, so that the calls nest only as deep as the factors in a product: a
    // multiple such as x^(2^20 - 1) + 1 has some 50,000 factors.
    void Collect(std::size_t index, int remaining, const Gf2Poly& product) {
        if (remaining == 0) {
            if (divisors_.size() < limit_)
                divisors_.push_back(product);
            else
                more_ = true;
            return;
        }
        // Skipping factors[index] first and so on down the list leaves the last factor to be
        // taken first; factors above `remaining` never are.
        const auto fits = std::upper_bound(
            factors_.begin() + static_cast<std::ptrdiff_t>(index), factors_.end(), remaining,
            [](int degree, const Factor& factor) { return degree < factor.poly.Degree(); });
        for (std::size_t i = static_cast<std::size_t>(fits - factors_.begin());
             i-- > index && !more_;) {
            const Factor& factor = factors_[i];
            Gf2Poly power = product;
            for (int e = 1;
                 e <= factor.multiplicity && e * factor.poly.Degree() <= remaining && !more_; ++e) {
                power = power * factor.poly;
                const int rest = remaining - e * factor.poly.Degree();
                if (Reachable(i + 1, rest))
                    Collect(i + 1, rest, power);
            }
        }
    }

    // The degrees 0 to degree_ of one index.
    [[nodiscard]] std::size_t RowLength() const { return static_cast<std::size_t>(degree_) + 1; }
    [[nodiscard]] bool Reachable(std::size_t index, int degree) const {
        return reachable_[index * RowLength() + static_cast<std::size_t>(degree)];
    }

    const std::vector<Factor>& factors_;
    int degree_;
    std::size_t limit_;
    std::vector<bool> reachable_;
    std::vector<Gf2Poly> divisors_;
    bool more_ = false;
};

} // namespace

Gf2Poly Gf2Poly::FromValue(std::uint64_t value) {
    Gf2Poly p;
    p.words_.push_back(value);
    p.Trim();
    return p;
}

Gf2Poly Gf2Poly::Monomial(int degree) {
    Gf2Poly p;
    p.words_.assign(static_cast<std::size_t>(degree) / 64 + 1, 0);
    p.words_.back() = std::uint64_t{1} << (degree % 64);
    return p;
}

Gf2Poly Gf2Poly::FromBytes(std::span<const std::uint8_t> bytes, bool lsbFirst) {
    Gf2Poly p;
    const std::size_t whole = bytes.size() / 8;
    p.words_.assign((bytes.size() + 7) / 8, 0);
    // Word k holds the eight bytes that end 8k bytes before the last, the last lowest: a
    // big-endian load; with each byte's bits reflected too, the whole word's bits reversed.
    for (std::size_t k = 0; k < whole; ++k) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes.data() + bytes.size() - 8 * (k + 1), 8);
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap64(word);
        p.words_[k] = lsbFirst ? ReflectBits(word, 64) : __builtin_bswap64(word);
    }
    for (std::size_t i = 8 * whole; i < bytes.size(); ++i) {
        std::uint8_t byte = bytes[bytes.size() - 1 - i];
        if (lsbFirst)
            byte = static_cast<std::uint8_t>(ReflectBits(std::uint64_t{byte}, 8));
        p.words_[i / 8] |= std::uint64_t{byte} << (8 * (i % 8));
    }
    p.Trim();
    return p;
}

int Gf2Poly::Degree() const {
    return DegreeOf(words_);
}

bool Gf2Poly::Coefficient(int power) const {
    const auto word = static_cast<std::size_t>(power) / 64;
    return power >= 0 && word < words_.size() && ((words_[word] >> (power % 64)) & 1) != 0;
}

void Gf2Poly::Trim() {
    while (!words_.empty() && words_.back() == 0)
        words_.pop_back();
}

Gf2Poly& Gf2Poly::operator^=(const Gf2Poly& other) {
    if (words_.size() < other.words_.size())
        words_.resize(other.words_.size(), 0);
    for (std::size_t k = 0; k < other.words_.size(); ++k)
        words_[k] ^= other.words_[k];
    Trim();
    return *this;
}

Gf2Poly Gf2Poly::ShiftedLeft(int powers) const {
    Gf2Poly shifted;
    XorShifted(shifted.words_, words_, powers);
    shifted.Trim();
    return shifted;
}

Gf2Poly Gf2Poly::ModuloFieldPolynomial(int d) const {
    if (d < 6)
        return *this % (Monomial(1 << d) ^ kX);
    // x^(2^d) = x there, so the part from x^(k 2^d) up moves down to x^k: a few passes over the
    // words instead of a division.
    const std::size_t chunk = std::size_t{1} << (d - 6);
    Gf2Poly rest = *this;
    while (rest.words_.size() > chunk) {
        const std::span<const std::uint64_t> words = rest.words_;
        Gf2Poly folded;
        folded.words_.assign(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(chunk));
        for (std::size_t k = 1; k * chunk < words.size(); ++k)
            XorShifted(folded.words_,
                       words.subspan(k * chunk, std::min(chunk, words.size() - k * chunk)),
                       static_cast<int>(k));
        folded.Trim();
        rest = std::move(folded);
    }
    return rest;
}

Gf2Poly Gf2Poly::Squared() const {
    // Over GF(2) the square of a sum is the sum of the squares: the bits spread apart.
    Gf2Poly square;
    square.words_.reserve(2 * words_.size());
    for (const std::uint64_t word : words_) {
        square.words_.push_back(SpreadBits(static_cast<std::uint32_t>(word)));
        square.words_.push_back(SpreadBits(static_cast<std::uint32_t>(word >> 32)));
    }
    square.Trim();
    return square;
}

Gf2Poly Gf2Poly::SquareRoot() const {
    Gf2Poly root;
    root.words_.assign((words_.size() + 1) / 2, 0);
    for (std::size_t k = 0; k < words_.size(); ++k)
        root.words_[k / 2] |= std::uint64_t{GatherEvenBits(words_[k])} << (32 * (k % 2));
    root.Trim();
    return root;
}

Gf2Poly Gf2Poly::WithoutFactorsOfX() const {
    if (IsZero())
        return {};
    std::size_t word = 0;
    while (words_[word] == 0)
        ++word;
    return ShiftedRight(static_cast<int>(64 * word) + std::countr_zero(words_[word]));
}

Gf2Poly operator*(const Gf2Poly& a, const Gf2Poly& b) {
    Gf2Poly product;
    if (a.IsZero() || b.IsZero())
        return product;
    product.words_.assign(a.words_.size() + b.words_.size(), 0);
    // A polynomial of a few words far apart (what tells two framings' multiples apart) multiplies
    // as that many products by one word, far fewer than Karatsuba takes for its whole length.
    for (const auto& [sparse, dense] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        const auto& words = sparse->words_;
        const auto nonzero = static_cast<std::size_t>(
            std::count_if(words.begin(), words.end(), [](std::uint64_t w) { return w != 0; }));
        if (words.size() >= kKaratsubaWords && nonzero * kSparseWordsPer <= words.size()) {
            for (std::size_t k = 0; k < words.size(); ++k) {
                if (words[k] != 0)
                    AddProduct(product.words_.data() + k, dense->words_.data(),
                               dense->words_.size(), words[k]);
            }
            product.Trim();
            return product;
        }
    }
    Words scratch(8 * std::max(a.words_.size(), b.words_.size()) + 512);
    AddProductOf(a.words_.data(), a.words_.size(), b.words_.data(), b.words_.size(),
                 product.words_.data(), scratch.data());
    product.Trim();
    return product;
}

void Gf2Poly::Divide(const Gf2Poly& dividend, const Gf2Poly& divisor, Gf2Poly& quotient,
                     Gf2Poly& remainder) {
    const int divisorDegree = divisor.Degree();
    if (dividend.Degree() < divisorDegree) {
        remainder = dividend;
        quotient = {};
        return;
    }
    // Both shifted so that the divisor's top term is bit 0 of its top word: then each word of
    // the quotient follows from the top two words of what is left, and one pass of word
    // products takes it off.
    const int align = (64 - divisorDegree % 64) % 64;
    Words rest;
    XorShifted(rest, dividend.words_, align);
    Words divisorWords;
    XorShifted(divisorWords, divisor.words_, align);
    while (divisorWords.back() == 0)
        divisorWords.pop_back();
    while (rest.back() == 0)
        rest.pop_back();
    // Room for the top word of each product, which cancels.
    rest.push_back(0);
    const std::size_t nd = divisorWords.size();
    // Word i of what is left cancels against q times the divisor's top two words x^64 + next
    // alone: q = rest[i] x^64 / (x^64 + next), by Barrett's method with the reciprocal
    // x^128 / (x^64 + next) = x^64 + low, computed once a bit at a time.
    const std::uint64_t next = nd >= 2 ? divisorWords[nd - 2] : 0;
    std::uint64_t low = 0;
    CrcValue window = static_cast<CrcValue>(next) << 64;
    const CrcValue top = (static_cast<CrcValue>(1) << 64) | next;
    for (int bit = 63; bit >= 0; --bit) {
        if (((window >> (64 + bit)) & 1) != 0) {
            low |= std::uint64_t{1} << bit;
            window ^= top << bit;
        }
    }
    Words quotientWords(rest.size() - nd + 1, 0);
    for (std::size_t i = rest.size(); i-- >= nd;) {
        if (rest[i] == 0)
            continue;
        std::uint64_t product[2] = {0, 0};
        AddProduct(product, &rest[i], 1, low);
        const std::uint64_t q = rest[i] ^ product[1];
        const std::size_t at = i + 1 - nd;
        quotientWords[at] = q;
        // The product's top word is zero and rest[i] cancels.
        AddProduct(&rest[at], divisorWords.data(), nd, q);
    }
    quotient.words_ = std::move(quotientWords);
    quotient.Trim();
    remainder.words_ = std::move(rest);
    remainder.Trim();
    if (align != 0)
        remainder = remainder.ShiftedRight(align);
}

Gf2Poly operator%(const Gf2Poly& a, const Gf2Poly& m) {
    Gf2Poly quotient;
    Gf2Poly remainder;
    Gf2Poly::Divide(a, m, quotient, remainder);
    return remainder;
}

Gf2Poly operator/(const Gf2Poly& a, const Gf2Poly& m) {
    Gf2Poly quotient;
    Gf2Poly remainder;
    Gf2Poly::Divide(a, m, quotient, remainder);
    return quotient;
}

Gf2Poly Gf2Poly::ShiftedRight(int powers) const {
    const std::size_t wordShift = static_cast<std::size_t>(powers) / 64;
    const int bitShift = powers % 64;
    Gf2Poly shifted;
    if (wordShift >= words_.size())
        return shifted;
    shifted.words_.assign(words_.size() - wordShift, 0);
    for (std::size_t k = wordShift; k < words_.size(); ++k) {
        shifted.words_[k - wordShift] |= words_[k] >> bitShift;
        if (bitShift != 0 && k > wordShift)
            shifted.words_[k - wordShift - 1] |= words_[k] << (64 - bitShift);
    }
    shifted.Trim();
    return shifted;
}

void Gf2Poly::Transform(Gf2Poly& a, Gf2Poly& b, std::uint64_t ua, std::uint64_t va,
                        std::uint64_t ub, std::uint64_t vb) {
    const std::size_t n = std::max(a.words_.size(), b.words_.size()) + 1;
    a.words_.resize(n, 0);
    b.words_.resize(n, 0);
    TransformWords(a.words_.data(), b.words_.data(), n, ua, va, ub, vb);
    a.Trim();
    b.Trim();
}

std::uint64_t Gf2Poly::Window(int lowest) const {
    const std::size_t word = static_cast<std::size_t>(lowest) / 64;
    const int bit = lowest % 64;
    const auto at = [&](std::size_t k) { return k < words_.size() ? words_[k] : 0; };
    return bit == 0 ? at(word) : (at(word) >> bit) | (at(word + 1) << (64 - bit));
}

void DropUnsharedFactorsOfX(Gf2Poly& a, Gf2Poly& b) {
    if (a.Coefficient(0))
        b = b.WithoutFactorsOfX();
    else if (b.Coefficient(0))
        a = a.WithoutFactorsOfX();
}

Gf2Poly Gcd(Gf2Poly a, Gf2Poly b) {
    // Before the steps: a combination of frames shifted by their lengths carries many powers of x.
    DropUnsharedFactorsOfX(a, b);
    if (a.Degree() < b.Degree())
        std::swap(a, b);
    while (!b.IsZero()) {
        const int da = a.Degree();
        if (da - b.Degree() >= 64) {
            a = a % b;
            std::swap(a, b);
            continue;
        }
        const EuclidSteps m = StepsFromTop(a, b);
        if (!m.any) {
            a = a % b;
            std::swap(a, b);
            continue;
        }
        Gf2Poly::Transform(a, b, m.ua, m.va, m.ub, m.vb);
        if (a.Degree() < b.Degree())
            std::swap(a, b);
    }
    return a;
}

Gf2Modulus::Gf2Modulus(Gf2Poly m)
    : modulus_(std::move(m)), reciprocal_(Gf2Poly::Monomial(2 * modulus_.Degree()) / modulus_),
      degree_(modulus_.Degree()) {}

Gf2Poly Gf2Modulus::Reduce(const Gf2Poly& a) const {
    if (a.Degree() < degree_)
        return a;
    // a = q m + r: q is the top of (a / x^n) (x^(2n) / m), exact for polynomials.
    const Gf2Poly quotient = (a.ShiftedRight(degree_) * reciprocal_).ShiftedRight(degree_);
    return a ^ quotient * modulus_;
}

Gf2Poly PowerOfX(std::uint64_t n, const Gf2Poly& m) {
    Gf2Poly power = Gf2Poly::FromValue(1) % m;
    for (int bit = 63 - std::countl_zero(n | 1); bit >= 0; --bit) {
        power = power.Squared() % m;
        if (((n >> bit) & 1) != 0)
            power = power.ShiftedLeft(1) % m;
    }
    return power;
}

Gf2Poly Derivative(const Gf2Poly& a) {
    // d/dx x^n = n x^(n-1): only odd powers survive, each moving down by one.
    Gf2Poly derivative = a.ShiftedRight(1);
    derivative.KeepEvenPowers();
    return derivative;
}

void Gf2Poly::KeepEvenPowers() {
    for (std::uint64_t& word : words_)
        word &= 0x5555555555555555ULL;
    Trim();
}

namespace {

// The product of p's distinct irreducible factors of degree at most `degree`. The factors of degree
// d divide x^(2^d) - x, and each d up to `degree` divides one in (degree/2, degree].
//
// On a long p and up to kFactoredAtAnyLength, each gcd(p, x^(2^d) - x) is taken alone, p first
// folded modulo x^(2^d) - x: linear in p's length, then a gcd no longer than 2^d bits.
Gf2Poly DistinctSmallFactors(const Gf2Poly& p, int degree) {
    if (degree <= kFactoredAtAnyLength &&
        (std::int64_t{1} << degree) <= 4 * std::int64_t{p.Degree()}) {
        Gf2Poly product = kOne;
        for (int d = degree / 2 + 1; d <= degree; ++d) {
            const Gf2Poly factors = Gcd(p.ModuloFieldPolynomial(d), Gf2Poly::Monomial(1 << d) ^ kX);
            // Their least common multiple: factors of degree dividing two such d are in both.
            product = product * (factors / Gcd(product, factors));
        }
        return product;
    }
    // Wider: one gcd with the product of those x^(2^d) - x modulo p, costing some tens of products
    // of p's length.
    const Gf2Modulus modulus(p);
    Gf2Poly power = kX;
    Gf2Poly product = kOne;
    for (int d = 1; d <= degree; ++d) {
        power = modulus.Reduce(power.Squared());
        if (2 * d <= degree)
            continue;
        if (d < 31 && (1 << d) < p.Degree()) {
            // Still x^(2^d) itself, below p: the product by x^(2^d) - x is two shifts.
            product = modulus.Reduce(product.ShiftedLeft(1 << d) ^ product.ShiftedLeft(1));
        } else {
            product = modulus.Multiply(product, power ^ kX);
        }
    }
    return Gcd(p, product);
}

// The part of p made of its irreducible factors of degree at most `degree`, each with its
// multiplicity up to `degree`: every divisor of p of that degree divides it. Higher powers could
// not be in such a divisor, and each would cost a division of p: x^(2^23) + 1, the difference of
// two frames of 1 MB that differ in their first and last bits, is (x + 1)^(2^23).
Gf2Poly SmoothPart(const Gf2Poly& p, int degree) {
    Gf2Poly factors = DistinctSmallFactors(p, degree);
    Gf2Poly smooth = kOne;
    Gf2Poly rest = p;
    for (int power = 1; power <= degree && factors.Degree() > 0; ++power) {
        smooth = smooth * factors;
        rest = rest / factors;
        factors = Gcd(rest, factors);
    }
    return smooth;
}

// Above this degree the factors are searched for in the smooth part alone.
constexpr int kSmoothPartFrom = 1024;

} // namespace

std::vector<Gf2Poly> DivisorsOfDegree(const Gf2Poly& p, int degree, std::size_t limit, bool* more) {
    if (more != nullptr)
        *more = false;
    if (p.Degree() < degree || degree < 1)
        return {};
    std::vector<Factor> parts;
    SquareFreeParts(p.Degree() > kSmoothPartFrom ? SmoothPart(p, degree) : p, 1, parts);
    std::vector<Factor> factors;
    for (const auto& [part, multiplicity] : parts) {
        // Distinct-degree split: gcd(x^(2^d) - x, s) is the product of the factors of degree d.
        Gf2Poly rest = part;
        Gf2Poly h = kX;
        for (int d = 1; d <= degree && rest.Degree() >= d; ++d) {
            if (rest.Degree() < 2 * d) {
                // What remains is irreducible.
                if (rest.Degree() <= degree)
                    factors.push_back({rest, multiplicity});
                rest = kOne;
                break;
            }
            h = h.Squared() % rest;
            const Gf2Poly g = Gcd(rest, h ^ kX);
            if (g.Degree() > 0) {
                SplitEqualDegree(g, d, multiplicity, factors);
                rest = rest / g;
                h = h % rest;
            }
        }
    }
    std::sort(factors.begin(), factors.end(),
              [](const Factor& a, const Factor& b) { return a.poly.Degree() < b.poly.Degree(); });
    DivisorCollector collector(factors, degree, limit);
    collector.CollectAll();
    if (more != nullptr)
        *more = collector.More();
    return collector.TakeDivisors();
}

} // namespace kelvo
