#include "core/gf2/half_gcd.h"

#include <algorithm>
#include <utility>

#include "core/gf2/euclid_steps.h"

namespace kelvo {
namespace {

// Below these degrees the steps from the top words (a few products of the processor per word
// and step) take less time than the products of the half-gcd: for a whole gcd, and for the
// steps of the recursion, whose matrix the steps from the top words carry along. The figures:
// bench/README.md, "Half-gcd".
constexpr int kHalfGcdFrom = 300000;
constexpr int kWindowsBelow = 64000;

// One division, (a, b) becoming (b, a mod b), recorded in the matrix.
void DivideOnce(Gf2Poly& a, Gf2Poly& b, EuclidMatrix& steps) {
    Gf2Poly quotient;
    Gf2Poly remainder;
    Gf2Poly::Divide(a, b, quotient, remainder);
    a = std::move(b);
    b = std::move(remainder);
    steps.at[0][0].AddProduct(quotient, steps.at[1][0]);
    steps.at[0][1].AddProduct(quotient, steps.at[1][1]);
    std::swap(steps.at[0], steps.at[1]);
}

// later x earlier: the steps of both, in turn. Seven products rather than eight, by Winograd's
// form of Strassen's, whose signs do not matter here.
EuclidMatrix Product(const EuclidMatrix& later, const EuclidMatrix& earlier) {
    const auto& [a11, a12] = later.at[0];
    const auto& [a21, a22] = later.at[1];
    const auto& [b11, b12] = earlier.at[0];
    const auto& [b21, b22] = earlier.at[1];
    const Gf2Poly s1 = a21 ^ a22;
    const Gf2Poly s2 = s1 ^ a11;
    const Gf2Poly t1 = b12 ^ b11;
    const Gf2Poly t2 = b22 ^ t1;
    const Gf2Poly p1 = a11 * b11;
    const Gf2Poly p5 = s1 * t1;
    Gf2Poly u2 = p1 ^ s2 * t2;
    EuclidMatrix product;
    product.at[0][0] = p1;
    product.at[0][0].AddProduct(a12, b21);
    product.at[0][1] = u2 ^ p5;
    product.at[0][1].AddProduct(a12 ^ s2, b22);
    u2.AddProduct(a11 ^ a21, b22 ^ b12);
    product.at[1][0] = u2;
    product.at[1][0].AddProduct(a22, t2 ^ b21);
    product.at[1][1] = std::move(u2) ^ p5;
    return product;
}

// The steps from the top words, no divisor below `stop`; a of the higher degree.
EuclidMatrix StepsByWindows(Gf2Poly& a, Gf2Poly& b, int stop) {
    EuclidMatrix steps = EuclidMatrix::Identity();
    while (b.Degree() >= stop) {
        const EuclidSteps window =
            a.Degree() - b.Degree() < 64 ? StepsFromTopDownTo(a, b, stop) : EuclidSteps{};
        if (!window.any) {
            DivideOnce(a, b, steps);
            continue;
        }
        const auto apply = [&](Gf2Poly& x, Gf2Poly& y) {
            Gf2Poly::Transform(x, y, window.ua, window.va, window.ub, window.vb);
        };
        apply(a, b);
        apply(steps.at[0][0], steps.at[1][0]);
        apply(steps.at[0][1], steps.at[1][1]);
        if (a.Degree() < b.Degree()) {
            std::swap(a, b);
            std::swap(steps.at[0], steps.at[1]);
        }
    }
    return steps;
}

// StepsDownTo for a of a higher degree than b.
EuclidMatrix StepsOfHigherDownTo(Gf2Poly& a, Gf2Poly& b, int stop) {
    const int degree = a.Degree();
    if (b.Degree() < stop)
        return EuclidMatrix::Identity();
    if (degree < kWindowsBelow)
        return StepsByWindows(a, b, stop);
    // Where b's remainders stay in the upper half, the steps are those of the pair's top
    // `degree - split` bits, down to half its degree.
    const int split = 2 * stop - degree;
    if (split > 0)
        return StepsOfTop(a, b, split);
    // Down to three quarters by the top half, one division, then down to `stop` from a pair of at
    // most three quarters: each half of the work is on half the bits.
    EuclidMatrix first = StepsOfHigherDownTo(a, b, degree - degree / 4);
    if (b.Degree() < stop)
        return first;
    DivideOnce(a, b, first);
    if (b.Degree() < stop)
        return first;
    return Product(StepsOfHigherDownTo(a, b, stop), first);
}

} // namespace

EuclidMatrix EuclidMatrix::Identity() {
    EuclidMatrix identity;
    identity.at[0][0] = Gf2Poly::FromValue(1);
    identity.at[1][1] = Gf2Poly::FromValue(1);
    return identity;
}

EuclidMatrix StepsDownTo(Gf2Poly& a, Gf2Poly& b, int stop) {
    // No division by zero: a divisor of degree 0 is the last there is.
    stop = std::max(stop, 0);
    if (a.Degree() > b.Degree() || b.Degree() < stop)
        return StepsOfHigherDownTo(a, b, stop);
    // The first division, whose quotient is 1 or 0 and whose divisor is b.
    EuclidMatrix first = EuclidMatrix::Identity();
    DivideOnce(a, b, first);
    return Product(StepsOfHigherDownTo(a, b, stop), first);
}

EuclidMatrix StepsOfTop(Gf2Poly& a, Gf2Poly& b, int split) {
    const Gf2Poly lowA = a.Truncated(split);
    const Gf2Poly lowB = b.Truncated(split);
    a = a.ShiftedRight(split);
    b = b.ShiftedRight(split);
    const int top = std::max(a.Degree(), b.Degree());
    EuclidMatrix steps = StepsDownTo(a, b, top - top / 2);
    // A remainder's terms below x^split, carried through cofactors of at most half the top's
    // degree, stay below the terms its quotients were read from.
    for (int row = 0; row < 2; ++row) {
        Gf2Poly& p = row == 0 ? a : b;
        p = p.ShiftedLeft(split);
        p.AddProduct(steps.at[row][0], lowA).AddProduct(steps.at[row][1], lowB);
    }
    return steps;
}

void ShortenByHalfGcds(Gf2Poly& a, Gf2Poly& b) {
    while (b.Degree() >= kHalfGcdFrom) {
        if (a.Degree() > b.Degree()) {
            // Down to three quarters of a's degree by the steps of its top half.
            const int degree = a.Degree();
            (void)StepsOfHigherDownTo(a, b, degree - degree / 4);
            if (b.Degree() < kHalfGcdFrom)
                break;
        }
        a = a % b;
        std::swap(a, b);
    }
}

} // namespace kelvo
