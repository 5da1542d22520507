/*
 * Checks and reads the free-text arguments. Each check returns an empty string for good text, or a
 * message naming the text in single quotes. Pixel rows become a cell byte or a column strip, and
 * segment letters and L=N wirings become lit flags and bit texts. The character checks convert
 * UTF-8 to the program's code page, which turns a character it lacks into '?'. The line helpers
 * strip or split text at "\n" and "\r\n".
 */
#include "cli/text_arguments.h"

#include <algorithm>

#include "core/codepage.h"

namespace kelvo::cli {
namespace {

bool IsOn(char c) {
    return c == '#' || c == 'X' || c == 'x';
}

bool IsOff(char c) {
    return c == '.' || c == '-';
}

std::optional<std::size_t> SegmentIndex(char letter) {
    // ASCII lower case is folded to upper, so 'g' and 'G' both give index 6; any other character
    // gives no index.
    const char upper =
        letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
    const std::size_t index = kSegmentLetters.find(upper);
    if (upper == '\0' || index == std::string_view::npos)
        return std::nullopt;
    return index;
}

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

} // namespace

std::string PixelRowProblem(std::string_view row, std::size_t longest, bool exactLength) {
    const std::string pixels = "'#', 'X' or 'x' for on, '.' or '-' for off";
    // The checks run in this order, so a row of the wrong length is reported for its length even
    // if it also holds bad pixels.
    if (exactLength && row.size() != longest)
        return Quoted(row) + " is not " + std::to_string(longest) + " pixels (" + pixels + ")";
    if (row.size() > longest)
        return Quoted(row) + " is longer than " + std::to_string(longest) + " pixels";
    if (!std::all_of(row.begin(), row.end(), [](char c) { return IsOn(c) || IsOff(c); }))
        return Quoted(row) + " holds a pixel other than " + pixels;
    return {};
}

std::uint8_t CellRowByte(std::string_view row) {
    std::uint8_t byte = 0;
    // Column 0 is bit 7, so "#.#" gives 0x80 | 0x20 = 0xA0. Columns past the eighth are ignored,
    // and a short row leaves the low bits off.
    for (std::size_t column = 0; column < row.size() && column < 8; ++column) {
        if (IsOn(row[column]))
            byte = static_cast<std::uint8_t>(byte | (0x80u >> column));
    }
    return byte;
}

ColumnGrid StripOfRows(const std::vector<std::string>& rows) {
    ColumnGrid strip;
    for (std::size_t row = 0; row < rows.size() && row < 8; ++row) {
        const std::string& pixels = rows[row];
        for (std::size_t column = 0;
             column < pixels.size() && column < static_cast<std::size_t>(ColumnGrid::kColumns);
             ++column) {
            if (IsOn(pixels[column]))
                strip.Toggle(static_cast<int>(8 * column + row));
        }
    }
    return strip;
}

std::string SegmentLettersProblem(std::string_view letters) {
    for (char letter : letters) {
        if (!SegmentIndex(letter))
            return Quoted(letters) + " holds a letter other than A to G and P";
    }
    return {};
}

std::array<bool, 8> LitSegments(std::string_view letters) {
    std::array<bool, 8> lit{};
    for (char letter : letters) {
        if (const auto index = SegmentIndex(letter))
            lit[*index] = true;
    }
    return lit;
}

std::string WiringProblem(std::string_view wiring) {
    if (wiring.size() < 2 || wiring[1] != '=' || !SegmentIndex(wiring[0]))
        return Quoted(wiring) + " is not a segment letter (A to G, P), '=' and a bit number";
    return {};
}

std::array<std::string, 8> BitTexts(const std::vector<std::string>& wirings) {
    std::array<std::string, 8> texts = {"0", "1", "2", "3", "4", "5", "6", "7"};
    for (const std::string& wiring : wirings) {
        // Wirings that fail the check are skipped. Valid ones replace a default in order, so a
        // later wiring of the same letter wins, and the text after '=' is kept unread: "B=9" puts
        // "9" in box 1.
        if (WiringProblem(wiring).empty())
            texts[*SegmentIndex(wiring[0])] = wiring.substr(2);
    }
    return texts;
}

std::string DroppedCharacterProblem(std::string_view text, BoxDigits digits) {
    const auto kept = [digits](char c) {
        const bool decimal = c >= '0' && c <= '9';
        switch (digits) {
        case BoxDigits::Decimal:
            return decimal;
        case BoxDigits::Hex:
            return decimal || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        case BoxDigits::Binary:
            return c == '0' || c == '1';
        case BoxDigits::Real:
            return decimal || c == '.' || c == ',';
        }
        return false;
    };
    const auto bad = std::find_if_not(text.begin(), text.end(), kept);
    if (bad == text.end())
        return {};
    // This list is indexed by the BoxDigits value, so it must keep the enum's order.
    constexpr const char* kKinds[] = {"decimal digits", "hex digits", "binary digits",
                                      "decimal digits, '.' and ','"};
    const auto byte = static_cast<unsigned char>(*bad);
    // A character outside ASCII is shown as the whole text shows it.
    const std::string character = byte < 0x80 ? std::string(1, *bad) : std::string("non-ASCII");
    return Quoted(text) + " holds '" + character + "'; the box takes " +
           kKinds[static_cast<int>(digits)] + " only";
}

std::string LengthProblem(std::string_view text, std::size_t longest) {
    // The length counts code-page bytes, not UTF-8 bytes.
    if (BytesFromUtf8(text).size() > longest)
        return Quoted(text) + " is longer than the box's " + std::to_string(longest) +
               " characters";
    return {};
}

std::string CharacterProblem(std::string_view text) {
    const std::string bytes = BytesFromUtf8(text);
    if (bytes.size() != 1)
        return Quoted(text) + " is not one character";
    // Conversion writes '?' for a character the code page lacks, so a '?' from any text other than
    // "?" itself means the character was missing.
    if (bytes == "?" && text != "?")
        return Quoted(text) + " is not a character of the program's code page";
    return {};
}

std::string SeparatorProblem(std::string_view separator) {
    if (std::string problem = CharacterProblem(separator); !problem.empty())
        return problem;
    const std::string bytes = BytesFromUtf8(separator);
    // CharacterProblem has ensured there is exactly one byte, so front() is that character.
    if (bytes.front() >= '0' && bytes.front() <= '9')
        return Quoted(separator) + " is a digit";
    return {};
}

char SeparatorOfDecimalPoint(std::string_view decimalPoint) {
    const std::string bytes = BytesFromUtf8(decimalPoint);
    // A symbol the code page lacks counts as none, as in the window.
    if (bytes.empty() || (bytes.front() == '?' && decimalPoint.front() != '?'))
        return '.';
    return bytes.front();
}

std::string WithoutFinalLineBreak(std::string text) {
    // Removes one "\n", then one "\r" before it: "a\r\n" gives "a" and "a\n\n" gives "a\n", while
    // a lone "\r" at the end stays.
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
    }
    return text;
}

std::vector<std::string> LinesOf(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // One '\r' is dropped before each split. "a\r\nb\n" gives {"a", "b"}, "a\n\nb" keeps its
        // empty middle line, and an empty text gives no lines.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

} // namespace kelvo::cli
