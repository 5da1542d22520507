#include "core/gf2/factoring.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace kelvo {
namespace {

const Gf2Poly kOne = Gf2Poly::FromValue(1);
const Gf2Poly kX = Gf2Poly::FromValue(2);

using Factor = PolyFactor;

// Square-free parts of a monic polynomial with the multiplicity each stands for.
void SquareFreeParts(const Gf2Poly& f, int multiplicity, std::vector<Factor>& parts) {
    if (f.Degree() <= 0)
        return;
    const Gf2Poly derivative = Derivative(f);
    if (derivative.IsZero()) {
        SquareFreeParts(f.SquareRoot(), 2 * multiplicity, parts);
        return;
    }
    Gf2Poly c = Gcd(f, derivative);
    Gf2Poly w = f / c;
    for (int i = 1; w.Degree() > 0; ++i) {
        const Gf2Poly y = Gcd(w, c);
        const Gf2Poly part = w / y;
        if (part.Degree() > 0)
            parts.push_back({part, i * multiplicity});
        w = y;
        c = c / y;
    }
    if (c.Degree() > 0)
        SquareFreeParts(c.SquareRoot(), 2 * multiplicity, parts);
}

// Splits a product of distinct irreducible factors, all of degree d, into those factors.
void SplitEqualDegree(const Gf2Poly& g, int d, int multiplicity, std::vector<Factor>& factors) {
    if (g.Degree() <= d) {
        factors.push_back({g, multiplicity});
        return;
    }
    // Trace of a: a + a^2 + ... + a^(2^(d-1)) mod g lies in GF(2) modulo each factor, so its gcd
    // with g takes about half of the factors. The trial polynomials come from a fixed sequence.
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    for (;;) {
        Gf2Poly a;
        for (int power = 0; power < g.Degree(); ++power) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            if ((state >> 63) != 0)
                a ^= Gf2Poly::Monomial(power);
        }
        Gf2Poly trace = a;
        Gf2Poly term = a;
        for (int i = 1; i < d; ++i) {
            term = term.Squared() % g;
            trace ^= term;
        }
        const Gf2Poly part = Gcd(g, trace);
        if (part.Degree() > 0 && part.Degree() < g.Degree()) {
            SplitEqualDegree(part, d, multiplicity, factors);
            SplitEqualDegree(g / part, d, multiplicity, factors);
            return;
        }
    }
}

// The products of powers of the factors, sorted by degree, of one degree, in a fixed order.
class DivisorCollector {
  public:
    DivisorCollector(std::span<const Factor> factors, int degree, std::size_t limit)
        : factors_(factors), degree_(degree), limit_(limit),
          reachable_((factors.size() + 1) * RowLength(), false) {
        // Which degrees the factors from each index on can make: a product is only begun where
        // it can be completed. Otherwise, with thousands of factors of one degree and a few of
        // lower ones, nearly every pair of the former would be tried and found short.
        reachable_[factors.size() * RowLength()] = true;
        for (std::size_t i = factors.size(); i-- > 0;) {
            const int d = factors[i].poly.Degree();
            for (int r = 0; r <= degree; ++r) {
                bool can = false;
                for (int e = 0; e <= factors[i].multiplicity && e * d <= r && !can; ++e)
                    can = Reachable(i + 1, r - e * d);
                reachable_[i * RowLength() + static_cast<std::size_t>(r)] = can;
            }
        }
    }

    // All of them, up to the limit.
    void CollectAll() {
        if (Reachable(0, degree_))
            Collect(0, degree_, kOne);
    }

    [[nodiscard]] std::vector<Gf2Poly> TakeDivisors() { return std::move(divisors_); }
    [[nodiscard]] bool More() const { return more_; }

  private:
    // Those of factors[index...] of degree `remaining`, times `product`: first those without
    // factors[index], then those with it once, twice, ... Those without a factor are taken by the
    // loop rather than a call, so that the calls nest only as deep as the factors in a product: a
    // multiple such as x^(2^20 - 1) + 1 has some 50,000 factors.
    void Collect(std::size_t index, int remaining, const Gf2Poly& product) {
        if (remaining == 0) {
            if (divisors_.size() < limit_)
                divisors_.push_back(product);
            else
                more_ = true;
            return;
        }
        // Skipping factors[index] first and so on down the list leaves the last factor to be
        // taken first; factors above `remaining` never are.
        const auto fits = std::upper_bound(
            factors_.begin() + static_cast<std::ptrdiff_t>(index), factors_.end(), remaining,
            [](int degree, const Factor& factor) { return degree < factor.poly.Degree(); });
        for (std::size_t i = static_cast<std::size_t>(fits - factors_.begin());
             i-- > index && !more_;) {
            const Factor& factor = factors_[i];
            Gf2Poly power = product;
            for (int e = 1;
                 e <= factor.multiplicity && e * factor.poly.Degree() <= remaining && !more_; ++e) {
                power = power * factor.poly;
                const int rest = remaining - e * factor.poly.Degree();
                if (Reachable(i + 1, rest))
                    Collect(i + 1, rest, power);
            }
        }
    }

    // The degrees 0 to degree_ of one index.
    [[nodiscard]] std::size_t RowLength() const { return static_cast<std::size_t>(degree_) + 1; }
    [[nodiscard]] bool Reachable(std::size_t index, int degree) const {
        return reachable_[index * RowLength() + static_cast<std::size_t>(degree)];
    }

    std::span<const Factor> factors_;
    int degree_;
    std::size_t limit_;
    std::vector<bool> reachable_;
    std::vector<Gf2Poly> divisors_;
    bool more_ = false;
};

// The product of p's distinct irreducible factors of degree at most `degree`. The factors of degree
// d divide x^(2^d) - x, and each d up to `degree` divides one in (degree/2, degree].
//
// On a long p and up to kFactoredAtAnyLength, each gcd(p, x^(2^d) - x) is taken alone, p first
// folded modulo x^(2^d) - x: linear in p's length, then a gcd no longer than 2^d bits.
Gf2Poly DistinctSmallFactors(const Gf2Poly& p, int degree) {
    if (degree <= kFactoredAtAnyLength &&
        (std::int64_t{1} << degree) <= 4 * std::int64_t{p.Degree()}) {
        Gf2Poly product = kOne;
        for (int d = degree / 2 + 1; d <= degree; ++d) {
            const Gf2Poly factors = Gcd(p.ModuloFieldPolynomial(d), Gf2Poly::Monomial(1 << d) ^ kX);
            // Their least common multiple: factors of degree dividing two such d are in both.
            product = product * (factors / Gcd(product, factors));
        }
        return product;
    }
    // Wider: one gcd with the product of those x^(2^d) - x modulo p, costing some tens of products
    // of p's length.
    const Gf2Modulus modulus(p);
    Gf2Poly power = kX;
    Gf2Poly product = kOne;
    for (int d = 1; d <= degree; ++d) {
        power = modulus.Reduce(power.Squared());
        if (2 * d <= degree)
            continue;
        if (d < 31 && (1 << d) < p.Degree()) {
            // Still x^(2^d) itself, below p: the product by x^(2^d) - x is two shifts.
            product = modulus.Reduce(product.ShiftedLeft(1 << d) ^ product.ShiftedLeft(1));
        } else {
            product = modulus.Multiply(product, power ^ kX);
        }
    }
    return Gcd(p, product);
}

// The part of p made of its irreducible factors of degree at most `degree`, each with its
// multiplicity up to `degree`: every divisor of p of that degree divides it. Higher powers could
// not be in such a divisor, and each would cost a division of p: x^(2^23) + 1, the difference of
// two frames of 1 MB that differ in their first and last bits, is (x + 1)^(2^23).
Gf2Poly SmoothPart(const Gf2Poly& p, int degree) {
    Gf2Poly factors = DistinctSmallFactors(p, degree);
    Gf2Poly smooth = kOne;
    Gf2Poly rest = p;
    for (int power = 1; power <= degree && factors.Degree() > 0; ++power) {
        smooth = smooth * factors;
        rest = rest / factors;
        factors = Gcd(rest, factors);
    }
    return smooth;
}

// Above this degree the factors are searched for in the smooth part alone.
constexpr int kSmoothPartFrom = 1024;

} // namespace

std::vector<PolyFactor> SmallFactors(const Gf2Poly& p, int degree) {
    if (p.Degree() < 1 || degree < 1)
        return {};
    std::vector<Factor> parts;
    SquareFreeParts(p.Degree() > kSmoothPartFrom ? SmoothPart(p, degree) : p, 1, parts);
    std::vector<Factor> factors;
    for (const auto& [part, multiplicity] : parts) {
        // Distinct-degree split: gcd(x^(2^d) - x, s) is the product of the factors of degree d.
        Gf2Poly rest = part;
        Gf2Poly h = kX;
        for (int d = 1; d <= degree && rest.Degree() >= d; ++d) {
            if (rest.Degree() < 2 * d) {
                // What remains is irreducible.
                if (rest.Degree() <= degree)
                    factors.push_back({rest, multiplicity});
                rest = kOne;
                break;
            }
            h = h.Squared() % rest;
            const Gf2Poly g = Gcd(rest, h ^ kX);
            if (g.Degree() > 0) {
                SplitEqualDegree(g, d, multiplicity, factors);
                rest = rest / g;
                h = h % rest;
            }
        }
    }
    std::sort(factors.begin(), factors.end(),
              [](const Factor& a, const Factor& b) { return a.poly.Degree() < b.poly.Degree(); });
    return factors;
}

std::vector<Gf2Poly> DivisorsOfDegree(std::span<const PolyFactor> factors, int degree,
                                      std::size_t limit, bool* more) {
    if (more != nullptr)
        *more = false;
    if (degree < 1)
        return {};
    DivisorCollector collector(factors, degree, limit);
    collector.CollectAll();
    if (more != nullptr)
        *more = collector.More();
    return collector.TakeDivisors();
}

std::vector<Gf2Poly> DivisorsOfDegree(const Gf2Poly& p, int degree, std::size_t limit, bool* more) {
    if (more != nullptr)
        *more = false;
    if (p.Degree() < degree || degree < 1)
        return {};
    return DivisorsOfDegree(SmallFactors(p, degree), degree, limit, more);
}

} // namespace kelvo
