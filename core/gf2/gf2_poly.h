#pragma once

#include <bit>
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

    // -1 for the zero polynomial. Inline, as Euclid's steps ask it at every step.
    [[nodiscard]] int Degree() const {
        if (!words_.empty() && words_.back() != 0)
            return static_cast<int>(64 * words_.size()) - 1 - std::countl_zero(words_.back());
        return DegreeOfUntrimmed();
    }
    [[nodiscard]] bool IsZero() const { return words_.empty(); }
    [[nodiscard]] bool Coefficient(int power) const;
    // The coefficients of x^0 to x^63.
    [[nodiscard]] std::uint64_t Low64() const { return words_.empty() ? 0 : words_[0]; }

    Gf2Poly& operator^=(const Gf2Poly& other);
    [[nodiscard]] Gf2Poly ShiftedLeft(int powers) const;
    // Adds p x^powers in place.
    Gf2Poly& AddShifted(const Gf2Poly& p, int powers);
    // Divided by x^powers, the lower terms dropped.
    [[nodiscard]] Gf2Poly ShiftedRight(int powers) const;
    // The terms below x^powers: the remainder modulo x^powers.
    [[nodiscard]] Gf2Poly Truncated(int powers) const;
    // (a, b) becomes (ua a + va b, ub a + vb b), the u and v below x^64: some steps of a gcd at
    // once on long operands.
    static void Transform(Gf2Poly& a, Gf2Poly& b, std::uint64_t ua, std::uint64_t va,
                          std::uint64_t ub, std::uint64_t vb);
    // The coefficients of x^lowest to x^(lowest + 63).
    [[nodiscard]] std::uint64_t Window(int lowest) const {
        const std::size_t word = static_cast<std::size_t>(lowest) / 64;
        const int bit = lowest % 64;
        const auto at = [&](std::size_t k) { return k < words_.size() ? words_[k] : 0; };
        return bit == 0 ? at(word) : (at(word) >> bit) | (at(word + 1) << (64 - bit));
    }
    // The remainder modulo x^(2^d) - x, whose roots are the field of 2^d elements; 1 <= d < 31.
    [[nodiscard]] Gf2Poly ModuloFieldPolynomial(int d) const;
    // Drops the odd powers.
    void KeepEvenPowers();
    // Divided by the highest power of x that divides it.
    [[nodiscard]] Gf2Poly WithoutFactorsOfX() const;
    [[nodiscard]] friend Gf2Poly operator^(Gf2Poly a, const Gf2Poly& b) { return a ^= b; }
    friend Gf2Poly operator*(const Gf2Poly& a, const Gf2Poly& b);
    // Adds a b in place, without a product of its own.
    Gf2Poly& AddProduct(const Gf2Poly& a, const Gf2Poly& b);
    // Quotient and remainder; the divisor must not be zero. A word of the quotient at a time,
    // so that a long division costs (quotient words) x (divisor words) word products.
    static void Divide(const Gf2Poly& dividend, const Gf2Poly& divisor, Gf2Poly& quotient,
                       Gf2Poly& remainder);
    friend Gf2Poly operator%(const Gf2Poly& a, const Gf2Poly& m);
    friend Gf2Poly operator/(const Gf2Poly& a, const Gf2Poly& m);
    [[nodiscard]] friend bool operator==(const Gf2Poly&, const Gf2Poly&) = default;
    friend int DegreeOfSum(const Gf2Poly& a, const Gf2Poly& b);
    // A hash of the coefficients, for looking polynomials up.
    [[nodiscard]] std::uint64_t Hash() const;
    [[nodiscard]] Gf2Poly Squared() const;
    // The square root of a polynomial whose odd coefficients are all zero.
    [[nodiscard]] Gf2Poly SquareRoot() const;

  private:
    [[nodiscard]] int DegreeOfUntrimmed() const;
    void Trim();
    std::vector<std::uint64_t> words_;
};

// The degree of a + b, without forming it.
[[nodiscard]] int DegreeOfSum(const Gf2Poly& a, const Gf2Poly& b);
// When x does not divide one of a and b it does not divide their gcd: the other's powers of x go.
void DropUnsharedFactorsOfX(Gf2Poly& a, Gf2Poly& b);
// Euclid's algorithm: a long pair by half-gcds until it is short, then up to 63 steps at a time
// decided from the top words alone.
[[nodiscard]] Gf2Poly Gcd(Gf2Poly a, Gf2Poly b);

// Remainders modulo one long polynomial by Barrett's method: the quotient from two products with
// a precomputed reciprocal, so that each costs two fast multiplications instead of a long
// division.
class Gf2Modulus {
  public:
    // m must not be zero.
    explicit Gf2Modulus(Gf2Poly m);
    [[nodiscard]] const Gf2Poly& Value() const { return modulus_; }
    // a mod m for a below x^(2 deg m).
    [[nodiscard]] Gf2Poly Reduce(const Gf2Poly& a) const;
    [[nodiscard]] Gf2Poly Multiply(const Gf2Poly& a, const Gf2Poly& b) const {
        return Reduce(a * b);
    }

  private:
    Gf2Poly modulus_;
    // x^(2n) / m, n the degree of m.
    Gf2Poly reciprocal_;
    int degree_;
};
// x^n mod m, by squaring and multiplying; m must not be zero.
[[nodiscard]] Gf2Poly PowerOfX(std::uint64_t n, const Gf2Poly& m);
// The formal derivative.
[[nodiscard]] Gf2Poly Derivative(const Gf2Poly& a);

} // namespace kelvo
