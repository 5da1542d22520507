#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kelvo {

// The order of a value's bytes in memory or in a frame: the most significant first, or the least.
enum class ByteOrder { Big, Little };

// How a checksum reads its data: one byte at a time, or as 16- or 32-bit words from memory in
// that byte order, as a microcontroller's CRC unit reads flash. Sums and Fletcher-32 take bytes
// or 16-bit words.
enum class DataFeed { Bytes, Le16, Be16, Le32, Be32 };

// "bytes", "le16", "be16", "le32", "be32", any case; nullopt for another text.
[[nodiscard]] std::optional<DataFeed> ParseDataFeed(std::string_view name);
[[nodiscard]] std::string_view DataFeedName(DataFeed feed);
// 1 for bytes, else 2 or 4: the data's length must be a multiple of it.
[[nodiscard]] std::size_t DataFeedWordSize(DataFeed feed);
// The byte order of a feed's words; big for bytes.
[[nodiscard]] constexpr ByteOrder DataFeedOrder(DataFeed feed) {
    return feed == DataFeed::Le16 || feed == DataFeed::Le32 ? ByteOrder::Little : ByteOrder::Big;
}

// Stores the low bytes.size() bytes of `value` in `order`.
template <typename Value>
constexpr void StoreValue(Value value, ByteOrder order, std::span<std::uint8_t> bytes) {
    const std::size_t count = bytes.size();
    for (std::size_t i = 0; i < count; ++i)
        bytes[order == ByteOrder::Little ? i : count - 1 - i] =
            static_cast<std::uint8_t>(value >> (8 * i));
}

// The value that `bytes` hold in `order`; it must have room for them all.
template <typename Value>
[[nodiscard]] constexpr Value LoadValue(std::span<const std::uint8_t> bytes, ByteOrder order) {
    Value value = 0;
    const std::size_t count = bytes.size();
    for (std::size_t i = 0; i < count; ++i)
        value = static_cast<Value>(value << 8) | bytes[order == ByteOrder::Big ? i : count - 1 - i];
    return value;
}

} // namespace kelvo
