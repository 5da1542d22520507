/*
 * Converts one number among the value converter's four boxes (decimal, hex, character and binary)
 * and provides byte-level text helpers around them. ConvertBoxText cleans the source box's text
 * and hands it to ConvertValue, which parses it in the source's base and fills the other boxes.
 * The character and binary forms are filled only for values up to 255.
 */
#include "core/converters.h"

#include "core/digit_filters.h"
#include "core/hex_text.h"
#include "core/number_text.h"

namespace kelvo {
namespace {

std::int32_t ParseHex(std::string_view digits) {
    return ParseInteger("$" + std::string(digits));
}

ConvertedValue FromDecimal(std::string_view cleaned) {
    ConvertedValue value;
    value.decimal = cleaned;
    const std::int32_t v = ParseInteger(cleaned);
    // Above 16777215 the hex box stays empty, and so do the character and binary boxes.
    if (v > 0xFFFFFF)
        return value;
    value.hex = FormatHex(v, 2);
    // Only values that fit in one byte get a character and a binary form: "300" fills the hex box
    // but leaves those two empty.
    if (v <= 255) {
        value.character = CharacterOf(static_cast<std::uint8_t>(v));
        value.binary = BinaryDigits(static_cast<std::uint8_t>(v));
    }
    return value;
}

ConvertedValue FromHex(std::string_view cleaned) {
    ConvertedValue value;
    value.hex = cleaned;
    const std::int32_t v = ParseHex(cleaned);
    value.decimal = FormatDecimal(v);
    if (v <= 255) {
        value.character = CharacterOf(static_cast<std::uint8_t>(v));
        value.binary = BinaryDigits(static_cast<std::uint8_t>(v));
    }
    return value;
}

ConvertedValue FromCode(std::uint8_t code) {
    return {FormatDecimal(code), FormatHex(code, 2), CharacterOf(code), BinaryDigits(code)};
}

} // namespace

ConvertedValue ConvertValue(ConverterBox source, std::string_view cleaned) {
    switch (source) {
    case ConverterBox::Decimal:
        return FromDecimal(cleaned);
    case ConverterBox::Hex:
        return FromHex(cleaned);
    case ConverterBox::Character:
        // Any length other than one leaves the other boxes empty and keeps the text as typed.
        if (cleaned.size() != 1)
            return {"", "", std::string(cleaned), ""};
        return FromCode(static_cast<std::uint8_t>(cleaned.front()));
    case ConverterBox::Binary: {
        ConvertedValue value = FromCode(BinaryValue(cleaned));
        // The binary box keeps its cleaned digits rather than the eight-digit form: "100000001"
        // stays as typed, while BinaryValue reads only its last eight digits, so decimal shows 1.
        value.binary = cleaned;
        return value;
    }
    }
    // Reached only for a value outside the enumeration; it leaves every box empty.
    return {};
}

std::string CleanConverterText(ConverterBox source, std::string_view text) {
    switch (source) {
    case ConverterBox::Decimal:
        return KeepDecimalDigits(text);
    case ConverterBox::Hex:
        return KeepHexDigits(text);
    case ConverterBox::Binary:
        return KeepBinaryDigits(text);
    case ConverterBox::Character:
        break;
    }
    return std::string(text);
}

ConvertedValue ConvertBoxText(ConverterBox source, std::string_view text) {
    const std::string cleaned = CleanConverterText(source, text);
    // An empty cleaned text empties every box without any parsing.
    if (cleaned.empty())
        return {};
    return ConvertValue(source, cleaned);
}

std::optional<std::string> MirroredBits(std::string_view binaryBoxText) {
    if (binaryBoxText.size() != 8)
        return std::nullopt;
    return std::string(binaryBoxText.rbegin(), binaryBoxText.rend());
}

std::string BinaryDigits(std::uint8_t value) {
    std::string digits(8, '0');
    for (int bit = 0; bit < 8; ++bit) {
        // Bit 0 lands in the last character: 5 gives "00000101".
        if (value & (1u << bit))
            digits[static_cast<std::size_t>(7 - bit)] = '1';
    }
    return digits;
}

std::uint8_t BinaryValue(std::string_view binaryDigits) {
    unsigned value = 0;
    unsigned weight = 1;
    // The weight stops the loop after eight digits; any character other than '1' counts as 0.
    for (auto digit = binaryDigits.rbegin(); digit != binaryDigits.rend() && weight <= 128;
         ++digit, weight <<= 1) {
        if (*digit == '1')
            value += weight;
    }
    return static_cast<std::uint8_t>(value);
}

std::string CharacterOf(std::uint8_t code) {
    return code == 0 ? std::string() : std::string(1, static_cast<char>(code));
}

std::string HexToText(std::string_view hexDigits) {
    std::string text;
    if (hexDigits.size() % 2 != 0)
        return text;
    text.reserve(hexDigits.size() / 2);
    for (std::size_t i = 0; i < hexDigits.size() / 2; ++i) {
        const std::uint8_t byte = ByteAt(hexDigits, i);
        // Zero bytes are skipped: "410042" gives two characters, 41 and 42 hex.
        if (byte != 0)
            text += static_cast<char>(byte);
    }
    return text;
}

std::string TextToHex(std::string_view text) {
    std::string hex;
    hex.reserve(2 * text.size());
    for (const char c : text)
        AppendHexByte(hex, static_cast<std::uint8_t>(c));
    return hex;
}

void InvertHexPairs(std::string_view hex, std::string& inverted) {
    inverted.clear();
    inverted.reserve(hex.size());
    // The output is cleared first so that a throw leaves only the pairs already inverted; an odd
    // length makes the last piece a single character.
    for (std::size_t i = 0; i < hex.size(); i += 2)
        inverted += InvertHexByte(hex.substr(i, 2));
}

} // namespace kelvo
