#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace kelvo {

inline constexpr std::size_t kSha256Bytes = 32;

// The SHA-256 digest of `bytes` (FIPS 180-4), from Nettle.
[[nodiscard]] std::array<std::uint8_t, kSha256Bytes> Sha256(std::span<const std::uint8_t> bytes);

} // namespace kelvo
