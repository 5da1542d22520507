#pragma once

// The finder's solver as it was before the polynomials were solved 256 at a time: kept for the
// benchmark's baseline only.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/formula_finder/sweep.h"

namespace kelvo::baseline {

// Every candidate from `firstInit` on whose CRC over the first sample equals the first checksum,
// ordered as the sweep meets them: by init, then by polynomial.
//
// For a fixed polynomial the register after the sample is an affine function of the init value
// over GF(2), so the matching inits are the solutions of one 8 x 8 or 16 x 16 linear system per
// polynomial. The work is done a slice of polynomials at a time, so that the caller can handle
// window events in between.
class PerPolynomialMatches {
  public:
    PerPolynomialMatches(FormulaSweep sweep, std::vector<std::uint8_t> bytes,
                         std::optional<std::uint32_t> target, std::uint32_t firstInit);

    // Skips to a polynomial, so that the benchmark can time a slice anywhere.
    void SkipTo(std::uint32_t poly) { nextPoly_ = poly; }
    // Solves up to `polys` more polynomials; true once every polynomial is solved.
    bool Advance(std::uint32_t polys);
    // The matching polynomials of one init value, ascending. Only once Advance returned true.
    [[nodiscard]] std::span<const std::uint16_t> PolysFor(std::uint32_t init) const;

  private:
    FormulaSweep sweep_;
    std::vector<std::uint8_t> bytes_;
    std::optional<std::uint32_t> target_;
    std::uint32_t firstInit_;
    std::uint32_t nextPoly_ = 0;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> found_; // (init, poly), by poly
    std::vector<std::uint32_t> offsets_;                         // per init, into polys_
    std::vector<std::uint16_t> polys_;
};

} // namespace kelvo::baseline
