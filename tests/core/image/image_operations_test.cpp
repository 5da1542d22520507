/*
 * Tests for assembling images from pieces with ImageBuilder and for the changes made to a whole
 * image: Offset, Crop, Exclude, Fill, Overwrite, Unfill, Split and ByteSwap. Results are compared
 * as text, either the space-separated ranges from Ranges below or the listing Describe gives. Most
 * suites are tables, each row a named gtest parameter. Many rows sit at the top of the 64-bit
 * address space, where one past a segment's end wraps to 0. A closing randomized test checks the
 * changes against their byte-by-byte definitions, written as maps from address to byte.
 */
#include <gtest/gtest.h>
#include <limits>

#include <map>
#include <random>

#include "core/image/image_file.h"
#include "core/image/image_operations.h"
#include "image_text.h"

namespace kelvo {
namespace {

// Formats every range of the image, joined by single spaces, so an empty image gives an empty
// string; the tables below compare against this text.
std::string Ranges(const Image& image) {
    std::string text;
    for (const AddressRange& range : image.Ranges())
        text += (text.empty() ? "" : " ") + FormatRange(range);
    return text;
}

Image ImageOf(std::vector<Segment> segments) {
    return Image(std::move(segments));
}

// Bytes from, from + 1 and so on, wrapping past 255; when from is the low byte of the segment's
// address, each byte equals its own address's low byte, which lets a test see whether bytes stayed
// at their addresses.
SegmentBytes Counting(std::size_t size, std::uint8_t from = 0) {
    SegmentBytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(from + i);
    return bytes;
}

// The second Add touches the first (0x00-0x0F, then 0x10-0x13), so the two join into 0x00-0x13;
// the 21 bytes counted are those 20 plus the lone byte at 0x100.
TEST(BuildsImages, JoinsTouchingDataAndNamesConflicts) {
    ImageBuilder builder("a.hex and b.hex");
    builder.Add(0x10, Counting(4, 0x10));
    builder.Add(0x00, Counting(16));
    // Overlapping data with equal bytes is accepted: 0x12 and 0x13 already hold 0x12 and 0x13.
    builder.Add(0x12, Counting(2, 0x12)); // the same bytes again
    builder.Add(0x100, Counting(1));
    const Image image = builder.Build();
    EXPECT_EQ(Ranges(image), "0x00000000-0x00000013 0x00000100-0x00000100");
    EXPECT_EQ(image.Size(), 21u);

    ImageBuilder conflicting("a.hex and b.hex");
    conflicting.Add(0x00, Counting(16));
    // Against 0..15 from 0x00, these bytes differ at 0x06, 0x07 and 0x09 but agree at 0x04, 0x05
    // and 0x08; the message spans the first to the last differing address, 0x06-0x09, taking in
    // the agreeing 0x08.
    conflicting.Add(0x04, {std::vector<std::uint8_t>{4, 5, 0, 0, 8, 0}});
    try {
        (void)conflicting.Build();
        FAIL() << "no error";
    } catch (const ImageError& error) {
        // For bytes added without an input's name, the message starts with the name the builder
        // was given.
        EXPECT_STREQ(error.what(), "a.hex and b.hex: different bytes at 0x00000006-0x00000009");
    }
}

// Inputs merged: a conflict names the two inputs whose bytes differ, in the order given, and the
// addresses where the earlier one's bytes differ.
struct MergeCase {
    // Each input is added as a one-segment image under its name; error is the exact message Build
    // must throw.
    const char* name;
    std::vector<std::pair<const char*, Segment>> inputs;
    const char* error;
};

// In AcrossTwoInputsNamesTheFirst the 0xEE bytes at 0x0C-0x13 differ from both a.hex (0x0C-0x0F)
// and b.hex (0x10-0x13), yet only a.hex's part is named; in AnEarlierInputAtAHigherAddress,
// a.hex's 9 at 0x08 meets c.hex's 8 there.
const MergeCase kMergeCases[] = {
    {"LaterTwoDiffer",
     {{"a.hex", {0x100, Counting(4)}},
      {"b.hex", {0x00, Counting(16)}},
      {"c.hex", {0x04, {4, 5, 0, 7}}}},
     "b.hex and c.hex: different bytes at 0x00000006-0x00000006"},
    {"InsideWhatAnotherJoined",
     {{"a.hex", {0x00, Counting(16)}},
      {"b.hex", {0x10, Counting(16, 0x10)}},
      {"c.hex", {0x18, {0x18, 0, 0, 0x1B}}}},
     "b.hex and c.hex: different bytes at 0x00000019-0x0000001A"},
    {"AcrossTwoInputsNamesTheFirst",
     {{"a.hex", {0x00, Counting(16)}},
      {"b.hex", {0x10, Counting(16, 0x10)}},
      {"c.hex", {0x0C, SegmentBytes(8, 0xEE)}}},
     "a.hex and c.hex: different bytes at 0x0000000C-0x0000000F"},
    {"AnEarlierInputAtAHigherAddress",
     {{"a.hex", {0x08, {9}}}, {"b.hex", {0x100, Counting(1)}}, {"c.hex", {0x00, Counting(16)}}},
     "a.hex and c.hex: different bytes at 0x00000008-0x00000008"},
    {"AtTheLastAddress",
     {{"a.elf", {0xFFFFFFFFFFFFFFF0, Counting(16)}},
      {"b.elf", {0xFFFFFFFFFFFFFFF8, SegmentBytes(8, 0)}}},
     "a.elf and b.elf: different bytes at 0xFFFFFFFFFFFFFFF8-0xFFFFFFFFFFFFFFFF"},
};

class MergesInputs : public testing::TestWithParam<MergeCase> {};

TEST_P(MergesInputs, NamesTheTwoThatDiffer) {
    // Here the builder's own name is not in the messages, only the two inputs' names.
    ImageBuilder merged("a.hex and b.hex and c.hex");
    for (const auto& [name, segment] : GetParam().inputs) {
        std::vector<Segment> segments{segment};
        merged.Add(ImageOf(std::move(segments)), name);
    }
    try {
        (void)merged.Build();
        FAIL() << "no error";
    } catch (const ImageError& error) {
        EXPECT_STREQ(error.what(), GetParam().error);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, MergesInputs, testing::ValuesIn(kMergeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Data up to the last address merges with data that agrees, and data at 0 stays apart from it.
TEST(BuildsImages, UpToTheLastAddress) {
    ImageBuilder builder("a.elf");
    builder.Add(0xFFFFFFFFFFFFFFF0, Counting(16));
    builder.Add(0, Counting(2));
    // Bytes 12..15 at 0xFFFFFFFFFFFFFFFC agree with the last four bytes of the first add, so they
    // merge without a conflict.
    builder.Add(0xFFFFFFFFFFFFFFFC, Counting(4, 12));
    const Image image = builder.Build();
    // The top range ends at the last address and does not join the data at 0, though one past
    // 0xFFFFFFFFFFFFFFFF wraps to 0.
    EXPECT_EQ(Ranges(image), "0x00000000-0x00000001 0xFFFFFFFFFFFFFFF0-0xFFFFFFFFFFFFFFFF");
    EXPECT_EQ(image.Size(), 18u);
}

// Data at both ends of the 32-bit space costs memory for its bytes only.
TEST(BuildsImages, SparseDataCostsItsBytesOnly) {
    ImageBuilder builder("sparse");
    builder.Add(0xFFFFFFF0, Counting(16));
    builder.Add(0, Counting(16));
    const Image image = builder.Build();
    std::size_t held = 0;
    for (const Segment& segment : image.Segments())
        held += segment.bytes.capacity();
    EXPECT_EQ(Ranges(image), "0x00000000-0x0000000F 0xFFFFFFF0-0xFFFFFFFF");
    // The data is 32 bytes; the bound of 64 leaves room for vector slack while showing the gap of
    // nearly 4 GiB was not allocated.
    EXPECT_LE(held, 64u);
    // Gaps lists the empty range between data, not the space before the first byte or after the
    // last.
    EXPECT_EQ(image.Gaps(), (std::vector<AddressRange>{{0x10, 0xFFFFFFEF}}));
}

TEST(ChangesImages, OffsetMovesDataAndStart) {
    Image image = ImageOf({{0x08000000, Counting(4)}});
    image.start = 0x08000001;
    // A negative offset moves data down: 0x08000000 - 0x08000000 is 0, and the start address moves
    // with it, 0x08000001 to 1.
    const Image moved = Offset(std::move(image), -0x08000000);
    EXPECT_EQ(Ranges(moved), "0x00000000-0x00000003");
    EXPECT_EQ(moved.start, 1u);
    // 0x10 - 0x11 would fall below 0, so the whole change is refused.
    EXPECT_THROW((void)Offset(ImageOf({{0x10, Counting(4)}}), -0x11), ImageError);
}

// 2^64 - 1, the highest Address.
constexpr Address kLast = 0xFFFFFFFFFFFFFFFF;

struct OffsetErrorCase {
    const char* name;
    std::vector<Segment> segments;
    std::optional<Address> start;
    std::int64_t offset;
    const char* error;
};

// The lowest address moved out of range is named, whichever part of the image holds it.
const OffsetErrorCase kOffsetErrors[] = {
    {"BelowZeroNamesTheFirstAddress",
     {{0x08000000, Counting(28)}},
     std::nullopt,
     -0x08000020,
     "the offset moves 0x08000000 below 0"},
    {"PastTheLastAddressInsideData",
     {{0x8000000000000000, Counting(4)}},
     std::nullopt,
     0x7FFFFFFFFFFFFFFE,
     "the offset moves 0x8000000000000002 past the last address"},
    {"PastTheLastAddressInALaterSegment",
     {{0x10, Counting(4)}, {0xFFFFFFFFFFFFFF00, Counting(16)}},
     std::nullopt,
     0xF8,
     "the offset moves 0xFFFFFFFFFFFFFF08 past the last address"},
    {"TheStartAddressBelowTheData",
     {{0x100, Counting(4)}},
     0x10,
     -0x20,
     "the offset moves the start address 0x00000010 below 0"},
    {"DataBelowTheStartAddress",
     {{0x10, Counting(4)}},
     0x18,
     -0x1C,
     "the offset moves 0x00000010 below 0"},
};

class RefusesOffsets : public testing::TestWithParam<OffsetErrorCase> {};

// Worked rows: in DataBelowTheStartAddress an offset of -0x1C takes both the data at 0x10 and the
// start 0x18 below 0, and 0x10 is named; in PastTheLastAddressInsideData, 0x8000000000000000 and
// 0x8000000000000001 land on 0xFFFFFFFFFFFFFFFE and 0xFFFFFFFFFFFFFFFF, so 0x8000000000000002 is
// the first out.
TEST_P(RefusesOffsets, NamingTheLowestAddressMovedOut) {
    Image image = ImageOf(GetParam().segments);
    image.start = GetParam().start;
    try {
        (void)Offset(std::move(image), GetParam().offset);
        FAIL() << "no error";
    } catch (const ImageError& error) {
        EXPECT_STREQ(error.what(), GetParam().error);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, RefusesOffsets, testing::ValuesIn(kOffsetErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// Data that ends at the last address, 2^64 - 1: its End() wraps to 0, which no change may take for
// an address.
TEST(ChangesImages, UpToTheLastAddress) {
    // Two touching 16-byte segments ending at the last address, built afresh for each change
    // because Crop and Exclude each take an image of their own.
    const auto top = [] {
        return ImageOf({{kLast - 0x1F, Counting(16)}, {kLast - 0xF, Counting(16)}});
    };
    // No single int64 offset reaches from 0x10 to 0xFFFFFFFFFFFFFFF0, so two steps are taken: 0x10
    // + 0x7FFFFFFFFFFFFFFF is 0x800000000000000F, and adding 0x7FFFFFFFFFFFFFE1 lands on
    // 0xFFFFFFFFFFFFFFF0.
    const Image moved = Offset(ImageOf({{0x10, Counting(16)}}), 0x7FFFFFFFFFFFFFFF);
    EXPECT_EQ(Ranges(Offset(moved, 0x7FFFFFFFFFFFFFE1)), "0xFFFFFFFFFFFFFFF0-0xFFFFFFFFFFFFFFFF");

    const std::vector<AddressRange> twoRanges{{kLast - 0x1F, kLast - 0x1C}, {kLast - 7, kLast - 4}};
    EXPECT_EQ(Ranges(Crop(top(), twoRanges)),
              "0xFFFFFFFFFFFFFFE0-0xFFFFFFFFFFFFFFE3 0xFFFFFFFFFFFFFFF8-0xFFFFFFFFFFFFFFFB");
    // Excluding leaves 0xE4-0xF7 as one range though it spans both input segments, and 0xFC up to
    // the last address.
    EXPECT_EQ(Ranges(Exclude(top(), twoRanges)),
              "0xFFFFFFFFFFFFFFE4-0xFFFFFFFFFFFFFFF7 0xFFFFFFFFFFFFFFFC-0xFFFFFFFFFFFFFFFF");

    // Fill without a range fills from the first data byte to the last, here 0xE4-0xFB with 0xEE,
    // giving one 32-byte segment.
    const Image filled =
        Fill(ImageOf({{kLast - 0x1F, Counting(4)}, {kLast - 3, Counting(4)}}), 0xEE, std::nullopt);
    EXPECT_EQ(Ranges(filled), "0xFFFFFFFFFFFFFFE0-0xFFFFFFFFFFFFFFFF");
    ASSERT_EQ(filled.Size(), 32u);
    EXPECT_EQ(filled.Segments()[0].bytes[4], 0xEE);
    // The last byte keeps the data's own value, Counting(4)'s 3 at the last address.
    EXPECT_EQ(filled.Segments()[0].bytes[31], 3);
    const Image filledToTheTop =
        Fill(ImageOf({{kLast - 0x1F, Counting(4)}}), 0xEE, AddressRange{kLast - 0x1F, kLast});
    EXPECT_EQ(Ranges(filledToTheTop), "0xFFFFFFFFFFFFFFE0-0xFFFFFFFFFFFFFFFF");
    // Bytes over a range that lies wholly in data gives its bytes; here the two at the very top.
    EXPECT_EQ(filledToTheTop.Bytes({kLast - 1, kLast}).value().size(), 2u);
}

struct RangeCase {
    const char* name;
    std::vector<AddressRange> ranges;
    const char* cropped;
    const char* excluded;
};

// The image 0x00-0x0F and 0x20-0x2F throughout.
const RangeCase kRangeCases[] = {
    {"Inside",
     {{0x04, 0x07}},
     "0x00000004-0x00000007",
     "0x00000000-0x00000003 0x00000008-0x0000000F 0x00000020-0x0000002F"},
    {"AcrossTheGap",
     {{0x0C, 0x23}},
     "0x0000000C-0x0000000F 0x00000020-0x00000023",
     "0x00000000-0x0000000B 0x00000024-0x0000002F"},
    {"OverlappingRanges",
     {{0x00, 0x05}, {0x03, 0x08}},
     "0x00000000-0x00000008",
     "0x00000009-0x0000000F 0x00000020-0x0000002F"},
    {"TouchingRanges",
     {{0x20, 0x21}, {0x22, 0x2F}},
     "0x00000020-0x0000002F",
     "0x00000000-0x0000000F"},
    {"Nothing", {{0x10, 0x1F}}, "", "0x00000000-0x0000000F 0x00000020-0x0000002F"},
    {"Everything", {{0, 0xFFFFFFFFFFFFFFFF}}, "0x00000000-0x0000000F 0x00000020-0x0000002F", ""},
};

class CropsAndExcludes : public testing::TestWithParam<RangeCase> {};

TEST_P(CropsAndExcludes, Ranges) {
    // Built twice, once for Crop and once for Exclude, since each consumes its image.
    const auto image = [] { return ImageOf({{0x00, Counting(16)}, {0x20, Counting(16, 0x20)}}); };
    const Image cropped = Crop(image(), GetParam().ranges);
    EXPECT_EQ(Ranges(cropped), GetParam().cropped);
    // Exclude keeps what Crop drops within the data: Inside cuts 0x04-0x07 out, splitting
    // 0x00-0x0F in two.
    EXPECT_EQ(Ranges(Exclude(image(), GetParam().ranges)), GetParam().excluded);
    // Bytes stay at their addresses.
    for (const Segment& segment : cropped.Segments())
        EXPECT_EQ(segment.bytes.front(), static_cast<std::uint8_t>(segment.address));
}

INSTANTIATE_TEST_SUITE_P(Rows, CropsAndExcludes, testing::ValuesIn(kRangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChangesImages, FillsGapsOnly) {
    // Without a range only the space between data is filled: 0x02-0x03 get 0xEE, nothing before
    // 0x00 or after 0x04.
    const Image filled = Fill(ImageOf({{0x00, {1, 2}}, {0x04, {5}}}), 0xEE, std::nullopt);
    ASSERT_EQ(filled.Segments().size(), 1u);
    EXPECT_EQ(filled.Segments()[0].bytes, (SegmentBytes{1, 2, 0xEE, 0xEE, 5}));

    // With a range, the whole range is filled around the data, beyond it too, and existing bytes
    // are kept: 5 stays at 0x04.
    const Image ranged = Fill(ImageOf({{0x04, {5}}}), 0xFF, AddressRange{0x02, 0x07});
    EXPECT_EQ(Ranges(ranged), "0x00000002-0x00000007");
    EXPECT_EQ(ranged.Segments()[0].bytes, (SegmentBytes{0xFF, 0xFF, 5, 0xFF, 0xFF, 0xFF}));

    // An empty image has no data to span, so only the range given is filled.
    const Image empty = Fill(Image(), 0x00, AddressRange{0x10, 0x11});
    EXPECT_EQ(Ranges(empty), "0x00000010-0x00000011");
    // A range away from the data fills only itself: 0x11 and 0x14-0x1F stay empty.
    EXPECT_EQ(Ranges(Fill(ImageOf({{0x10, {1}}, {0x20, {2}}}), 0, AddressRange{0x12, 0x13})),
              "0x00000010-0x00000010 0x00000012-0x00000013 0x00000020-0x00000020");
}

TEST(ChangesImages, RefusesAHugeFill) {
    struct HugeFill {
        std::vector<Segment> segments;
        std::optional<AddressRange> range;
        const char* error;
    };
    // The limit is kMaxFilledBytes, 0x20000000 bytes added: the first row would add 0xFFFFFFEF,
    // and the third row's range 0x10-0x20000011 holds 0x20000002 bytes, one of them data already,
    // so it would add 0x20000001, one past the limit.
    const HugeFill fills[] = {
        {{{0, {1}}, {0xFFFFFFF0, {2}}},
         std::nullopt,
         "filling 0x00000000-0xFFFFFFF0 would add more than 536870912 bytes; fill a smaller range"},
        // 2^64 bytes, which a 64-bit count of the range's bytes takes for 0.
        {{},
         AddressRange{0, kLast},
         "filling 0x00000000-0xFFFFFFFFFFFFFFFF would add more than 536870912 bytes; fill a "
         "smaller range"},
        {{{0x10, {1}}},
         AddressRange{0x10, 0x11 + kMaxFilledBytes},
         "filling 0x00000010-0x20000011 would add more than 536870912 bytes; fill a smaller "
         "range"},
    };
    for (const HugeFill& fill : fills) {
        // Each row must throw; ADD_FAILURE rather than FAIL lets the loop go on to the other rows.
        try {
            (void)Fill(ImageOf(fill.segments), 0xFF, fill.range);
            ADD_FAILURE() << "no error: " << fill.error;
        } catch (const ImageError& error) {
            EXPECT_STREQ(error.what(), fill.error);
        }
    }
}

TEST(ChangesImages, OverwriteInPlaceAndAcrossGaps) {
    Image image = ImageOf({{0x00, Counting(4)}, {0x08, Counting(2, 8)}});
    // 0x02 lies inside the first segment, so its byte is replaced in place.
    image.Overwrite(0x02, std::vector<std::uint8_t>{0xAA});
    // 0x04 is one past the first segment's end, so writing there extends it to 0x00-0x04.
    image.Overwrite(0x04, std::vector<std::uint8_t>{0xBB});
    // The three bytes cover 0x06-0x08: 0x06-0x07 were a gap, so the write joins onto the segment
    // at 0x08, overwriting its 8 and keeping 9.
    image.Overwrite(0x06, std::vector<std::uint8_t>{0xCC, 0xDD, 0xEE});
    EXPECT_EQ(Ranges(image), "0x00000000-0x00000004 0x00000006-0x00000009");
    EXPECT_EQ(image.Segments()[0].bytes, (SegmentBytes{0, 1, 0xAA, 3, 0xBB}));
    EXPECT_EQ(image.Segments()[1].bytes, (SegmentBytes{0xCC, 0xDD, 0xEE, 9}));
    // 0x05 is still a gap, so Bytes over 0x03-0x06 gives no value at all rather than part of the
    // range.
    EXPECT_FALSE(image.Bytes({0x03, 0x06}));
    EXPECT_EQ(image.Bytes({0x07, 0x08})->size(), 2u);
}

// Values stored up to the last address, where one past a segment's end wraps to 0: in data that
// reaches it, across a gap before it and right after data that stops short of it.
TEST(ChangesImages, OverwriteUpToTheLastAddress) {
    // Shadows the file's kLast with the same value, taken from numeric_limits.
    constexpr Address kLast = std::numeric_limits<Address>::max();
    Image image = ImageOf({{0x00, Counting(2)}, {kLast - 7, Counting(8)}});
    // Replaces the last two bytes, 6 and 7, of the segment that ends at the last address.
    image.Overwrite(kLast - 1, std::vector<std::uint8_t>{0xAA, 0xBB});
    EXPECT_EQ(image.Segments()[1].bytes, (SegmentBytes{0, 1, 2, 3, 4, 5, 0xAA, 0xBB}));
    // 0xF6-0xF8: two new bytes before the segment plus its first byte, 0, overwritten by 0xEE, so
    // the segment grows down to 0xF6.
    image.Overwrite(kLast - 9, std::vector<std::uint8_t>{0xCC, 0xDD, 0xEE});
    EXPECT_EQ(Ranges(image), "0x00000000-0x00000001 0xFFFFFFFFFFFFFFF6-0xFFFFFFFFFFFFFFFF");
    // The data at 0 is untouched and stays apart from the top segment.
    EXPECT_EQ(image.Segments()[0].bytes, (SegmentBytes{0, 1}));
    EXPECT_EQ(image.Segments()[1].bytes,
              (SegmentBytes{0xCC, 0xDD, 0xEE, 1, 2, 3, 4, 5, 0xAA, 0xBB}));

    // The data stops at 0xFD, so the write at 0xFE-0xFF extends it to the last address.
    Image shortOfIt = ImageOf({{kLast - 3, Counting(2)}});
    shortOfIt.Overwrite(kLast - 1, std::vector<std::uint8_t>{0xAA, 0xBB});
    EXPECT_EQ(Ranges(shortOfIt), "0xFFFFFFFFFFFFFFFC-0xFFFFFFFFFFFFFFFF");
    EXPECT_EQ(shortOfIt.Segments()[0].bytes, (SegmentBytes{0, 1, 0xAA, 0xBB}));
}

// Unfill, split and byte swap over an image and what they leave. The rows whose name ends in
// "SrecCat" are srec_cat's output for the same input (-unfill, -split, -byte-swap).
struct ReshapeCase {
    const char* name;
    std::vector<Segment> segments;
    std::optional<Address> start;
    // Takes the image and returns the changed one; each row wraps its change and arguments in a
    // captureless lambda.
    Image (*change)(Image);
    const char* expected; // as Describe gives it
};

// 0x1001-0x100A: runs of FF at both ends and inside.
std::vector<Segment> Runs() {
    // 0x1001-0x1003, 0x1005-0x1006 and 0x1008-0x100A hold runs of FF of 3, 2 and 3 bytes, around
    // 01 at 0x1004 and 02 at 0x1007.
    return {{0x1001, {0xFF, 0xFF, 0xFF, 0x01, 0xFF, 0xFF, 0x02, 0xFF, 0xFF, 0xFF}}};
}

// Split keeps each byte whose address modulo the width equals the index, placed at the address
// divided by the width: width 2, index 0 keeps 0x1002, 0x1004 to 0x100A at 0x801-0x805. ByteSwap
// moves each byte to its address XOR (size - 1): size 2 sends 0x1001 to 0x1000 and 0x100A to
// 0x100B. Unfill drops runs of the byte at least the minimum long. Rows with a start address show
// it unchanged after every change.
const ReshapeCase kReshapeCases[] = {
    {"UnfillRunsAtTheEndsTooSrecCat", Runs(), std::nullopt,
     [](Image image) { return Unfill(std::move(image), 0xFF, 2); },
     "0x00001004: 01\n0x00001007: 02\n"},
    {"UnfillKeepsShorterRunsSrecCat", Runs(), std::nullopt,
     [](Image image) { return Unfill(std::move(image), 0xFF, 3); }, "0x00001004: 01 FF FF 02\n"},
    // srec_cat judges each record's part of a run alone; a run is one however it was written.
    {"UnfillJudgesTheWholeRun",
     {{0x2000, {0x01, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0x02}}, {0x3000, {0xEE, 0xEE}}},
     0x2003,
     [](Image image) { return Unfill(std::move(image), 0xEE, 5); },
     "0x00002000: 01\n0x00002006: 02\n0x00003000: EE EE\nstart 0x00002003\n"},
    {"UnfillAWholeSegment",
     {{0x10, {0xFF, 0xFF}}, {0x20, {0x00, 0xFF, 0x00}}},
     std::nullopt,
     [](Image image) { return Unfill(std::move(image), 0xFF, 2); },
     "0x00000020: 00 FF 00\n"},
    {"UnfillAHugeMinimumRemovesNothing", Runs(), std::nullopt,
     [](Image image) { return Unfill(std::move(image), 0xFF, ~std::uint64_t{0}); },
     "0x00001001: FF FF FF 01 FF FF 02 FF FF FF\n"},
    {"UnfillAtTheLastAddress",
     {{0xFFFFFFFFFFFFFFFC, {0x01, 0xFF, 0xFF, 0xFF}}},
     std::nullopt,
     [](Image image) { return Unfill(std::move(image), 0xFF, 1); },
     "0xFFFFFFFFFFFFFFFC: 01\n"},
    {"SplitEvenBytesSrecCat", Runs(), std::nullopt,
     [](Image image) { return Split(std::move(image), 2, 0); }, "0x00000801: FF 01 FF FF FF\n"},
    {"SplitOddBytesSrecCat", Runs(), std::nullopt,
     [](Image image) { return Split(std::move(image), 2, 1); }, "0x00000800: FF FF FF 02 FF\n"},
    {"SplitFourthBytesSrecCat", Runs(), 0x1005,
     [](Image image) { return Split(std::move(image), 4, 3); },
     "0x00000400: FF 02\nstart 0x00001005\n"},
    // A gap between two of the lane's bytes vanishes: 0x1003 is not in lane 0.
    {"SplitJoinsSegmentsAcrossAnotherLanesGap",
     {{0x1000, {0xA0, 0xA1, 0xA2}}, {0x1004, {0xA4, 0xA5, 0xA6}}},
     std::nullopt,
     [](Image image) { return Split(std::move(image), 2, 0); },
     "0x00000800: A0 A2 A4 A6\n"},
    {"SplitSegmentOutsideTheLane",
     {{0x1001, {0x01}}, {0x1010, {0x10, 0x11}}},
     std::nullopt,
     [](Image image) { return Split(std::move(image), 2, 0); },
     "0x00000808: 10\n"},
    {"SplitAtTheLastAddress",
     {{0xFFFFFFFFFFFFFFF0, Counting(16)}},
     std::nullopt,
     [](Image image) { return Split(std::move(image), 16, 15); },
     "0xFFFFFFFFFFFFFFF: 0F\n"},
    {"SplitFourLanesAtTheLastAddress",
     {{0xFFFFFFFFFFFFFFF0, Counting(16)}},
     std::nullopt,
     [](Image image) { return Split(std::move(image), 4, 1); },
     "0x3FFFFFFFFFFFFFFC: 01 05 09 0D\n"},
    {"ByteSwap2CutWordsSrecCat", Runs(), 0x1005,
     [](Image image) { return ByteSwap(std::move(image), 2); },
     "0x00001000: FF\n0x00001002: FF FF FF 01 02 FF FF FF\n0x0000100B: FF\nstart 0x00001005\n"},
    {"ByteSwap4CutWordsSrecCat", Runs(), std::nullopt,
     [](Image image) { return ByteSwap(std::move(image), 4); },
     "0x00001000: FF FF FF\n0x00001004: 02 FF FF 01\n0x00001009: FF FF FF\n"},
    {"ByteSwap4WholeWords",
     {{0x2000, Counting(8, 1)}},
     std::nullopt,
     [](Image image) { return ByteSwap(std::move(image), 4); },
     "0x00002000: 04 03 02 01 08 07 06 05\n"},
    {"ByteSwapInsideOneWord",
     {{0x1001, {0xAA, 0xBB}}},
     std::nullopt,
     [](Image image) { return ByteSwap(std::move(image), 4); },
     "0x00001001: BB AA\n"},
    {"ByteSwapTwoSegmentsInOneWord",
     {{0x1000, {0xAA}}, {0x1002, {0xBB, 0xCC}}},
     std::nullopt,
     [](Image image) { return ByteSwap(std::move(image), 4); },
     "0x00001000: CC BB\n0x00001003: AA\n"},
    {"ByteSwap2AtTheLastAddress",
     {{0xFFFFFFFFFFFFFFFD, {0x01, 0x02, 0x03}}},
     std::nullopt,
     [](Image image) { return ByteSwap(std::move(image), 2); },
     "0xFFFFFFFFFFFFFFFC: 01\n0xFFFFFFFFFFFFFFFE: 03 02\n"},
    {"ByteSwap4AtTheLastAddress",
     {{0xFFFFFFFFFFFFFFFD, {0x01, 0x02, 0x03}}},
     std::nullopt,
     [](Image image) { return ByteSwap(std::move(image), 4); },
     "0xFFFFFFFFFFFFFFFC: 03 02 01\n"},
};

class Reshapes : public testing::TestWithParam<ReshapeCase> {};

TEST_P(Reshapes, Image) {
    std::vector<Segment> segments = GetParam().segments;
    Image image(std::move(segments));
    // The start is set after construction so Describe shows whether the change kept it.
    image.start = GetParam().start;
    EXPECT_EQ(Describe(GetParam().change(std::move(image))), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, Reshapes, testing::ValuesIn(kReshapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A random image of a few short segments of few distinct bytes (so that runs occur), some near
// the last address.
Image RandomImage(std::mt19937_64& random) {
    std::vector<Segment> segments;
    // Starts at 0 or 256 bytes below the top, so about half the images reach toward the last
    // address.
    Address at = random() % 2 == 0 ? 0 : 0xFFFFFFFFFFFFFF00;
    for (int i = 0; i < 6; ++i) {
        const Address step = random() % 8;
        // Stops before the step would carry at past the last address.
        if (at > ~Address{0} - step)
            break;
        at += step;
        // Bytes are only 0, 1 or 2, so runs of one value, which Unfill acts on, are common.
        Segment segment{at, SegmentBytes(1 + random() % 24)};
        for (std::uint8_t& byte : segment.bytes)
            byte = static_cast<std::uint8_t>(random() % 3);
        // Stops if the segment's last byte would wrap past the last address.
        if (at + segment.bytes.size() - 1 < at)
            break;
        at += segment.bytes.size();
        segments.push_back(std::move(segment));
        // The segment ended exactly at the last address, so one past it wrapped to 0 and nothing
        // more fits above it.
        if (at == 0)
            break;
        // Leaves at least one empty address before the next segment, so consecutive segments do
        // not touch and a run of one value cannot continue into the next segment.
        at += 1;
    }
    return Image(std::move(segments));
}

// Every data byte with its address.
std::map<Address, std::uint8_t> BytesOf(const Image& image) {
    std::map<Address, std::uint8_t> bytes;
    for (const Segment& segment : image.Segments())
        for (std::size_t i = 0; i < segment.bytes.size(); ++i)
            bytes[segment.address + i] = segment.bytes[i];
    return bytes;
}

// The changes against their definitions, byte by byte, over random images.
TEST(Reshapes, RandomImagesByteByByte) {
    // The seed differs each run; the trace prints it with any failure so the case can be run
    // again.
    const std::uint64_t seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 random(seed);
    for (int round = 0; round < 300; ++round) {
        const Image image = RandomImage(random);
        const std::map<Address, std::uint8_t> bytes = BytesOf(image);

        const unsigned swap = random() % 2 == 0 ? 2 : 4;
        std::map<Address, std::uint8_t> swapped;
        // ByteSwap by definition: each byte goes to its address XOR (swap - 1); with 4, the byte
        // at 0x1001 goes to 0x1002.
        for (const auto& [address, byte] : bytes)
            swapped[address ^ (swap - 1)] = byte;
        ASSERT_EQ(BytesOf(ByteSwap(image, swap)), swapped) << "--byte-swap " << swap;

        // A width from 2 to kMaxSplitWidth, and an index below the width.
        const unsigned width = 2 + random() % (kMaxSplitWidth - 1);
        const unsigned index = random() % width;
        std::map<Address, std::uint8_t> lane;
        for (const auto& [address, byte] : bytes)
            if (address % width == index)
                lane[address / width] = byte;
        ASSERT_EQ(BytesOf(Split(image, width, index)), lane) << "--split " << width << ":" << index;

        // A byte is removed when it lies in a run of the byte that long inside its segment.
        const std::uint8_t fill = static_cast<std::uint8_t>(random() % 3);
        // Runs of 1 to 6 bytes count as long enough to remove.
        const std::uint64_t minLength = 1 + random() % 6;
        std::map<Address, std::uint8_t> kept;
        for (const Segment& segment : image.Segments())
            for (std::size_t i = 0; i < segment.bytes.size();) {
                // end moves past every byte equal to bytes[i], so [i, end) is one whole run inside
                // the segment.
                std::size_t end = i + 1;
                while (end < segment.bytes.size() && segment.bytes[end] == segment.bytes[i])
                    ++end;
                // Other values, and runs of the fill byte shorter than minLength, are kept: with
                // fill 0 and minLength 3, a run 0 0 stays and a run 0 0 0 goes.
                if (segment.bytes[i] != fill || end - i < minLength)
                    for (std::size_t j = i; j < end; ++j)
                        kept[segment.address + j] = segment.bytes[j];
                i = end;
            }
        const Image unfilled = Unfill(image, fill, minLength);
        // End() is one past a segment's last byte, so End() below the next address means at least
        // one empty address between them.
        ASSERT_EQ(BytesOf(unfilled), kept) << "--unfill " << int{fill} << " " << minLength;
        // Segments neither touch nor overlap.
        for (std::size_t i = 1; i < unfilled.Segments().size(); ++i)
            ASSERT_LT(unfilled.Segments()[i - 1].End(), unfilled.Segments()[i].address);
    }
}

} // namespace
} // namespace kelvo
