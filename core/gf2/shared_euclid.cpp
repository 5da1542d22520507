/*
 * Runs Euclid's algorithm once for the top of a first pair of polynomials and reuses those steps
 * for later pairs. Over GF(2) the recorded matrix is linear, so each later pair only carries its
 * XOR difference from the first pair through the matrix and adds the result to the stored reduced
 * pair. The gcd is then finished on that shorter pair.
 */
#include "core/gf2/shared_euclid.h"

#include <algorithm>
#include <utility>

#include "core/gf2/half_gcd.h"

namespace kelvo {

bool DiffersOnlyBelow(const Gf2Poly& x, const Gf2Poly& y, const Gf2Poly& a, const Gf2Poly& b,
                      int bits) {
    return x.Degree() == a.Degree() && y.Degree() == b.Degree() && DegreeOfSum(x, a) < bits &&
           DegreeOfSum(y, b) < bits;
}

// a_ and b_ are declared before steps_, so they are built before StepsOfTop reads them; a negative
// variableBits counts as 0.
SharedEuclid::SharedEuclid(Gf2Poly a, Gf2Poly b, int variableBits)
    : firstA_(a), firstB_(b), variableBits_(variableBits), a_(std::move(a)), b_(std::move(b)),
      steps_(StepsOfTop(a_, b_, std::max(0, variableBits))) {}

bool SharedEuclid::Covers(const Gf2Poly& a, const Gf2Poly& b) const {
    return DiffersOnlyBelow(a, b, firstA_, firstB_, variableBits_);
}

Gf2Poly SharedEuclid::GcdOf(const Gf2Poly& a, const Gf2Poly& b) const {
    auto [x, y] = PairAfterSteps(a, b);
    return Gcd(std::move(x), std::move(y));
}

std::pair<Gf2Poly, Gf2Poly> SharedEuclid::PairAfterSteps(const Gf2Poly& a, const Gf2Poly& b) const {
    const Gf2Poly differenceA = a ^ firstA_;
    const Gf2Poly differenceB = b ^ firstB_;
    // Added in place: the products are as long as the pair.
    Gf2Poly x = a_;
    // Linearity gives M·(a, b) = M·(firstA, firstB) + M·(differenceA, differenceB), and the first
    // term is already (a_, b_).
    x.AddProduct(steps_.at[0][0], differenceA).AddProduct(steps_.at[0][1], differenceB);
    Gf2Poly y = b_;
    y.AddProduct(steps_.at[1][0], differenceA).AddProduct(steps_.at[1][1], differenceB);
    return {std::move(x), std::move(y)};
}

} // namespace kelvo
