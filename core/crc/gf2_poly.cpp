/*
 * Arithmetic on GF(2) polynomials held as little-endian 64-bit words, kept trimmed so that the
 * zero polynomial has no words at all. Multiplication is carry-less and works word by word, and
 * long division gives both quotient and remainder. These underlie Gcd, the derivative, squaring
 * and square roots. DivisorsOfDegree chains helpers into a factorisation: square-free parts, then
 * a distinct-degree split, then an equal-degree split, then enumeration of products of exactly the
 * wanted degree.
 */
#include "core/crc/gf2_poly.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace kelvo {
namespace {

using Words = std::vector<std::uint64_t>;

// Carry-less product of two words as (low, high).
std::pair<std::uint64_t, std::uint64_t> CarrylessMultiply(std::uint64_t a, std::uint64_t b) {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    // For each set bit of b, a shifted by that bit is XORed in, and the bits pushed past 64 go to
    // the high word; a = b = 0b11 gives low 0b101, which is x^2 + 1.
    while (b != 0) {
        const int bit = std::countr_zero(b);
        b &= b - 1;
        low ^= a << bit;
        // A shift by 64 is undefined in C++, and bit 0 spills nothing, so it is skipped.
        if (bit != 0)
            high ^= a >> (64 - bit);
    }
    return {low, high};
}

// Reads the top set bit directly, so it also works on untrimmed words, as Divide's remainder is
// between steps.
int DegreeOf(const Words& words) {
    for (std::size_t k = words.size(); k-- > 0;) {
        if (words[k] != 0)
            return static_cast<int>(64 * k) + 63 - std::countl_zero(words[k]);
    }
    return -1;
}

// target ^= source * x^shift, growing target as needed.
void XorShifted(Words& target, const Words& source, int shift) {
    const std::size_t wordShift = static_cast<std::size_t>(shift) / 64;
    const int bitShift = shift % 64;
    // Allows one extra word when the shift is not word-aligned, because the top word spills into
    // the next; the result is not trimmed here.
    const std::size_t needed = source.size() + wordShift + (bitShift != 0 ? 1 : 0);
    if (target.size() < needed)
        target.resize(needed, 0);
    for (std::size_t k = 0; k < source.size(); ++k) {
        target[k + wordShift] ^= source[k] << bitShift;
        if (bitShift != 0)
            target[k + wordShift + 1] ^= source[k] >> (64 - bitShift);
    }
}

// Moves bit i to bit 2i through halving masks; 0b11 becomes 0b101, which is what squaring needs.
std::uint64_t SpreadBits(std::uint32_t half) {
    std::uint64_t x = half;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFULL;
    x = (x | (x << 8)) & 0x00FF00FF00FF00FFULL;
    x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0FULL;
    x = (x | (x << 2)) & 0x3333333333333333ULL;
    x = (x | (x << 1)) & 0x5555555555555555ULL;
    return x;
}

// The inverse of SpreadBits: bit 2i goes to bit i and odd bits are dropped.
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
    // c = gcd(f, f') and w = f / c; round i peels off the factors that appear exactly i times, and
    // whatever c keeps afterwards has only even powers and is handled as a square.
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
    // A product of degree at most d can hold only one factor of degree d, so it is already
    // irreducible.
    if (g.Degree() <= d) {
        factors.push_back({g, multiplicity});
        return;
    }
    // Trace of a: a + a^2 + ... + a^(2^(d-1)) mod g lies in GF(2) modulo each factor, so its gcd
    // with g takes about half of the factors. The trial polynomials come from a fixed sequence.
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    // Retries with new trial polynomials until one gives a proper split; each coefficient of a is
    // the top bit of the next generator state, so runs repeat exactly.
    for (;;) {
        Gf2Poly a;
        for (int power = 0; power < g.Degree(); ++power) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            if ((state >> 63) != 0)
                a ^= Gf2Poly::Monomial(power);
        }
        Gf2Poly trace = a;
        Gf2Poly term = a;
        // Builds the trace a + a^2 + ... + a^(2^(d-1)) by repeated squaring modulo g.
        for (int i = 1; i < d; ++i) {
            term = term.Squared() % g;
            trace ^= term;
        }
        const Gf2Poly part = Gcd(g, trace);
        // A gcd of 1 or of g itself splits nothing, so the loop tries another a.
        if (part.Degree() > 0 && part.Degree() < g.Degree()) {
            SplitEqualDegree(part, d, multiplicity, factors);
            SplitEqualDegree(g / part, d, multiplicity, factors);
            return;
        }
    }
}

// Chooses an exponent from 0 to the multiplicity for each factor in turn within the remaining
// degree, and records the product once the degree is used up exactly; after the limit is reached
// it only sets `more` and stops descending.
void CollectDivisors(const std::vector<Factor>& factors, std::size_t index, int remaining,
                     const Gf2Poly& product, std::vector<Gf2Poly>& divisors, std::size_t limit,
                     bool& more) {
    if (remaining == 0) {
        if (divisors.size() < limit)
            divisors.push_back(product);
        else
            more = true;
        return;
    }
    if (index == factors.size() || more)
        return;
    const Factor& factor = factors[index];
    Gf2Poly power = product;
    // Stops raising a factor once its power alone would exceed the remaining degree.
    for (int e = 0; e <= factor.multiplicity && e * factor.poly.Degree() <= remaining; ++e) {
        CollectDivisors(factors, index + 1, remaining - e * factor.poly.Degree(), power, divisors,
                        limit, more);
        power = power * factor.poly;
    }
}

} // namespace

Gf2Poly Gf2Poly::FromValue(std::uint64_t value) {
    Gf2Poly p;
    p.words_.push_back(value);
    // Trimming makes FromValue(0) the empty, zero polynomial.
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
    // Walks from the last byte, so the last byte holds the lowest powers; {0x12, 0x34} gives the
    // value 0x1234.
    p.words_.assign((bytes.size() + 7) / 8, 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::uint8_t byte = bytes[bytes.size() - 1 - i];
        if (lsbFirst)
            byte = static_cast<std::uint8_t>(((byte * 0x0202020202ULL) & 0x010884422010ULL) % 1023);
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
    // A negative power or one beyond the stored words reads as zero; the power >= 0 test comes
    // before the word index is used.
    return power >= 0 && word < words_.size() && ((words_[word] >> (power % 64)) & 1) != 0;
}

// Keeps the invariant that the top word is non-zero, which IsZero, Low64 and the defaulted == rely
// on.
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

// Each word's low half spreads into one word and its high half into the next; (x + 1) squared
// becomes x^2 + 1.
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

// Word k's even bits fill half of root word k/2, the low half for even k and the high half for odd
// k.
Gf2Poly Gf2Poly::SquareRoot() const {
    Gf2Poly root;
    root.words_.assign((words_.size() + 1) / 2, 0);
    for (std::size_t k = 0; k < words_.size(); ++k)
        root.words_[k / 2] |= std::uint64_t{GatherEvenBits(words_[k])} << (32 * (k % 2));
    root.Trim();
    return root;
}

// Skips whole zero words, then shifts by the remaining trailing zeros; x^3 + x^2 becomes x + 1.
Gf2Poly Gf2Poly::WithoutFactorsOfX() const {
    if (IsZero())
        return {};
    std::size_t word = 0;
    while (words_[word] == 0)
        ++word;
    const int bits = std::countr_zero(words_[word]);
    Gf2Poly shifted;
    shifted.words_.assign(words_.size() - word, 0);
    for (std::size_t k = word; k < words_.size(); ++k) {
        shifted.words_[k - word] |= words_[k] >> bits;
        if (bits != 0 && k > word)
            shifted.words_[k - word - 1] |= words_[k] << (64 - bits);
    }
    shifted.Trim();
    return shifted;
}

// Schoolbook multiplication over words: each pair's 128-bit carry-less product is XORed in at word
// offset i + j.
Gf2Poly operator*(const Gf2Poly& a, const Gf2Poly& b) {
    Gf2Poly product;
    if (a.IsZero() || b.IsZero())
        return product;
    product.words_.assign(a.words_.size() + b.words_.size(), 0);
    for (std::size_t i = 0; i < a.words_.size(); ++i) {
        for (std::size_t j = 0; j < b.words_.size(); ++j) {
            const auto [low, high] = CarrylessMultiply(a.words_[i], b.words_[j]);
            product.words_[i + j] ^= low;
            product.words_[i + j + 1] ^= high;
        }
    }
    product.Trim();
    return product;
}

// Long division: each step cancels the leading term of the rest with the divisor shifted up by the
// degree gap and sets that bit of the quotient; x^3 + 1 divided by x + 1 gives x^2 + x + 1 with
// remainder 0.
void Gf2Poly::Divide(const Gf2Poly& dividend, const Gf2Poly& divisor, Gf2Poly& quotient,
                     Gf2Poly& remainder) {
    const int divisorDegree = divisor.Degree();
    Words rest = dividend.words_;
    Words quotientWords;
    for (int degree = DegreeOf(rest); degree >= divisorDegree; degree = DegreeOf(rest)) {
        const int shift = degree - divisorDegree;
        XorShifted(rest, divisor.words_, shift);
        if (quotientWords.size() <= static_cast<std::size_t>(shift) / 64)
            quotientWords.resize(static_cast<std::size_t>(shift) / 64 + 1, 0);
        quotientWords[static_cast<std::size_t>(shift) / 64] |= std::uint64_t{1} << (shift % 64);
    }
    quotient.words_ = std::move(quotientWords);
    quotient.Trim();
    remainder.words_ = std::move(rest);
    remainder.Trim();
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

// Euclid's algorithm; over GF(2) every non-zero result already has leading coefficient 1, and
// Gcd(0, 0) is zero.
Gf2Poly Gcd(Gf2Poly a, Gf2Poly b) {
    while (!b.IsZero()) {
        Gf2Poly r = a % b;
        a = std::move(b);
        b = std::move(r);
    }
    return a;
}

Gf2Poly Derivative(const Gf2Poly& a) {
    // d/dx x^n = n x^(n-1): only odd powers survive, each moving down by one.
    Gf2Poly derivative;
    // Even powers vanish because their factor n is 0 in GF(2).
    for (int power = 1; power <= a.Degree(); power += 2) {
        if (a.Coefficient(power))
            derivative ^= Gf2Poly::Monomial(power - 1);
    }
    return derivative;
}

std::vector<Gf2Poly> DivisorsOfDegree(const Gf2Poly& p, int degree, std::size_t limit, bool* more) {
    std::vector<Gf2Poly> divisors;
    bool truncated = false;
    if (more != nullptr)
        *more = false;
    // Asking for degree 0 or below, or for more than p's degree, gives no divisors and leaves
    // *more false.
    if (p.Degree() < degree || degree < 1)
        return divisors;
    std::vector<Factor> parts;
    SquareFreeParts(p, 1, parts);
    std::vector<Factor> factors;
    for (const auto& [part, multiplicity] : parts) {
        // Distinct-degree split: gcd(x^(2^d) - x, s) is the product of the factors of degree d.
        Gf2Poly rest = part;
        Gf2Poly h = kX;
        // h holds x^(2^d) mod rest, so gcd(rest, h + x) collects the factors of degree d that are
        // still in rest.
        for (int d = 1; d <= degree && rest.Degree() >= d; ++d) {
            // A factor of degree d or more can no longer fit twice, so rest is irreducible; it is
            // kept only if it is small enough to appear in a divisor.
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
                // Reduces h modulo the smaller rest so that later squarings stay modulo the same
                // polynomial.
                h = h % rest;
            }
        }
    }
    // Orders the factors by degree before enumeration, so the smallest factors are chosen first.
    std::sort(factors.begin(), factors.end(),
              [](const Factor& a, const Factor& b) { return a.poly.Degree() < b.poly.Degree(); });
    CollectDivisors(factors, 0, degree, kOne, divisors, limit, truncated);
    if (more != nullptr)
        *more = truncated;
    return divisors;
}

} // namespace kelvo
