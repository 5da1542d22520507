/*
 * Tests CompareImages, which walks two images byte by byte and reports runs of differing bytes as
 * differ, only_a or only_b. Each run carries its inclusive range and the first byte of each side.
 * Options give an optional range to compare, an optional fill byte that stands in for missing
 * bytes, and a limit on kept differences, with the rest counted in `more`. Each table case also
 * runs with A and B swapped. Further tests cover start-address agreement and HoldsData.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/hex_text.h"
#include "core/image/image_compare.h"

namespace kelvo {
namespace {

constexpr Address kLast = std::numeric_limits<Address>::max();

// One segment of an image under test.
struct Data {
    Address address;
    std::vector<std::uint8_t> bytes;
};

// Builds an image from pieces with an optional start address, empty by default.
Image ImageOf(const std::vector<Data>& data, std::optional<Address> start = std::nullopt) {
    std::vector<Segment> segments;
    for (const Data& piece : data)
        segments.push_back({piece.address, SegmentBytes(piece.bytes.begin(), piece.bytes.end())});
    Image image(std::move(segments));
    image.start = start;
    return image;
}

// "differ 0x00000011-0x00000012 02/FF", a difference a line; "--" for no byte.
std::string Describe(const ImageComparison& comparison) {
    // Prints the byte as two hex digits, or "--" when that side holds no byte there.
    const auto byte = [](std::optional<std::uint8_t> value) {
        std::string text;
        if (value)
            AppendHexByte(text, *value);
        return value ? text : "--";
    };
    // Indexed by the kind's integer value, so the enum's order must be differ, only_a, only_b.
    static const char* const kKinds[] = {"differ", "only_a", "only_b"};
    std::string text;
    // Each difference prints only the first byte of each side: the Runs case shows 01/11 for the
    // run 0x1-0x2.
    for (const ImageDifference& difference : comparison.differences)
        text += std::string(kKinds[static_cast<int>(difference.kind)]) + " " +
                FormatRange(difference.range) + " " + byte(difference.a) + "/" +
                byte(difference.b) + "\n";
    // Differences past the limit are only counted, and only a nonzero count prints.
    if (comparison.more > 0)
        text += "more " + std::to_string(comparison.more) + "\n";
    return text;
}

// CompareOptions is given positionally as {range, fill byte, limit}.
struct CompareCase {
    const char* name;
    std::vector<Data> a;
    std::vector<Data> b;
    CompareOptions options;
    const char* differences;
};

// In KeptAndCounted, bytes 0, 2, 4 and 6 differ with a limit of 2, so two are kept and "more 2"
// counts the others. In GapAgainstOtherBytes, A's gap reads as FF; B's 00 00 at 0x2-0x3 differ and
// keep the only_b kind. B's FF at 0x10 matches the fill, but its 07 at 0x11 differs.
const CompareCase kCases[] = {
    {"SameBytes", {{0x10, {1, 2, 3, 4}}}, {{0x10, {1, 2}}, {0x12, {3, 4}}}, {}, ""},
    {"OneByte",
     {{0x10, {1, 2, 3}}},
     {{0x10, {1, 0xFF, 3}}},
     {},
     "differ 0x00000011-0x00000011 02/FF\n"},
    // Consecutive differing bytes are one range; an equal byte ends it.
    {"Runs",
     {{0x0, {0, 1, 2, 3, 4}}},
     {{0x0, {0, 0x11, 0x12, 3, 0x14}}},
     {},
     "differ 0x00000001-0x00000002 01/11\ndiffer 0x00000004-0x00000004 04/14\n"},
    {"DataInOneOnly",
     {{0x10, {1, 2, 3, 4}}},
     {{0x12, {3, 4, 5, 6}}},
     {},
     "only_a 0x00000010-0x00000011 01/--\nonly_b 0x00000014-0x00000015 --/05\n"},
    // A differing byte next to data in one image only: two ranges of their own kinds.
    {"DifferThenOnlyA",
     {{0x10, {1, 2}}},
     {{0x10, {9}}},
     {},
     "differ 0x00000010-0x00000010 01/09\nonly_a 0x00000011-0x00000011 02/--\n"},
    {"GapAgainstFillByte",
     {{0x0, {1}}, {0x4, {2}}},
     {{0x0, {1, 0xFF, 0xFF, 0xFF, 2}}},
     {std::nullopt, 0xFF, 20},
     ""},
    {"GapAgainstFillByteUnfilled",
     {{0x0, {1}}, {0x4, {2}}},
     {{0x0, {1, 0xFF, 0xFF, 0xFF, 2}}},
     {},
     "only_b 0x00000001-0x00000003 --/FF\n"},
    // With a fill byte only the bytes unlike it differ, against the fill byte.
    {"GapAgainstOtherBytes",
     {{0x0, {1}}, {0x5, {2}}},
     {{0x0, {1, 0xFF, 0, 0, 0xFF, 2}}, {0x10, {0xFF, 7}}},
     {std::nullopt, 0xFF, 20},
     "only_b 0x00000002-0x00000003 FF/00\nonly_b 0x00000011-0x00000011 FF/07\n"},
    {"InsideRange",
     {{0x0, {1, 2, 3, 4, 5, 6}}},
     {{0x0, {9, 2, 9, 9, 9, 9}}},
     {AddressRange{0x1, 0x3}, std::nullopt, 20},
     "differ 0x00000002-0x00000003 03/09\n"},
    {"RangeOutsideData",
     {{0x0, {1}}},
     {{0x0, {2}}},
     {AddressRange{0x10, kLast}, std::nullopt, 20},
     ""},
    {"LastAddress",
     {{kLast - 1, {1, 2}}},
     {{kLast - 1, {1, 3}}},
     {},
     "differ 0xFFFFFFFFFFFFFFFF-0xFFFFFFFFFFFFFFFF 02/03\n"},
    {"OnlyAToLastAddress",
     {{0x0, {1}}, {kLast - 1, {1, 2}}},
     {{0x0, {1}}},
     {AddressRange{0x0, kLast}, std::nullopt, 20},
     "only_a 0xFFFFFFFFFFFFFFFE-0xFFFFFFFFFFFFFFFF 01/--\n"},
    // Gaps of nearly 2^64 bytes cost nothing, with a fill byte too.
    {"HugeGaps",
     {{0x0, {1}}, {kLast, {2}}},
     {{0x0, {1}}, {kLast, {3}}},
     {std::nullopt, 0x00, 20},
     "differ 0xFFFFFFFFFFFFFFFF-0xFFFFFFFFFFFFFFFF 02/03\n"},
    {"KeptAndCounted",
     {{0x0, {1, 0, 1, 0, 1, 0, 1}}},
     {{0x0, {2, 0, 2, 0, 2, 0, 2}}},
     {std::nullopt, std::nullopt, 2},
     "differ 0x00000000-0x00000000 01/02\ndiffer 0x00000002-0x00000002 01/02\nmore 2\n"},
};

class ComparesImages : public testing::TestWithParam<CompareCase> {};

TEST_P(ComparesImages, ListsTheRangesThatDiffer) {
    const CompareCase& test = GetParam();
    const ImageComparison comparison =
        CompareImages(ImageOf(test.a), ImageOf(test.b), test.options);
    EXPECT_EQ(Describe(comparison), test.differences);
    // Both starts are empty in every table case, so Same() holds exactly when nothing is listed.
    EXPECT_EQ(comparison.Same(), std::string(test.differences).empty());
    // Swapping A and B swaps the kinds and bytes, not the ranges.
    const ImageComparison swapped = CompareImages(ImageOf(test.b), ImageOf(test.a), test.options);
    ASSERT_EQ(swapped.differences.size(), comparison.differences.size());
    for (std::size_t i = 0; i < swapped.differences.size(); ++i) {
        EXPECT_EQ(swapped.differences[i].range, comparison.differences[i].range);
        EXPECT_EQ(swapped.differences[i].a, comparison.differences[i].b);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ComparesImages, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ComparesImages, StartAddresses) {
    const std::vector<Data> data{{0x0, {1}}};
    // An empty start differs from a start of 0x0; it is not read as zero.
    const std::optional<Address> starts[] = {std::nullopt, 0x0, 0x4};
    for (const auto& startA : starts)
        for (const auto& startB : starts) {
            const ImageComparison comparison =
                CompareImages(ImageOf(data, startA), ImageOf(data, startB), {});
            EXPECT_EQ(comparison.startsAgree, startA == startB);
            // Same() also needs the starts to agree, even when no byte differs.
            EXPECT_EQ(comparison.Same(), startA == startB);
            EXPECT_TRUE(comparison.differences.empty());
        }
}

TEST(ComparesImages, HoldsDataInARange) {
    // Data at 0x10-0x11 and kLast; HoldsData is true when any byte of the image lies in the
    // inclusive range, so 0x12 to kLast - 1 holds none.
    const Image image = ImageOf({{0x10, {1, 2}}, {kLast, {3}}});
    const struct {
        AddressRange range;
        bool holds;
    } kRanges[] = {{{0x0, 0xF}, false},        {{0x0, 0x10}, true},   {{0x11, 0x20}, true},
                   {{0x12, kLast - 1}, false}, {{0x12, kLast}, true}, {{kLast, kLast}, true},
                   {{0x5, 0x5}, false}};
    for (const auto& [range, holds] : kRanges)
        EXPECT_EQ(HoldsData(image, range), holds) << FormatRange(range);
    // An empty image holds nothing, even over the whole address space.
    EXPECT_FALSE(HoldsData(Image(), {0x0, kLast}));
}

} // namespace
} // namespace kelvo
