#include "core/gf2/euclid_steps.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "core/processor.h"

namespace kelvo {
namespace {

// The reduced operand X always has the higher degree; its matrix row, degree and row bound go
// with it. The choice of which one to reduce next is made by masks rather than branches, since
// it follows the quotients' digits, which no predictor guesses.
struct EuclidOperand {
    std::uint64_t high, low;
    std::uint64_t u, v;
    int degree, row;
};

[[gnu::always_inline]] inline int WindowDegree(std::uint64_t high, std::uint64_t low) {
    const int highDegree = 127 - std::countl_zero(high);
    const int lowDegree = 63 - std::countl_zero(low);
    return high != 0 ? highDegree : lowDegree;
}

[[gnu::always_inline]] inline void SwapWhen(bool condition, EuclidOperand& x, EuclidOperand& y) {
    const std::uint64_t mask = 0 - static_cast<std::uint64_t>(condition);
    const auto swapWords = [mask](std::uint64_t& p, std::uint64_t& q) {
        const std::uint64_t t = (p ^ q) & mask;
        p ^= t;
        q ^= t;
    };
    const auto swapInts = [mask](int& p, int& q) {
        const int t = (p ^ q) & static_cast<int>(mask);
        p ^= t;
        q ^= t;
    };
    swapWords(x.high, y.high);
    swapWords(x.low, y.low);
    swapWords(x.u, y.u);
    swapWords(x.v, y.v);
    swapInts(x.degree, y.degree);
    swapInts(x.row, y.row);
}

// With `stop`, no step divides by an operand whose window degree is below it.
template <bool kStops>
[[gnu::always_inline]] inline EuclidSteps StepsFromTopBody(CrcValue a, CrcValue b, int stop = 0) {
    EuclidOperand x{static_cast<std::uint64_t>(a >> 64), static_cast<std::uint64_t>(a), 1, 0, 0, 0};
    EuclidOperand y{static_cast<std::uint64_t>(b >> 64), static_cast<std::uint64_t>(b), 0, 1, 0, 0};
    x.degree = WindowDegree(x.high, x.low);
    y.degree = WindowDegree(y.high, y.low);
    SwapWhen(x.degree < y.degree, x, y);
    bool any = false;
    // The bits below the window change a result only below the degree of its row of the matrix;
    // the rows' degrees are bounded from above, which only stops the steps sooner.
    while (y.degree >= y.row && x.degree >= x.row && (!kStops || y.degree >= stop)) {
        const int shift = x.degree - y.degree;
        if (y.row + shift > 63)
            break;
        // shift < 64: the low word's top bits move up in two steps, so that none is by 64.
        x.high ^= (y.high << shift) | ((y.low >> 1) >> (63 - shift));
        x.low ^= y.low << shift;
        x.u ^= y.u << shift;
        x.v ^= y.v << shift;
        x.row = std::max(x.row, y.row + shift);
        x.degree = WindowDegree(x.high, x.low);
        any = true;
        SwapWhen(x.degree < y.degree, x, y);
    }
    return {x.u, x.v, y.u, y.v, any};
}

#if defined(__x86_64__)
__attribute__((target("lzcnt,bmi,bmi2"))) EuclidSteps StepsFromTopLzcnt(CrcValue a, CrcValue b) {
    return StepsFromTopBody<false>(a, b);
}
__attribute__((target("lzcnt,bmi,bmi2"))) EuclidSteps StepsFromTopLzcnt(CrcValue a, CrcValue b,
                                                                        int stop) {
    return StepsFromTopBody<true>(a, b, stop);
}
#endif

} // namespace

EuclidSteps StepsFromTop(CrcValue a, CrcValue b) {
#if defined(__x86_64__)
    if (HasBitManipulation())
        return StepsFromTopLzcnt(a, b);
#endif
    return StepsFromTopBody<false>(a, b);
}

EuclidSteps StepsFromTopDownTo(const Gf2Poly& a, const Gf2Poly& b, int stop) {
    const int lowest = std::max(0, a.Degree() - 127);
    const auto [top, other] = TopWindows(a, b);
#if defined(__x86_64__)
    if (HasBitManipulation())
        return StepsFromTopLzcnt(top, other, stop - lowest);
#endif
    return StepsFromTopBody<true>(top, other, stop - lowest);
}

bool DivideWhileFarApart(Gf2Poly& a, Gf2Poly& b) {
    while (!b.IsZero() && a.Degree() - b.Degree() >= 64) {
        a = a % b;
        std::swap(a, b);
    }
    return b.IsZero();
}

void ApplySteps(Gf2Poly& a, Gf2Poly& b, const EuclidSteps& steps) {
    if (!steps.any) {
        a = a % b;
        std::swap(a, b);
        return;
    }
    Gf2Poly::Transform(a, b, steps.ua, steps.va, steps.ub, steps.vb);
    if (a.Degree() < b.Degree())
        std::swap(a, b);
}

Gf2Poly GcdByTopWords(Gf2Poly a, Gf2Poly b) {
    if (a.Degree() < b.Degree())
        std::swap(a, b);
    while (!DivideWhileFarApart(a, b))
        ApplySteps(a, b, StepsFromTop(a, b));
    return a;
}

std::pair<CrcValue, CrcValue> TopWindows(const Gf2Poly& a, const Gf2Poly& b) {
    const int lowest = std::max(0, a.Degree() - 127);
    const auto window = [&](const Gf2Poly& p) {
        return (static_cast<CrcValue>(p.Window(lowest + 64)) << 64) | p.Window(lowest);
    };
    return {window(a), window(b)};
}

EuclidSteps StepsFromTop(const Gf2Poly& a, const Gf2Poly& b) {
    const auto [top, other] = TopWindows(a, b);
    return StepsFromTop(top, other);
}

} // namespace kelvo
