#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kelvo {

// Upper-case hex digits, as every text the program writes has them.
inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// Each character's hex digit value (either case), -1 for the others: one load a character, for
// the readers of many megabytes of digits.
inline constexpr std::array<std::int8_t, 256> kHexDigitValues = [] {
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

// A byte's two upper-case hex digits, the high one first.
[[nodiscard]] constexpr std::array<char, 2> HexPair(std::uint8_t byte) {
    return {kHexDigits[byte >> 4], kHexDigits[byte & 15]};
}

// A byte as two upper-case hex digits: "0E".
[[nodiscard]] inline std::string HexByteText(std::uint8_t byte) {
    const std::array<char, 2> pair = HexPair(byte);
    return {pair.begin(), pair.end()};
}

inline void AppendHexByte(std::string& text, std::uint8_t byte) {
    const std::array<char, 2> pair = HexPair(byte);
    text.append(pair.data(), pair.size());
}

// A byte of a data text: hex digits, two per byte, `index` counting bytes.
[[nodiscard]] std::uint8_t ByteAt(std::string_view data, std::size_t index);
// Every whole byte of a data text, as characters.
[[nodiscard]] std::string BytesOfDigits(std::string_view data);

// Bitwise NOT of the low 8 bits of a hex text, as two digits; throws ConversionError for a text
// that is not hex.
[[nodiscard]] std::string InvertHexByte(std::string_view hexText);

// A byte that a message cannot show as it is: "\xHH".
[[nodiscard]] std::string EscapedByte(std::uint8_t byte);
// A character as a message quotes it: printable ASCII as it is, any other byte as "\xHH".
[[nodiscard]] std::string ShownCharacter(char c);
// Text in single quotes as a message quotes it, each character as ShownCharacter shows it.
[[nodiscard]] std::string QuotedText(std::string_view text);

} // namespace kelvo
