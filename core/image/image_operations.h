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
// Without the runs of `byte` at least `minLength` long (at least 1), wherever they lie in a
// segment, its ends too; the rest of the data stays where it is.
[[nodiscard]] Image Unfill(Image image, std::uint8_t byte, std::uint64_t minLength);
// The widest bus Split takes, in bytes.
inline constexpr unsigned kMaxSplitWidth = 16;

// One memory of a `width`-byte bus (2 to kMaxSplitWidth, `index` below it): the bytes whose address
// modulo `width` is `index`, each at its address divided by `width`. The start address, the
// processor's, is kept.
[[nodiscard]] Image Split(Image image, unsigned width, unsigned index);
// The bytes of each `width`-byte word (2 or 4; words aligned on their address) in the other
// order: a byte at A moves to A XOR (width - 1), so the bytes of a word cut by a segment's end
// move too, and the gaps move with them. The start address is kept.
[[nodiscard]] Image ByteSwap(Image image, unsigned width);

} // namespace kelvo
