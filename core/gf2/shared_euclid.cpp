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

SharedEuclid::SharedEuclid(Gf2Poly a, Gf2Poly b, int variableBits)
    : firstA_(a), firstB_(b), variableBits_(variableBits) {
    // The first half of the top's Euclid's algorithm, which every pair with this top shares: its
    // quotients are read from terms its low bits, carried through the matrix, do not reach.
    const int split = std::max(0, variableBits);
    a_ = a.ShiftedRight(split);
    b_ = b.ShiftedRight(split);
    const int top = std::max(a_.Degree(), b_.Degree());
    EuclidMatrix steps = StepsDownTo(a_, b_, top - top / 2);
    const Gf2Poly lowA = a.Truncated(split);
    const Gf2Poly lowB = b.Truncated(split);
    a_ = a_.ShiftedLeft(split) ^ steps.at[0][0] * lowA ^ steps.at[0][1] * lowB;
    b_ = b_.ShiftedLeft(split) ^ steps.at[1][0] * lowA ^ steps.at[1][1] * lowB;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j)
            rows_[i][j] = std::move(steps.at[i][j]);
    }
}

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
    return {a_ ^ rows_[0][0] * differenceA ^ rows_[0][1] * differenceB,
            b_ ^ rows_[1][0] * differenceA ^ rows_[1][1] * differenceB};
}

} // namespace kelvo
