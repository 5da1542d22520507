/*
 * Converts between UTF-8 text and the program's single-byte code page. CharFromByte and
 * ByteFromChar map one byte to one character, through a table for bytes 80..9F hex and unchanged
 * elsewhere. NextUtf8Char decodes one checked UTF-8 character. BytesFromUtf8 walks text with it
 * and maps each character to a byte, and Utf8FromBytes encodes each byte's character back as
 * UTF-8.
 */
#include "core/codepage.h"

#include <array>

namespace kelvo {
namespace {

// Bytes 80..9F; the rest of the code page equals Latin-1.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

std::optional<char32_t> NextUtf8Char(std::string_view text, std::size_t& i) {
    // Reads text[i] without a bounds check, so callers must keep i below text.size(); a byte under
    // 80 hex is a whole character.
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = 0;
    char32_t ch = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        ch = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        ch = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        ch = lead & 0x07;
    } else {
        return std::nullopt;
    }
    // Rejects a sequence cut short by the end of the text before any continuation byte is read.
    if (text.size() - i < static_cast<std::size_t>(length))
        return std::nullopt;
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        // Each continuation byte adds six bits: E2 82 AC gives 2, then 82 hex, then 20AC hex.
        ch = (ch << 6) | (next & 0x3F);
    }
    constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // An overlong form decodes below the smallest value its length can hold: C0 80 gives 0, which
    // is under 80 hex, so it is rejected.
    if (ch < kSmallest[length] || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))
        return std::nullopt;
    i += static_cast<std::size_t>(length);
    return ch;
}

std::string BytesFromUtf8(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::optional<char32_t> ch = NextUtf8Char(text, i);
        // One bad sequence anywhere makes the whole input count as code-page bytes, and the bytes
        // already mapped are discarded.
        if (!ch)
            return std::string(text);
        bytes.push_back(static_cast<char>(ByteFromChar(*ch).value_or('?')));
    }
    return bytes;
}

std::string Utf8FromBytes(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (char byte : bytes) {
        const char32_t ch = CharFromByte(static_cast<unsigned char>(byte));
        if (ch < 0x80) {
            text.push_back(static_cast<char>(ch));
        } else if (ch < 0x800) {
            text.push_back(static_cast<char>(0xC0 | (ch >> 6)));
            text.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
        } else {
            text.push_back(static_cast<char>(0xE0 | (ch >> 12)));
            text.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
            text.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
        }
    }
    return text;
}

char32_t CharFromByte(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F)
        return kHighControls[byte - 0x80];
    return byte;
}

std::optional<unsigned char> ByteFromChar(char32_t ch) {
    // Most text is ASCII or Latin-1, which the code page keeps as it is.
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return static_cast<unsigned char>(ch);
    // Characters from 80 to 9F hex, and those above FF hex, are searched for in the table; the
    // index of a match plus 80 hex is the byte.
    for (unsigned i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == ch)
            return static_cast<unsigned char>(0x80 + i);
    }
    return std::nullopt;
}

} // namespace kelvo
