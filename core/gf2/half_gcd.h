#pragma once

#include "core/gf2/gf2_poly.h"

namespace kelvo {

// Steps of Euclid's algorithm as the matrix that takes the pair they start from to the pair
// they reach: a' = at[0][0] a + at[0][1] b, b' = at[1][0] a + at[1][1] b.
struct EuclidMatrix {
    Gf2Poly at[2][2];
    [[nodiscard]] static EuclidMatrix Identity();
};

// Every step of Euclid's algorithm on (a, b) that divides by a remainder of degree `stop` or more
// (a stop below 0 counts as 0), taken in place: then a's degree is at least `stop` (when it was)
// and b's below. Long pairs go by the half-gcd recursion, whose steps on the top half of a pair
// are its own first steps; their cost is that of a few long products rather than of a step per
// quotient term.
EuclidMatrix StepsDownTo(Gf2Poly& a, Gf2Poly& b, int stop);

// The steps of Euclid's algorithm that the terms of (a, b) from x^split up decide, taken in place:
// those of that top's own, down to a remainder of half its degree. They are the first steps of
// every pair that agrees with (a, b) from x^split up.
EuclidMatrix StepsOfTop(Gf2Poly& a, Gf2Poly& b, int split);

// Euclid's algorithm on (a, b) by half-gcd steps until b is short, where the steps from the top
// words cost less; the gcd is unchanged.
void ShortenByHalfGcds(Gf2Poly& a, Gf2Poly& b);

} // namespace kelvo
