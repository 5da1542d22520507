#pragma once

#include <cstdint>
#include <utility>

#include "core/crc/crc_arith.h"
#include "core/gf2/gf2_poly.h"

namespace kelvo {

// A step of Euclid's algorithm taken on the top 128 bits of a and b alone, as far as those
// bits decide it, recorded as the matrix that takes (a, b) to the new pair: a' = ua a + va b,
// b' = ub a + vb b, each entry below x^64 (Lehmer's idea, in GF(2)[x]).
struct EuclidSteps {
    std::uint64_t ua = 1, va = 0, ub = 0, vb = 1;
    bool any = false;
};

// The steps for the top 128 bits of two operands, a's highest bit in the window.
[[nodiscard]] EuclidSteps StepsFromTop(CrcValue a, CrcValue b);

// The 128 bits of a and of b below a's highest, a of the higher degree.
[[nodiscard]] std::pair<CrcValue, CrcValue> TopWindows(const Gf2Poly& a, const Gf2Poly& b);

// The steps for a and b, a of the higher degree, from the 128 bits of each below a's highest.
[[nodiscard]] EuclidSteps StepsFromTop(const Gf2Poly& a, const Gf2Poly& b);

// The same, with no step whose divisor has degree below `stop`.
[[nodiscard]] EuclidSteps StepsFromTopDownTo(const Gf2Poly& a, const Gf2Poly& b, int stop);

// Euclid's divisions while a's degree is 64 or more above b's, a kept the higher: whether b is
// then zero, the gcd in a.
bool DivideWhileFarApart(Gf2Poly& a, Gf2Poly& b);

// (a, b) after the steps, a the higher again; a division when the steps took none.
void ApplySteps(Gf2Poly& a, Gf2Poly& b, const EuclidSteps& steps);

// Euclid's algorithm by the steps from the top words alone, whose time grows with the square of
// the length: Gcd's way for a short pair.
[[nodiscard]] Gf2Poly GcdByTopWords(Gf2Poly a, Gf2Poly b);

} // namespace kelvo
