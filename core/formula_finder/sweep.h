#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/formula_finder/lanes.h"

namespace kelvo {

// The three sweeps of the checksum formula finder: CRC-8 over the sample's bytes first to last,
// CRC-8 over them last to first, and CRC-16. Each tries every init value and polynomial with the
// bit steps of the checksum panel.
enum class FormulaSweep { Crc8, RotatedCrc8, Crc16 };

[[nodiscard]] constexpr int SweepDigits(FormulaSweep sweep) {
    return sweep == FormulaSweep::Crc16 ? 4 : 2;
}
[[nodiscard]] constexpr std::uint32_t SweepLast(FormulaSweep sweep) {
    return sweep == FormulaSweep::Crc16 ? 0xFFFF : 0xFF;
}

// A sample's bytes in the order the sweep feeds them: the pairs of characters 1-2, 3-4, ... (a
// last odd character ignored), last to first for the rotated CRC-8. The bytes end at the first
// pair in that order that is no hex byte; `badPair` then holds the text the byte reader fails
// on, "$" followed by the pair.
struct FedSample {
    std::vector<std::uint8_t> bytes;
    std::optional<std::string> badPair;
    bool operator==(const FedSample&) const = default;
};
[[nodiscard]] FedSample ReadFedSample(std::string_view text, FormulaSweep sweep);

// One candidate exactly as the checksum panel's byte feeders compute it, with the polynomial box
// holding the polynomial's hex text: the reference the fast search must agree with.
[[nodiscard]] std::uint32_t CandidateCrc(FormulaSweep sweep, std::uint32_t init, std::uint32_t poly,
                                         std::span<const std::uint8_t> bytes);

// The register value a checksum text stands for: exactly `digits` uppercase hex digits, since
// it is compared as text with the register's uppercase hex. Anything else never matches.
[[nodiscard]] std::optional<std::uint32_t> ChecksumValue(std::string_view text, int digits);

// Every candidate from `firstInit` on whose CRC over the first sample equals the first checksum,
// ordered as the sweep meets them: by init, then by polynomial; and for each whether its CRC
// over the second sample equals the second checksum.
//
// The polynomials are solved 256 at a time (see core/formula_finder/lanes.h), in slices so that the
// caller can handle window events in between; a second thread solves slices meanwhile.
class FirstChecksumMatches {
  public:
    FirstChecksumMatches(FormulaSweep sweep, std::vector<std::uint8_t> bytes,
                         std::optional<std::uint32_t> target, std::uint32_t firstInit,
                         std::vector<std::uint8_t> secondBytes = {},
                         std::optional<std::uint32_t> secondTarget = std::nullopt);
    FirstChecksumMatches(const FirstChecksumMatches&) = delete;
    FirstChecksumMatches& operator=(const FirstChecksumMatches&) = delete;
    ~FirstChecksumMatches();

    // Solves about `polys` more polynomials on the calling thread; true once every polynomial is
    // solved.
    bool Advance(std::uint32_t polys);
    // The matching polynomials of one init value, ascending. Only once Advance returned true.
    [[nodiscard]] std::span<const std::uint16_t> PolysFor(std::uint32_t init) const;
    // Parallel to PolysFor: 1 where the candidate reproduces the second checksum too.
    [[nodiscard]] std::span<const std::uint8_t> SecondFor(std::uint32_t init) const;

  private:
    void SolveGroups(bool once);

    FormulaSweep sweep_;
    std::vector<std::uint8_t> bytes_;
    std::vector<std::uint8_t> secondBytes_;
    std::optional<std::uint32_t> target_;
    std::optional<std::uint32_t> secondTarget_;
    std::uint32_t firstInit_;
    std::uint32_t groups_;
    std::vector<std::vector<LaneMatch>> found_; // per group of polynomials
    std::atomic<std::uint32_t> nextGroup_ = 0;
    std::atomic<bool> stop_ = false;
    std::thread helper_;
    std::vector<std::uint32_t> offsets_; // per init, into polys_
    std::vector<std::uint16_t> polys_;
    std::vector<std::uint8_t> seconds_;
};

} // namespace kelvo
