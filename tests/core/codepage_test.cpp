/*
 * Tests the mapping between single bytes of a one-byte code page and Unicode characters, and
 * between such byte strings and UTF-8. Known rows are checked both ways, each byte from 0 to 255
 * must round-trip, and a byte string must survive a trip out to UTF-8 and back.
 */
#include "core/codepage.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

struct CodeRow {
    unsigned char byte;
    char32_t ch;
};
// Rows mix bytes that map to the code point of the same number (0x01, 0x81, 0xFF) with bytes
// mapped elsewhere (0x80, 0x8A, 0x99).
constexpr CodeRow kCodes[] = {
    {0x01, 0x0001}, {0x41, U'A'},   {0x7F, 0x007F}, {0x80, 0x20AC}, {0x81, 0x0081},
    {0x8A, 0x0160}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x99, 0x2122},
    {0x9D, 0x009D}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE4, 0x00E4}, {0xFF, 0x00FF},
};

TEST(Codepage, KnownCharacters) {
    for (const auto& row : kCodes) {
        SCOPED_TRACE(static_cast<int>(row.byte));
        EXPECT_EQ(CharFromByte(row.byte), row.ch);
        EXPECT_EQ(ByteFromChar(row.ch), row.byte);
    }
}

TEST(Codepage, EveryByteRoundTrips) {
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(ByteFromChar(CharFromByte(static_cast<unsigned char>(b))), b);
}

TEST(Codepage, CharactersOutsideHaveNoByte) {
    // 0x0080 has no byte although byte 0x80 exists, because that byte maps to 0x20AC instead.
    for (char32_t ch : {char32_t{0x0080}, char32_t{0x0100}, char32_t{0x20AD}, U'\u0416'})
        EXPECT_FALSE(ByteFromChar(ch).has_value());
}

} // namespace
} // namespace kelvo

namespace kelvo {
namespace {

struct Utf8Row {
    const char* utf8;
    const char* bytes;
};

// Valid UTF-8 maps character by character ("?" for one the code page lacks); anything else is
// taken as bytes.
constexpr Utf8Row kUtf8Rows[] = {
    {"Hi", "Hi"},
    {"\xC3\xA9", "\xE9"},             // é
    {"\xE2\x82\xAC", "\x80"},         // €
    {"\xCE\xA9", "?"},                // Ω
    {"\xF0\x9F\x98\x80", "?"},        // an emoji
    {"\xE9t\xE9", "\xE9t\xE9"},       // Latin-1 bytes, not UTF-8
    {"\xC0\x80", "\xC0\x80"},         // an overlong form
    {"\xED\xA0\x80", "\xED\xA0\x80"}, // a surrogate
};

TEST(Codepage, ReadsUtf8) {
    for (const Utf8Row& row : kUtf8Rows) {
        SCOPED_TRACE(row.utf8);
        EXPECT_EQ(BytesFromUtf8(row.utf8), row.bytes);
    }
}

TEST(Codepage, EveryByteGoesOutAsUtf8AndBack) {
    std::string bytes;
    for (int byte = 1; byte < 256; ++byte)
        bytes += static_cast<char>(byte);
    // Going out, byte 0xE9 becomes the two-byte UTF-8 of U+00E9 and 0x80 the three-byte UTF-8 of
    // U+20AC.
    EXPECT_EQ(Utf8FromBytes("\xE9\x80"), "\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(BytesFromUtf8(Utf8FromBytes(bytes)), bytes);
}

} // namespace
} // namespace kelvo
