/*
 * Tests the checks and conversions behind text arguments: pixel rows for cell and column bitmaps,
 * seven-segment letters and bit wirings, and the choice and check of a decimal separator. It also
 * covers the characters and length a digit box accepts, and how standard input loses its final
 * line break or splits into lines. An empty problem string means the input is accepted.
 */
#include "cli/text_arguments.h"

#include <gtest/gtest.h>

namespace kelvo::cli {
namespace {

struct RowRow {
    const char* row;
    std::size_t longest;
    bool exactLength;
    const char* problem;
};

// With exactLength the row must hold exactly longest pixels. Without it the row may hold up to
// longest pixels, so the empty row passes. Messages quote the offending row.
constexpr RowRow kRows[] = {
    {"#......#", 8, true, ""},
    {"X--X-..#", 8, true, ""},
    {"#..x...X", 8, true, ""},
    {"#.......#", 8, true,
     "'#.......#' is not 8 pixels ('#', 'X' or 'x' for on, '.' or '-' for off)"},
    {"#..o....", 8, true,
     "'#..o....' holds a pixel other than '#', 'X' or 'x' for on, '.' or '-' for off"},
    {"", 32, false, ""},
    {"##", 32, false, ""},
    {"#################################", 32, false,
     "'#################################' is longer than 32 pixels"},
};

TEST(PixelRows, ChecksAndBytes) {
    for (const RowRow& row : kRows) {
        SCOPED_TRACE(row.row);
        EXPECT_EQ(PixelRowProblem(row.row, row.longest, row.exactLength), row.problem);
    }
    // The leftmost pixel is bit 7. '..X-X...' lights positions 2 and 4, which are bits 5 and 3,
    // giving 0x20 + 0x08 = 0x28.
    EXPECT_EQ(CellRowByte("#......#"), 0x81);
    EXPECT_EQ(CellRowByte("..X-X..."), 0x28);
    // Square n of the strip is column n / 8, row n % 8; the top row is bit 0.
    const ColumnGrid strip = StripOfRows({"#.#", "..#", "..#", "..#", "..#", "..#", "..#", ".##"});
    // Column 0 is lit only in the top row, so it reads bit 0. Column 1 is lit only in the bottom
    // row, so it reads bit 7. Column 3 lies past the three-pixel width and reads 0.
    EXPECT_EQ(strip.ColumnByte(0), 0x01);
    EXPECT_EQ(strip.ColumnByte(1), 0x80);
    EXPECT_EQ(strip.ColumnByte(2), 0xFF);
    EXPECT_EQ(strip.ColumnByte(3), 0x00);
}

TEST(Segments, LettersAndWirings) {
    EXPECT_EQ(SegmentLettersProblem("ABdgP"), "");
    EXPECT_EQ(SegmentLettersProblem("AH"), "'AH' holds a letter other than A to G and P");
    // Indices 0 to 6 are A to G and index 7 is P; letters of either case count.
    EXPECT_EQ(LitSegments("bgP"),
              (std::array<bool, 8>{false, true, false, false, false, false, true, true}));
    EXPECT_EQ(WiringProblem("P=31"), "");
    EXPECT_EQ(WiringProblem("c="), "");
    EXPECT_EQ(WiringProblem("P31"),
              "'P31' is not a segment letter (A to G, P), '=' and a bit number");
    // Each segment's default text is its own index, a later wiring of the same letter wins, and
    // the text after '=' is kept as written.
    EXPECT_EQ(BitTexts({"A=7", "p=x", "A=9"}),
              (std::array<std::string, 8>{"9", "1", "2", "3", "4", "5", "6", "x"}));
}

struct SeparatorRow {
    const char* decimalPoint;
    char separator;
};

// Only '.' and ',' are taken from the locale; an empty or multi-byte decimal point falls back to
// '.'.
constexpr SeparatorRow kSeparators[] = {
    {".", '.'}, {",", ','}, {"", '.'}, {"\xD9\xAB", '.'}, // the Arabic decimal separator
};

TEST(Separator, OfTheLocalesDecimalPoint) {
    for (const SeparatorRow& row : kSeparators) {
        SCOPED_TRACE(row.decimalPoint);
        EXPECT_EQ(SeparatorOfDecimalPoint(row.decimalPoint), row.separator);
    }
    EXPECT_EQ(SeparatorProblem(","), "");
    EXPECT_EQ(SeparatorProblem("\xC2\xB7"), ""); // a middle dot, one byte of the code page
    EXPECT_EQ(SeparatorProblem(",,"), "',,' is not one character");
    EXPECT_EQ(SeparatorProblem("5"), "'5' is a digit");
    EXPECT_EQ(SeparatorProblem("\xE4\xB8\xAD"), "'\xE4\xB8\xAD' is not a character of the "
                                                "program's code page");
}

struct BoxTextRow {
    const char* text;
    BoxDigits digits;
    const char* problem;
};

// The message names the first character the box would drop. Hex takes either case but no 0x
// prefix, and empty text passes.
constexpr BoxTextRow kBoxTexts[] = {
    {"255", BoxDigits::Decimal, ""},
    {"-1", BoxDigits::Decimal, "'-1' holds '-'; the box takes decimal digits only"},
    {"1e400", BoxDigits::Real, "'1e400' holds 'e'; the box takes decimal digits, '.' and ',' only"},
    {"1,5", BoxDigits::Real, ""},
    {"0.25", BoxDigits::Real, ""},
    {"aF09", BoxDigits::Hex, ""},
    {"0x41", BoxDigits::Hex, "'0x41' holds 'x'; the box takes hex digits only"},
    {"0102", BoxDigits::Binary, "'0102' holds '2'; the box takes binary digits only"},
    {"", BoxDigits::Binary, ""},
};

TEST(BoxText, WhatTheBoxWouldDrop) {
    for (const BoxTextRow& row : kBoxTexts) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(DroppedCharacterProblem(row.text, row.digits), row.problem);
    }
    // Text of exactly the box's length passes.
    EXPECT_EQ(LengthProblem("100", 2), "'100' is longer than the box's 2 characters");
    EXPECT_EQ(LengthProblem("FF", 2), "");
}

TEST(StandardInput, LinesAndTheFinalBreak) {
    EXPECT_EQ(WithoutFinalLineBreak("Hi\r\n"), "Hi");
    EXPECT_EQ(WithoutFinalLineBreak("Hi\n\n"), "Hi\n");
    EXPECT_EQ(WithoutFinalLineBreak("Hi"), "Hi");
    // Lines end at LF or CRLF and inner empty lines stay. A final break adds no line, and empty
    // input gives no lines.
    EXPECT_EQ(LinesOf("a\r\nb\n\nc"), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(LinesOf("a\n"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(LinesOf(""), std::vector<std::string>{});
}

} // namespace
} // namespace kelvo::cli
