#pragma once

#include <cstdint>
#include <span>

#include "core/byte_order.h"

namespace kelvo {

// Checksums of a message's bytes. Sums and Fletcher-32 may read the message as 16-bit words
// (DataFeed::Le16 or Be16), an odd last byte padded with zero.
// The whole sum, not reduced to any width.
[[nodiscard]] std::uint64_t SumOf(std::span<const std::uint8_t> message, DataFeed words);
[[nodiscard]] std::uint8_t XorOf(std::span<const std::uint8_t> message);
// The Intel HEX record checksum: the two's complement of the byte sum's low byte.
[[nodiscard]] std::uint8_t IntelHexChecksumOf(std::span<const std::uint8_t> message);
// The ones'-complement sum of `width` (8, 16 or 32) bits, as RFC 1071 and LIN add: the message
// read as words of the feed's size (bytes, or 16- or 32-bit words, the last padded with zero
// bytes), each carry out of the top bit added back in at the bottom.
[[nodiscard]] std::uint32_t OnesComplementSum(std::span<const std::uint8_t> message, int width,
                                              DataFeed words);
// Fletcher-8 as u-blox UBX and others use it: two byte sums modulo 256, the first of the bytes,
// the second of the first after each byte, returned as first << 8 | second (stored first first).
[[nodiscard]] std::uint16_t Fletcher8(std::span<const std::uint8_t> message);
[[nodiscard]] std::uint16_t Fletcher16(std::span<const std::uint8_t> message);
[[nodiscard]] std::uint32_t Fletcher32(std::span<const std::uint8_t> message, DataFeed words);
[[nodiscard]] std::uint32_t Adler32(std::span<const std::uint8_t> message);
// The Contact ID check digit, "1" to "F" as 1 to 15: 15 less the sum of the bytes modulo 15, a
// zero byte counting 10.
[[nodiscard]] std::int32_t ContactIdDigit(std::span<const std::uint8_t> message);
// A byte's part of the Contact ID sum: a zero byte counts 10.
[[nodiscard]] constexpr std::uint32_t ContactIdValue(std::uint8_t byte) {
    return byte == 0 ? 10 : byte;
}
// The check digit of a Contact ID sum, or of the sum modulo 15, at any size.
[[nodiscard]] constexpr std::int32_t ContactIdDigitOfSum(std::uint64_t sum) {
    return static_cast<std::int32_t>(15 - sum % 15);
}

} // namespace kelvo
