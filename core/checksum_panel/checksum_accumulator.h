#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/checksum_panel/panel_checksums.h"

namespace kelvo {

// The panel's results of data that arrive in pieces, in constant memory for data of any length:
// Finish gives exactly what ComputeChecksums gives for the data text of all pieces together,
// errors included. The pieces are hex digits of a data text (a pair may straddle two pieces) or
// bytes, which count as their upper-case digits. The reversed CRC-8 is computed in the same
// forward pass, so data that cannot be read twice (a pipe) need not be kept.
class ChecksumAccumulator {
  public:
    explicit ChecksumAccumulator(ChecksumParameters parameters);

    void AddDigits(std::string_view digits);
    void AddBytes(std::span<const std::uint8_t> bytes);

    [[nodiscard]] std::uint64_t DigitCount() const { return digits_; }
    // As ComputeChecksums: a malformed parameter throws ConversionError at the step that reads
    // it, `results` holding what came before.
    void Finish(bool inverted, ChecksumResults& results) const;

  private:
    // A CRC register and whether the data so far have needed the polynomial, which matters only
    // when the polynomial box is malformed.
    struct Register {
        std::uint32_t value = 0;
        bool needsPolynomial = false;
    };

    void AddByte(std::uint8_t byte);
    void AddBytesWithPolynomials(std::span<const std::uint8_t> bytes);

    ChecksumParameters parameters_;
    std::optional<std::uint32_t> init8_;
    std::optional<std::uint32_t> poly8_;
    std::optional<std::uint32_t> init16_;
    std::optional<std::uint32_t> poly16_;
    // Table k takes a register through k + 1 bytes at once (see AddBytesWithPolynomials); what
    // four give: bench/README.md, "Checksums of a file".
    static constexpr std::size_t kBytesAtOnce = 4;
    template <typename Value> using Tables = std::array<std::array<Value, 256>, kBytesAtOnce>;
    Tables<std::uint8_t> crc8Tables_{};
    Tables<std::uint8_t> crc8InverseTables_{};
    Tables<std::uint32_t> crc16Tables_{};

    std::uint64_t digits_ = 0;
    std::optional<char> pendingDigit_;
    std::uint64_t bytes_ = 0;
    std::uint32_t byteSum_ = 0;
    std::uint32_t digitCodeSum_ = 0;
    // Modulo 15, all the check digit needs, so that data of any length keep it exact.
    std::uint32_t contactIdSumMod15_ = 0;
    std::uint8_t xor_ = 0;
    Register crc8_;
    Register crc16_;
    // The reversed CRC-8 as the bytes' Horner sum under the inverse of the CRC step (see Finish).
    std::uint8_t crc8ReversedInverse_ = 0;
};

} // namespace kelvo
