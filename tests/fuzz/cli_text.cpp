// The command line's readers of free text on any input: pixel rows, segment letters and wirings,
// separators, standard input's lines and the UTF-8 way in and out of the code page. No crash, and
// what a check accepts is read as the check says.
#include <bit>

#include "cli/text_arguments.h"
#include "core/codepage.h"
#include "fuzz_input.h"

namespace {

void Require(bool condition) {
    if (!condition)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvo;
    using namespace kelvo::cli;
    FuzzInput input(data, size);
    const std::string text = input.Rest();

    // Every byte string goes out as UTF-8 and comes back unchanged.
    Require(BytesFromUtf8(Utf8FromBytes(text)) == text);

    if (PixelRowProblem(text, 8, true).empty()) {
        Require(text.size() == 8);
        int on = 0;
        for (char c : text)
            on += c == '#' || c == 'X' || c == 'x';
        Require(std::popcount(CellRowByte(text)) == on);
    }
    const std::vector<std::string> lines = LinesOf(text);
    for (const std::string& line : lines)
        Require(line.find('\n') == std::string::npos);
    const ColumnGrid strip = StripOfRows(lines);
    for (int column = 0; column < ColumnGrid::kColumns; ++column)
        (void)strip.ColumnByte(column);

    const std::array<bool, 8> lit = LitSegments(text);
    if (SegmentLettersProblem(text).empty()) {
        for (char letter : text) {
            const char upper = letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter;
            Require(lit[kSegmentLetters.find(upper)]);
        }
    }
    const std::array<std::string, 8> bitTexts = BitTexts({text});
    if (WiringProblem(text).empty())
        Require(bitTexts[kSegmentLetters.find(text[0] >= 'a' ? text[0] - 'a' + 'A' : text[0])] ==
                text.substr(2));

    if (SeparatorProblem(text).empty())
        Require(BytesFromUtf8(text).size() == 1);
    (void)SeparatorOfDecimalPoint(text);
    const std::string withoutBreak = WithoutFinalLineBreak(text);
    Require(withoutBreak.size() <= text.size() &&
            text.compare(0, withoutBreak.size(), withoutBreak) == 0);
    return 0;
}
