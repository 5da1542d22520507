#pragma once

#include <cstddef>
#include <vector>

#include "core/gf2/gf2_poly.h"

namespace kelvo {

// Up to this degree, divisors are found at a cost that grows with p's length only linearly. The
// search's figures with it: bench/README.md, "Checksum search (`kelvo crc find`)", commit 58bb9cb.
inline constexpr int kFactoredAtAnyLength = 20;

// The monic divisors of `p` of exactly `degree`, each once, found from its factorisation into
// irreducible factors of degree at most `degree` (square-free split, distinct-degree split, then
// a deterministic equal-degree split). `limit` caps how many are returned; `*more` tells whether
// there were more.
[[nodiscard]] std::vector<Gf2Poly> DivisorsOfDegree(const Gf2Poly& p, int degree, std::size_t limit,
                                                    bool* more);

} // namespace kelvo
