#pragma once

#include <array>
#include <utility>
#include <vector>

#include "core/crc/crc_arith.h"
#include "core/gf2/euclid_steps.h"
#include "core/gf2/gf2_poly.h"

namespace kelvo {

// Sixteen independent Euclid's algorithms side by side, in two vectors of eight lanes. A gcd's
// steps from the top words wait on one another, a quotient term on the degree the last one left;
// many gcds at once keep the processor busy while each waits.
constexpr std::size_t kEuclidLanes = 16;

// StepsFromTop for the first `used` of sixteen pairs of windows: the same steps. Eight lanes
// take about two and a half times one lane's time, so a few pairs take them one at a time.
[[nodiscard]] std::array<EuclidSteps, kEuclidLanes>
StepsFromTopInLanes(const std::array<CrcValue, kEuclidLanes>& a,
                    const std::array<CrcValue, kEuclidLanes>& b, std::size_t used = kEuclidLanes);

// Gcd of each pair, sixteen at a time where the processor has lanes of leading-zero counts.
[[nodiscard]] std::vector<Gf2Poly> Gcds(std::vector<std::pair<Gf2Poly, Gf2Poly>> pairs);

} // namespace kelvo
