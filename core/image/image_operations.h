#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/image/image.h"

namespace kelvo {

// Every address, the start address too, moved by `offset`; throws ImageError naming the lowest
// address that would go below 0 or past 64 bits.
[[nodiscard]] Image Offset(Image image, std::int64_t offset);
// Only the bytes inside any of the ranges.
[[nodiscard]] Image Crop(Image image, std::span<const AddressRange> ranges);
// Only the bytes outside all of the ranges.
[[nodiscard]] Image Exclude(Image image, std::span<const AddressRange> ranges);
// The gaps inside `range` (by default from the lowest to the highest address) filled with
// `byte`; throws ImageError when that would add more than kMaxFilledBytes.
[[nodiscard]] Image Fill(Image image, std::uint8_t byte, std::optional<AddressRange> range);

} // namespace kelvo
