#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// Hex decoding and encoding for the record formats, by table: tens of megabytes of records are
// read and written per image.
namespace kelvo::hex_digits {

inline constexpr std::array<std::int8_t, 256> kValues = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(-1);
    for (int digit = 0; digit < 10; ++digit)
        values['0' + digit] = static_cast<std::int8_t>(digit);
    for (int digit = 0; digit < 6; ++digit) {
        values['A' + digit] = static_cast<std::int8_t>(10 + digit);
        values['a' + digit] = static_cast<std::int8_t>(10 + digit);
    }
    return values;
}();

inline constexpr char kUpper[] = "0123456789ABCDEF";

// The byte that two characters spell, indexed by the first plus 256 times the second; -1 when
// either is not a hex digit. One lookup a byte instead of two.
inline const std::array<std::int16_t, 65536> kPairValues = [] {
    std::array<std::int16_t, 65536> values{};
    for (int second = 0; second < 256; ++second) {
        for (int first = 0; first < 256; ++first) {
            const int high = kValues[static_cast<std::size_t>(first)];
            const int low = kValues[static_cast<std::size_t>(second)];
            values[static_cast<std::size_t>(first | second << 8)] =
                static_cast<std::int16_t>(high < 0 || low < 0 ? -1 : high << 4 | low);
        }
    }
    return values;
}();

// Decodes `size` characters, two per byte, into `out` (an odd last character is checked, not
// stored) and adds the bytes to `sum`. Returns false when one is not a hex digit.
inline bool Decode(const char* text, std::size_t size, std::uint8_t* out, unsigned& sum) {
    int bad = 0;
    const std::size_t pairs = size / 2;
    const auto* chars = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t i = 0; i < pairs; ++i) {
        const int value = kPairValues[chars[2 * i] | static_cast<unsigned>(chars[2 * i + 1]) << 8];
        bad |= value;
        out[i] = static_cast<std::uint8_t>(value);
        sum += out[i];
    }
    if (size % 2 != 0)
        bad |= kValues[chars[size - 1]];
    return bad >= 0;
}

// The first character of `text` that is not a hex digit.
[[nodiscard]] inline char FirstNonHex(const char* text, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i)
        if (kValues[static_cast<unsigned char>(text[i])] < 0)
            return text[i];
    return '0';
}

// The two uppercase digits of each byte.
inline constexpr std::array<char, 512> kPairs = [] {
    std::array<char, 512> pairs{};
    for (int byte = 0; byte < 256; ++byte) {
        pairs[static_cast<std::size_t>(2 * byte)] = kUpper[byte >> 4];
        pairs[static_cast<std::size_t>(2 * byte + 1)] = kUpper[byte & 0xF];
    }
    return pairs;
}();

// Two uppercase digits of a byte at `out`.
inline char* Put(char* out, std::uint8_t byte) {
    std::memcpy(out, kPairs.data() + 2u * byte, 2);
    return out + 2;
}

// A character as the error messages show it: itself when printable, else its code.
[[nodiscard]] inline std::string Shown(char c) {
    const auto code = static_cast<unsigned char>(c);
    if (code >= 0x20 && code < 0x7F)
        return std::string("'") + c + "'";
    std::string text = "the byte 0x";
    text += kUpper[code >> 4];
    text += kUpper[code & 0xF];
    return text;
}

} // namespace kelvo::hex_digits
