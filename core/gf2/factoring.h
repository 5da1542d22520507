#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "core/gf2/gf2_poly.h"

namespace kelvo {

// Up to this degree, divisors are found at a cost that grows with p's length only linearly. The
// search's figures with it: bench/README.md, "Checksum search (`kelvo crc find`)", commit 58bb9cb.
inline constexpr int kFactoredAtAnyLength = 20;

// An irreducible factor and how many times it divides.
struct PolyFactor {
    Gf2Poly poly;
    int multiplicity;
};

// The irreducible factors of `p` of degree at most `degree`, lowest degree first, each with its
// multiplicity in p (square-free split, distinct-degree split, then a deterministic equal-degree
// split); above a degree of 1024, multiplicities above `degree` may be left out.
[[nodiscard]] std::vector<PolyFactor> SmallFactors(const Gf2Poly& p, int degree);

// The products of powers of `factors` (lowest degree first, each to at most its multiplicity)
// of exactly `degree`, each once, in a fixed order. `limit` caps how many are returned; `*more`
// tells whether there were more.
[[nodiscard]] std::vector<Gf2Poly> DivisorsOfDegree(std::span<const PolyFactor> factors, int degree,
                                                    std::size_t limit, bool* more);

// The monic divisors of `p` of exactly `degree`: those of its small factors.
[[nodiscard]] std::vector<Gf2Poly> DivisorsOfDegree(const Gf2Poly& p, int degree, std::size_t limit,
                                                    bool* more);

} // namespace kelvo
