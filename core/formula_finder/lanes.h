#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvo {

// Solving for the CRC parameters of two frames, 256 polynomials at a time.
//
// With the register's bit k standing for the coefficient of x^(w-1-k), a bit step with the step
// polynomial q multiplies by x modulo G = x^w + (q read as those coefficients), and the register
// after the m bits of a frame is init(x) * x^m + C(x) mod G, where C is the register after the
// frame from init 0. Per polynomial that is all a frame contributes, whatever its length: C, and
// x^m mod G for the init. C is fed for 256 polynomials at once, one machine word per register
// bit and lane; the init's factor x^m (or x^-m, when x is invertible modulo G) is a power taken
// by repeated squaring.

// One candidate whose CRC over the first frame is the first checksum.
struct LaneMatch {
    std::uint16_t init;
    std::uint16_t poly; // as the polynomial box holds it
    bool second;        // the candidate's CRC over the second frame is the second checksum
    bool operator==(const LaneMatch&) const = default;
};

struct LaneFrames {
    int width; // 8 or 16
    std::span<const std::uint8_t> first;
    std::optional<std::uint32_t> firstTarget;
    std::span<const std::uint8_t> second;
    std::optional<std::uint32_t> secondTarget;
};

// The polynomial box values of a group of 256 lanes: 256 * group + lane. For width 8 there is one
// group, whose box value P steps with 80 hex | P >> 1 (bit 0 of the box is never used). The
// figures of feeding 256 at once: bench/README.md, "Formula finder".
inline constexpr std::uint32_t kLanes = 256;

// Appends the matches of group `group` with init >= firstInit, by polynomial, each polynomial's
// inits in no particular order.
void SolveLaneGroup(const LaneFrames& frames, std::uint32_t group, std::uint32_t firstInit,
                    std::vector<LaneMatch>& matches);

} // namespace kelvo
