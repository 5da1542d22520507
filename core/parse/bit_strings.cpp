/*
 * Reads a bit string one character at a time: '0' and '1' each add an element, blanks, tabs and
 * '_' are passed over, and any other character stops the reading.
 */
#include "core/parse/bit_strings.h"

#include <string>

#include "core/hex_text.h"

namespace kelvo {
namespace {

[[nodiscard]] bool IsGap(char c) {
    return c == ' ' || c == '\t' || c == '_';
}

} // namespace

Parsed<BitString> ReadBitString(std::string_view text) {
    BitString bits;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '0' || c == '1') {
            bits.push_back(static_cast<std::uint8_t>(c - '0'));
        } else if (!IsGap(c)) {
            // Positions count from 1: in "01_x" the 'x' is character 4.
            return {std::nullopt,
                    QuotedText(text) + " is not a bit string: " + QuotedText(text.substr(i, 1)) +
                        " at character " + std::to_string(i + 1) + " is no binary digit"};
        }
    }
    // Empty text, or gaps alone, ends here.
    if (bits.empty())
        return {std::nullopt, QuotedText(text) + " holds no binary digit"};
    return {std::move(bits), {}};
}

} // namespace kelvo
