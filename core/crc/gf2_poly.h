#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kelvo {

// A polynomial over GF(2): bit i of word k is the coefficient of x^(64k + i). The CRC of a
// message is its remainder modulo the generator, so identifying a CRC is arithmetic on these.
class Gf2Poly {
  public:
    Gf2Poly() = default;
    static Gf2Poly FromValue(std::uint64_t value);
    static Gf2Poly Monomial(int degree);
    // The message bits as a polynomial, the first bit the highest power: each byte's most
    // significant bit first, or its least significant first when `lsbFirst`.
    static Gf2Poly FromBytes(std::span<const std::uint8_t> bytes, bool lsbFirst);

    // -1 for the zero polynomial.
    [[nodiscard]] int Degree() const;
    [[nodiscard]] bool IsZero() const { return words_.empty(); }
    [[nodiscard]] bool Coefficient(int power) const;
    // The coefficients of x^0 to x^63.
    [[nodiscard]] std::uint64_t Low64() const { return words_.empty() ? 0 : words_[0]; }

    Gf2Poly& operator^=(const Gf2Poly& other);
    [[nodiscard]] Gf2Poly ShiftedLeft(int powers) const;
    // Divided by the highest power of x that divides it.
    [[nodiscard]] Gf2Poly WithoutFactorsOfX() const;
    [[nodiscard]] friend Gf2Poly operator^(Gf2Poly a, const Gf2Poly& b) { return a ^= b; }
    friend Gf2Poly operator*(const Gf2Poly& a, const Gf2Poly& b);
    // Quotient and remainder; the divisor must not be zero.
    static void Divide(const Gf2Poly& dividend, const Gf2Poly& divisor, Gf2Poly& quotient,
                       Gf2Poly& remainder);
    friend Gf2Poly operator%(const Gf2Poly& a, const Gf2Poly& m);
    friend Gf2Poly operator/(const Gf2Poly& a, const Gf2Poly& m);
    [[nodiscard]] friend bool operator==(const Gf2Poly&, const Gf2Poly&) = default;
    [[nodiscard]] Gf2Poly Squared() const;
    // The square root of a polynomial whose odd coefficients are all zero.
    [[nodiscard]] Gf2Poly SquareRoot() const;

  private:
    void Trim();
    std::vector<std::uint64_t> words_;
};

[[nodiscard]] Gf2Poly Gcd(Gf2Poly a, Gf2Poly b);
// The formal derivative.
[[nodiscard]] Gf2Poly Derivative(const Gf2Poly& a);

// The monic divisors of `p` of exactly `degree`, each once, found from its factorisation into
// irreducible factors of degree at most `degree` (square-free split, distinct-degree split, then
// a deterministic equal-degree split). `limit` caps how many are returned; `*more` tells whether
// there were more.
[[nodiscard]] std::vector<Gf2Poly> DivisorsOfDegree(const Gf2Poly& p, int degree, std::size_t limit,
                                                    bool* more);

} // namespace kelvo
