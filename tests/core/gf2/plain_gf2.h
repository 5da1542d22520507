#pragma once

// Random polynomials, and the products, remainders and gcds of the bit-by-bit ways that the
// tests of core/gf2 compare its arithmetic with.

#include <cstdint>
#include <random>

#include "core/gf2/gf2_poly.h"

namespace kelvo {

inline Gf2Poly RandomPoly(std::mt19937_64& random, int degree) {
    if (degree < 0)
        return {};
    Gf2Poly p = Gf2Poly::Monomial(degree);
    for (int power = 0; power < degree; power += 64) {
        std::uint64_t bits = random();
        if (degree - power < 64)
            bits &= (std::uint64_t{1} << (degree - power)) - 1;
        p ^= Gf2Poly::FromValue(bits).ShiftedLeft(power);
    }
    return p;
}

// The schoolbook ways, a bit at a time, built on nothing but shifts and sums.
inline Gf2Poly PlainProduct(const Gf2Poly& a, const Gf2Poly& b) {
    Gf2Poly product;
    for (int power = 0; power <= b.Degree(); ++power) {
        if (b.Coefficient(power))
            product ^= a.ShiftedLeft(power);
    }
    return product;
}

inline Gf2Poly PlainRemainder(Gf2Poly a, const Gf2Poly& m) {
    while (a.Degree() >= m.Degree())
        a ^= m.ShiftedLeft(a.Degree() - m.Degree());
    return a;
}

inline Gf2Poly PlainGcd(Gf2Poly a, Gf2Poly b) {
    while (!b.IsZero()) {
        Gf2Poly r = PlainRemainder(a, b);
        a = b;
        b = r;
    }
    return a;
}

} // namespace kelvo
