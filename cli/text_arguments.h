#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/pixel_codes.h"

// The readers of the free text the command line takes: pixel rows, segment letters and wirings,
// the decimal separator and text read from standard input. The checks answer with the rule's
// message (empty when the text is good), which the parser shows as a usage error.
namespace kelvo::cli {

// A row of a drawing: "#", "X" or "x" is a pixel on, "." or "-" a pixel off.
[[nodiscard]] std::string PixelRowProblem(std::string_view row, std::size_t longest,
                                          bool exactLength);
// The byte of a character-cell row of eight pixels, m1 (bit 7) to 5 (bit 0).
[[nodiscard]] std::uint8_t CellRowByte(std::string_view row);
// The strip of the column-graphics editor drawn by up to eight rows of up to 32 pixels, top row
// first; a row shorter than the strip leaves the rest off.
[[nodiscard]] ColumnGrid StripOfRows(const std::vector<std::string>& rows);

// The segments A, B, C, D, E, F, G and P, in this order.
inline constexpr std::string_view kSegmentLetters = "ABCDEFGP";
[[nodiscard]] std::string SegmentLettersProblem(std::string_view letters);
// Which segments the letters light, either case.
[[nodiscard]] std::array<bool, 8> LitSegments(std::string_view letters);
// A wiring "L=TEXT": segment letter L drives the bit TEXT names (read only when L is lit).
[[nodiscard]] std::string WiringProblem(std::string_view wiring);
// The texts of the eight bit boxes: their start texts "0" to "7", then the wirings in order.
[[nodiscard]] std::array<std::string, 8> BitTexts(const std::vector<std::string>& wirings);

// The characters a number box keeps; its change handler drops every other one.
enum class BoxDigits { Decimal, Hex, Binary, Real };
// What the box would drop from the text, as a problem naming the first such character; a real
// number's box keeps decimal digits, "." and ",".
[[nodiscard]] std::string DroppedCharacterProblem(std::string_view text, BoxDigits digits);
// A text longer than a box's length limit.
[[nodiscard]] std::string LengthProblem(std::string_view text, std::size_t longest);

// A character given on the command line (UTF-8): exactly one character of the code page. A
// character the code page lacks would be read as "?", as the window reads a typed one.
[[nodiscard]] std::string CharacterProblem(std::string_view text);
// A decimal separator given on the command line: one character of the code page, not a digit.
[[nodiscard]] std::string SeparatorProblem(std::string_view separator);
// The separator of the C library's locale: the first character of its decimal point (read as
// UTF-8), "." when it has none or the code page lacks it.
[[nodiscard]] char SeparatorOfDecimalPoint(std::string_view decimalPoint);

// Text read from standard input, without the one line break that ends it, if any ("\n" or
// "\r\n"), as `echo` and editors leave one.
[[nodiscard]] std::string WithoutFinalLineBreak(std::string text);
// Lines of a text, split at "\n" or "\r\n"; a final line break ends the last line rather than
// starting an empty one.
[[nodiscard]] std::vector<std::string> LinesOf(std::string_view text);

} // namespace kelvo::cli
