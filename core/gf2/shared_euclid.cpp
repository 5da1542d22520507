#include "core/gf2/shared_euclid.h"

#include <algorithm>
#include <utility>

#include "core/gf2/euclid_steps.h"

namespace kelvo {

bool DiffersOnlyBelow(const Gf2Poly& x, const Gf2Poly& y, const Gf2Poly& a, const Gf2Poly& b,
                      int bits) {
    return x.Degree() == a.Degree() && y.Degree() == b.Degree() && DegreeOfSum(x, a) < bits &&
           DegreeOfSum(y, b) < bits;
}

SharedEuclid::SharedEuclid(Gf2Poly a, Gf2Poly b, int variableBits)
    : firstA_(a), firstB_(b), variableBits_(variableBits), a_(std::move(a)), b_(std::move(b)) {
    rows_[0][0] = Gf2Poly::FromValue(1);
    rows_[1][1] = Gf2Poly::FromValue(1);
    if (a_.Degree() < b_.Degree())
        SwapRows();
    while (!b_.IsZero()) {
        // Another pair is this one plus the matrix times its own low bits: it differs below
        // this many bits.
        const int differsBelow = variableBits_ + 1 +
                                 std::max({rows_[0][0].Degree(), rows_[0][1].Degree(),
                                           rows_[1][0].Degree(), rows_[1][1].Degree()});
        const int da = a_.Degree();
        const int db = b_.Degree();
        EuclidSteps steps;
        if (da - db < 64) {
            // The steps read the 128 bits below a's highest, in both.
            if (differsBelow > da - 127)
                break;
            steps = StepsFromTop(a_, b_);
        }
        if (!steps.any) {
            // A division: its quotient is another pair's too while their differences times
            // the quotient stay below b.
            Gf2Poly quotient;
            Gf2Poly remainder;
            Gf2Poly::Divide(a_, b_, quotient, remainder);
            if (quotient.Degree() + differsBelow > db)
                break;
            a_ = std::move(remainder);
            rows_[0][0] ^= quotient * rows_[1][0];
            rows_[0][1] ^= quotient * rows_[1][1];
            SwapRows();
            continue;
        }
        Gf2Poly::Transform(a_, b_, steps.ua, steps.va, steps.ub, steps.vb);
        Gf2Poly::Transform(rows_[0][0], rows_[1][0], steps.ua, steps.va, steps.ub, steps.vb);
        Gf2Poly::Transform(rows_[0][1], rows_[1][1], steps.ua, steps.va, steps.ub, steps.vb);
        if (a_.Degree() < b_.Degree())
            SwapRows();
    }
}

void SharedEuclid::SwapRows() {
    std::swap(a_, b_);
    std::swap(rows_[0], rows_[1]);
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
