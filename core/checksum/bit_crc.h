#pragma once

#include <cstdint>
#include <span>

#include "core/crc/crc_model.h"

namespace kelvo {

// A CRC over a bit string, as a serial register takes the bits in the order they are sent (CAN's
// CRC-15 over a frame's bits, USB's CRC-5 over a token's 11): the string's order is the order
// the register takes, whatever the model's refin; init and poly as the catalogue writes them; a
// model with refout writes its xorout for the reflected register, so it is reflected back. The
// result is the register as sent most significant bit first.
[[nodiscard]] CrcValue CrcOfBits(const CrcModel& model, std::span<const std::uint8_t> bits);

// The register after `zeros` zero bits more, from `value`: what a serial register holds
// once it has taken them.
[[nodiscard]] std::uint64_t AfterZeroBits(std::uint64_t value, std::uint64_t poly, int width,
                                          int zeros);

} // namespace kelvo
