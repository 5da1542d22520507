#pragma once

#include <array>
#include <cstdint>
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

// Two uppercase digits of a byte at `out`.
inline char* Put(char* out, std::uint8_t byte) {
    out[0] = kUpper[byte >> 4];
    out[1] = kUpper[byte & 0xF];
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
