/*
 * Checks HexDump's text for images built from address and byte pieces, with an optional start
 * address set afterwards. Each case gives the whole expected output: rows of 16 bytes at addresses
 * that are multiples of 16, hex in two groups of eight, then a character column. A gap between
 * pieces gets its own line after the row it begins in, and the start address comes last. The dump
 * is gathered by a callback that receives one line at a time.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/image/hex_dump.h"

namespace kelvo {
namespace {

// The highest address; the LastAddress case needs the gap size and the final row computed without
// overflow.
constexpr Address kLast = std::numeric_limits<Address>::max();

// One segment to place; the bytes are a std::string so text literals can serve as data.
struct Data {
    Address address;
    std::string bytes;
};

// One table row: its name becomes the test name, and `lines` is the whole expected output, each
// line ending in a newline.
struct DumpCase {
    const char* name;
    std::vector<Data> data;
    std::optional<Address> start;
    const char* lines;
};

// In UnalignedData, 0x13 lies 3 bytes into the row at 0x10, so three blank columns come before 41.
// In Ascii, only 0x20 to 0x7E print as themselves and every other byte shows as a dot, 0x00
// included.
const DumpCase kCases[] = {
    {"LinesAndStart",
     {{0x08000000, "The quick brown fox jumps ov"}},
     0x08000004,
     "0x08000000  54 68 65 20 71 75 69 63  6B 20 62 72 6F 77 6E 20  |The quick brown |\n"
     "0x08000010  66 6F 78 20 6A 75 6D 70  73 20 6F 76              |fox jumps ov    |\n"
     "start 0x08000004\n"},
    {"UnalignedData",
     {{0x13, "AB"}},
     std::nullopt,
     "0x00000010           41 42                                    |   AB           |\n"},
    // A gap inside one line shows as blanks and has its line after it.
    {"TwoPiecesInALine",
     {{0x0, "ab"}, {0x4, "c"}},
     std::nullopt,
     "0x00000000  61 62       63                                    |ab  c           |\n"
     "gap 0x00000002-0x00000003 (2 bytes)\n"},
    {"GapOverLines",
     {{0x0, "0123456789abcdef"}, {0x30, "xy"}, {0x3E, "z"}},
     std::nullopt,
     "0x00000000  30 31 32 33 34 35 36 37  38 39 61 62 63 64 65 66  |0123456789abcdef|\n"
     "gap 0x00000010-0x0000002F (32 bytes)\n"
     "0x00000030  78 79                                      7A     |xy            z |\n"
     "gap 0x00000032-0x0000003D (12 bytes)\n"},
    {"AcrossALineEnd",
     {{0xE, "wxyz"}, {0x1000, "q"}},
     std::nullopt,
     "0x00000000                                             77 78  |              wx|\n"
     "0x00000010  79 7A                                             |yz              |\n"
     "gap 0x00000012-0x00000FFF (4078 bytes)\n"
     "0x00001000  71                                                |q               |\n"},
    {"Ascii",
     {{0x0, std::string("\x1F\x20\x7E\x7F\x80\xFF\x00", 7)}},
     std::nullopt,
     "0x00000000  1F 20 7E 7F 80 FF 00                              |. ~....         |\n"},
    {"LastAddress",
     {{0x0, "a"}, {kLast, "b"}},
     std::nullopt,
     "0x00000000  61                                                |a               |\n"
     "gap 0x00000001-0xFFFFFFFFFFFFFFFE (18446744073709551614 bytes)\n"
     "0xFFFFFFFFFFFFFFF0                                                62  |               b|\n"},
};

class DumpsImages : public testing::TestWithParam<DumpCase> {};

TEST_P(DumpsImages, SixteenBytesALine) {
    const DumpCase& test = GetParam();
    std::vector<Segment> segments;
    for (const Data& piece : test.data)
        segments.push_back({piece.address, SegmentBytes(piece.bytes.begin(), piece.bytes.end())});
    // The start is assigned after construction, so a case with no start leaves it empty and prints
    // no start line.
    Image image(std::move(segments));
    image.start = test.start;
    std::string text;
    // The callback receives each line without a newline; appending one here lets the result match
    // the table's text.
    HexDump(image, [&](std::string_view line) { text += std::string(line) + "\n"; });
    EXPECT_EQ(text, test.lines);
}

// Names each instance after its row, as Cases/DumpsImages.SixteenBytesALine/<name>.
INSTANTIATE_TEST_SUITE_P(Cases, DumpsImages, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelvo
