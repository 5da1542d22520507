/*
 * Splits hex text into words at blanks, ',', ':' and '-', and appends each word's bytes to one
 * string. ReadByteList tracks the marks since the last word so that at most one stands between two
 * words, and hands each word to ReadWord. The first problem ends the reading and is returned with
 * the part of the text it quotes.
 */
#include "core/parse/byte_lists.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/digit_filters.h"
#include "core/hex_text.h"

namespace kelvo {
namespace {

constexpr std::array<bool, 256> kSeparators = [] {
    std::array<bool, 256> separators{};
    for (const char c : {' ', '\t', '\n', '\r', ',', ':', '-'})
        separators[static_cast<unsigned char>(c)] = true;
    return separators;
}();

[[nodiscard]] bool IsSeparator(char c) {
    return kSeparators[static_cast<unsigned char>(c)];
}

// A separator that is more than a blank.
[[nodiscard]] bool IsMark(char c) {
    return c == ',' || c == ':' || c == '-';
}

// The byte lists of many DATA arguments spend most of their reading time here.
[[nodiscard]] int HexValue(char c) {
    return kHexDigitValues[static_cast<unsigned char>(c)];
}

// The bytes of one word between separators, or why it is not whole bytes.
[[nodiscard]] std::string ReadWord(std::string_view word, std::string& bytes) {
    const bool prefixed = word.size() >= 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    const std::string_view digits = prefixed ? word.substr(2) : word;
    // Read two digits a byte while checking them; what was added goes again on a problem.
    const std::size_t before = bytes.size();
    // An odd count leaves a lone first digit, read alone into `first`, and the pairs start after
    // it: "0xA" gives first 10 and no pair, "123" gives first 1 and the pair 23.
    std::size_t i = digits.size() % 2;
    int first = i == 1 ? HexValue(digits[0]) : 0;
    bool digitsOnly = first >= 0;
    for (; digitsOnly && i < digits.size(); i += 2) {
        const int high = HexValue(digits[i]);
        const int low = HexValue(digits[i + 1]);
        digitsOnly = high >= 0 && low >= 0;
        bytes += static_cast<char>(high * 16 + low);
    }
    // Pairs appended before a bad digit are dropped again, and the first non-digit is named, so
    // "0xZZ" is reported for its 'Z' before the prefix is checked.
    if (!digitsOnly) {
        bytes.resize(before);
        for (const char c : digits) {
            if (HexValue(c) < 0)
                return "'" + ShownCharacter(c) + "' is not a hex digit";
        }
    }
    if (prefixed && digits.empty())
        return "'0x' without a hex digit";
    // With more than two digits, word[4] exists and is the first digit past the byte: "0x123" says
    // 0x12 is followed by '3'.
    if (prefixed && digits.size() > 2) {
        bytes.resize(before);
        return "'0x' gives one byte, " + std::string(word.substr(0, 4)) + " is followed by '" +
               ShownCharacter(word[4]) + "'";
    }
    if (!prefixed && digits.size() % 2 != 0) {
        bytes.resize(before);
        return QuotedText(word) + (digits.size() == 1
                                       ? " is not a whole byte: write two hex digits, "
                                         "or 0x and one or two"
                                       : " has an odd number of hex digits");
    }
    // "0x" with one digit: that digit is the byte.
    if (digits.size() % 2 != 0)
        bytes.insert(before, 1, static_cast<char>(first));
    return {};
}

} // namespace

ByteList ReadByteList(std::string_view text) {
    ByteList list;
    // Each byte takes at least two characters, so half the text's size covers any list that reads.
    list.bytes.reserve(text.size() / 2);
    // The ',', ':' and '-' since the last word: one may stand between two bytes, blanks anywhere.
    std::string_view marks;
    bool afterWord = false;
    const auto misplaced = [&](std::string_view where) {
        return ByteList{{},
                        QuotedText(marks) + " " + std::string(where) +
                            ": one ',', ':' or '-' may stand between two bytes, nowhere else",
                        marks,
                        true};
    };
    std::size_t i = 0;
    while (i < text.size()) {
        if (IsSeparator(text[i])) {
            // The view runs from the first mark to this one, with the blanks between included: ",
            // ," holds two marks.
            if (IsMark(text[i]))
                marks =
                    marks.empty()
                        ? text.substr(i, 1)
                        : text.substr(marks.data() - text.data(),
                                      i + 1 - static_cast<std::size_t>(marks.data() - text.data()));
            ++i;
            continue;
        }
        if (!afterWord && !marks.empty())
            return misplaced("before the first byte");
        // Between two words: "01, ,02" stops here with ', ,' quoted, while "01 , 02" reads.
        if (std::ranges::count_if(marks, IsMark) > 1)
            return misplaced("between two bytes");
        marks = {};
        afterWord = true;
        std::size_t end = i;
        while (end < text.size() && !IsSeparator(text[end]))
            ++end;
        const std::string_view word = text.substr(i, end - i);
        if (std::string problem = ReadWord(word, list.bytes); !problem.empty()) {
            const bool quotesPart = problem.starts_with(QuotedText(word));
            return {{}, std::move(problem), word, quotesPart};
        }
        i = end;
    }
    // A lone mark with no byte, as in ",", also ends here, since no word came to clear it; blanks
    // alone give no bytes and no problem.
    if (!marks.empty())
        return misplaced("after the last byte");
    return list;
}

// One blank between bytes and none at either end; empty bytes give empty text.
std::string FormatByteList(std::string_view bytes) {
    std::string text;
    for (const char byte : bytes) {
        if (!text.empty())
            text += ' ';
        AppendHexByte(text, static_cast<std::uint8_t>(byte));
    }
    return text;
}

} // namespace kelvo
