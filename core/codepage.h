#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kelvo {

// The program's 8-bit code page is Windows-1252. Its five undefined bytes (81, 8D, 8F, 90 and
// 9D hex) map to the control characters of the same code, so every byte round-trips.
[[nodiscard]] char32_t CharFromByte(unsigned char byte);
// The byte of a character, or nothing when the code page has no such character.
[[nodiscard]] std::optional<unsigned char> ByteFromChar(char32_t ch);

// The character at `text[i]` of UTF-8 text, advancing i past it; nothing, i left as it is, for a
// malformed sequence, an overlong form, a surrogate or a value beyond U+10FFFF.
[[nodiscard]] std::optional<char32_t> NextUtf8Char(std::string_view text, std::size_t& i);

// Text from outside the program (a command line, a file) as the program's bytes. Valid UTF-8 is
// read as characters, each mapped to its byte, "?" where the code page has none (as a typed
// character is); text that is not valid UTF-8 is taken as bytes of the code page as they are.
[[nodiscard]] std::string BytesFromUtf8(std::string_view text);
// The program's bytes as UTF-8 text.
[[nodiscard]] std::string Utf8FromBytes(std::string_view bytes);

} // namespace kelvo
