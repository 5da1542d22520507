#include "core/gf2/gf2_poly.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <utility>

#include "core/crc/crc_arith.h"
#include "core/gf2/euclid_steps.h"
#include "core/gf2/half_gcd.h"
#include "core/gf2/long_products.h"
#include "core/gf2/word_products.h"

namespace kelvo {
namespace {

using Words = std::vector<std::uint64_t>;
using word_products::AddProductOf;
using word_products::AddSparseProduct;
using word_products::TransformWords;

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
    word_products::AddShiftedWords(target.data() + wordShift, source.data(), source.size(),
                                   bitShift);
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

const Gf2Poly kX = Gf2Poly::FromValue(2);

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

int Gf2Poly::DegreeOfUntrimmed() const {
    return DegreeOf(words_);
}

int DegreeOfSum(const Gf2Poly& a, const Gf2Poly& b) {
    const Words& x = a.words_;
    const Words& y = b.words_;
    std::size_t k = std::max(x.size(), y.size());
    // Pairs that agree above their low bits skip their equal top eight words at a time, a sum
    // the compiler forms in vectors.
    if (x.size() == y.size()) {
        for (; k >= 8; k -= 8) {
            std::uint64_t differ = 0;
            for (std::size_t i = k - 8; i < k; ++i)
                differ |= x[i] ^ y[i];
            if (differ != 0)
                break;
        }
    }
    while (k-- > 0) {
        const std::uint64_t sum = (k < x.size() ? x[k] : 0) ^ (k < y.size() ? y[k] : 0);
        if (sum != 0)
            return static_cast<int>(64 * k) + 63 - std::countl_zero(sum);
    }
    return -1;
}

std::uint64_t Gf2Poly::Hash() const {
    std::uint64_t hash = words_.size();
    for (const std::uint64_t word : words_)
        hash = std::rotl((hash ^ word) * 0x9E3779B97F4A7C15ULL, 29);
    return hash;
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
    word_products::AddWords(words_.data(), other.words_.data(), other.words_.size());
    Trim();
    return *this;
}

Gf2Poly& Gf2Poly::AddShifted(const Gf2Poly& p, int powers) {
    XorShifted(words_, p.words_, powers);
    Trim();
    return *this;
}

Gf2Poly Gf2Poly::ShiftedLeft(int powers) const {
    Gf2Poly shifted;
    return shifted.AddShifted(*this, powers);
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

Gf2Poly& Gf2Poly::AddProduct(const Gf2Poly& a, const Gf2Poly& b) {
    if (a.IsZero() || b.IsZero())
        return *this;
    words_.resize(std::max(words_.size(), a.words_.size() + b.words_.size()), 0);
    // A polynomial of a few words far apart (what tells two framings' multiples apart) multiplies
    // as that many products by one word, far fewer than Karatsuba takes for its whole length.
    for (const auto& [sparse, dense] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        if (AddSparseProduct(sparse->words_, dense->words_, words_.data())) {
            Trim();
            return *this;
        }
    }
    // Not cleared: each product clears what it adds into.
    const auto scratch = std::make_unique_for_overwrite<std::uint64_t[]>(
        10 * std::max(a.words_.size(), b.words_.size()) + 1024);
    AddProductOf(a.words_.data(), a.words_.size(), b.words_.data(), b.words_.size(), words_.data(),
                 scratch.get());
    Trim();
    return *this;
}

Gf2Poly operator*(const Gf2Poly& a, const Gf2Poly& b) {
    Gf2Poly product;
    return product.AddProduct(a, b);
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
        word_products::AddProduct(product, &rest[i], 1, low);
        const std::uint64_t q = rest[i] ^ product[1];
        const std::size_t at = i + 1 - nd;
        quotientWords[at] = q;
        // The product's top word is zero and rest[i] cancels.
        word_products::AddProduct(&rest[at], divisorWords.data(), nd, q);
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

Gf2Poly Gf2Poly::Truncated(int powers) const {
    if (static_cast<std::size_t>(powers) >= 64 * words_.size())
        return *this;
    const std::size_t words = (static_cast<std::size_t>(powers) + 63) / 64;
    Gf2Poly low;
    low.words_.assign(words_.begin(), words_.begin() + static_cast<std::ptrdiff_t>(words));
    if (powers % 64 != 0)
        low.words_.back() &= (std::uint64_t{1} << (powers % 64)) - 1;
    low.Trim();
    return low;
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

void DropUnsharedFactorsOfX(Gf2Poly& a, Gf2Poly& b) {
    if (a.Coefficient(0))
        b = b.WithoutFactorsOfX();
    else if (b.Coefficient(0))
        a = a.WithoutFactorsOfX();
}

Gf2Poly Gcd(Gf2Poly a, Gf2Poly b) {
    // Before the steps: a combination of frames shifted by their lengths carries many powers of x.
    DropUnsharedFactorsOfX(a, b);
    ShortenByHalfGcds(a, b);
    return GcdByTopWords(std::move(a), std::move(b));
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

} // namespace kelvo
