#pragma once

#include <utility>

#include "core/gf2/gf2_poly.h"
#include "core/gf2/half_gcd.h"

namespace kelvo {

// Whether (x, y) has the degrees of (a, b) and differs from them only below `bits`.
[[nodiscard]] bool DiffersOnlyBelow(const Gf2Poly& x, const Gf2Poly& y, const Gf2Poly& a,
                                    const Gf2Poly& b, int bits);

// Euclid's algorithm shared by pairs of long polynomials that agree above their lowest bits. The
// checksum search forms such pairs in many framings and bit orders: its multiples of the CRC
// polynomial differ there only in the checksum's bits and where the frames' lengths carry them.
// The steps the common top decides are taken once, with the matrix that records them; each pair
// then starts where they end, its own low bits carried through the matrix. The matrix is
// invertible, so the gcd is right for any pair; for a pair that agrees with the first above
// `variableBits`, the steps were steps of its own Euclid's algorithm, and it starts short.
class SharedEuclid {
  public:
    SharedEuclid(Gf2Poly a, Gf2Poly b, int variableBits);

    // Whether (a, b) differs from the first pair only below `variableBits`.
    [[nodiscard]] bool Covers(const Gf2Poly& a, const Gf2Poly& b) const;
    [[nodiscard]] Gf2Poly GcdOf(const Gf2Poly& a, const Gf2Poly& b) const;
    // The pair whose gcd is that of (a, b), after the shared steps.
    [[nodiscard]] std::pair<Gf2Poly, Gf2Poly> PairAfterSteps(const Gf2Poly& a,
                                                             const Gf2Poly& b) const;

  private:
    Gf2Poly firstA_;
    Gf2Poly firstB_;
    int variableBits_;
    // After the shared steps: (a_, b_) = steps_ (firstA, firstB).
    Gf2Poly a_;
    Gf2Poly b_;
    EuclidMatrix steps_;
};

} // namespace kelvo
