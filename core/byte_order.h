#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kelvo {

// The order of a value's bytes in memory or in a frame: the most significant first, or the least.
enum class ByteOrder { Big, Little };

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
