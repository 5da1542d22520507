/*
 * Turns text of hex digits into bytes, inverts a byte given as hex, and renders bytes for
 * messages, showing printable ASCII as it is and any other byte as \xHH.
 */
#include "core/hex_text.h"

#include "core/digit_filters.h"
#include "core/number_text.h"

namespace kelvo {

std::uint8_t ByteAt(std::string_view data, std::size_t index) {
    return static_cast<std::uint8_t>(HexDigitValue(data[2 * index]) * 16 +
                                     HexDigitValue(data[2 * index + 1]));
}

std::string BytesOfDigits(std::string_view data) {
    // An odd final digit is dropped: five digits give two bytes.
    std::string bytes(data.size() / 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(ByteAt(data, i));
    return bytes;
}

std::string InvertHexByte(std::string_view hexText) {
    // The "$" prefix has ParseInteger read the text as hex, and the cast keeps the low 8 bits:
    // "1FF" becomes 0xFF, then "00", and "3C" becomes "C3".
    const auto value = static_cast<std::uint8_t>(ParseInteger("$" + std::string(hexText)));
    return FormatHex(static_cast<std::uint8_t>(~value), 2);
}

std::string EscapedByte(std::uint8_t byte) {
    std::string text = "\\x";
    AppendHexByte(text, byte);
    return text;
}

std::string ShownCharacter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // 0x7F (DEL) and the control bytes are escaped: a newline shows as "\x0A".
    if (byte >= 0x20 && byte < 0x7F)
        return std::string(1, c);
    return EscapedByte(byte);
}

std::string QuotedText(std::string_view text) {
    std::string shown;
    for (const char c : text)
        shown += ShownCharacter(c);
    return "'" + shown + "'";
}

} // namespace kelvo
