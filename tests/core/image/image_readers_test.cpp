/*
 * Reads and writes firmware images in Intel HEX, S-record, binary and ELF form and checks the
 * results, mostly through table rows: each input is read under the name "in" and compared with a
 * text description of the image, or with the exact text of the ImageError it raises. Writers are
 * checked against records worked out by hand, against records spelled by snprintf, and by reading
 * their output back. Further tests cover readers fed in pieces or from endless sources, size
 * limits, format detection, in-order chunk formatting on several threads, and Intel HEX read from
 * two halves of a temporary file. HalvesCases reuses the Intel HEX rows of the read and error
 * tables, so rows added there are also read in halves.
 */
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

#include "core/image/elf_reader.h"
#include "core/image/file_range.h"
#include "core/image/hex_digits.h"
#include "core/image/image_file.h"
#include "core/image/intel_hex.h"
#include "core/image/intel_hex_halves.h"
#include "core/image/ordered_output.h"
#include "core/image/s_record.h"
#include "image_text.h"

namespace kelvo {
namespace {

// Reads a whole text under the name "in", which is why every expected message below starts with
// "in:" or "in:N:". Options default to strict reading, with record checksums checked.
Image Read(std::string_view text, ImageFormat format, ReadOptions options = {}) {
    return ReadImageContent(text, "in", format, 0, options);
}

// One row of the read table. The name becomes the test's name, and image is the expected Describe
// text: one "0xADDRESS: bytes" line per segment, then a "start 0x..." line only when a start
// address was read.
struct ReadCase {
    const char* name;
    ImageFormat format;
    const char* text;
    const char* image;
};

// For example, in IhexSegmentAddressAndSegmentStart the segment 0x1000 times 16 gives base
// 0x10000, and offset 0x0004 puts the data at 0x00010004; the start record's segment 0x1234 and
// offset 0x0005 give 0x12340 + 5 = 0x12345. In IhexSegmentWraps, four bytes at offset 0xFFFE fill
// 0x1FFFE and 0x1FFFF, and the last two wrap to offset 0, that is 0x10000.
constexpr ReadCase kReadCases[] = {
    {"IhexDataAndEnd", ImageFormat::IntelHex, ":03001000010203E7\n:00000001FF\n",
     "0x00000010: 01 02 03\n"},
    {"IhexLinearAddressAndStart", ImageFormat::IntelHex,
     ":020000040800F2\n:0400000001020304F2\n:0400000508000131BD\n:00000001FF\n",
     "0x08000000: 01 02 03 04\nstart 0x08000131\n"},
    {"IhexSegmentAddressAndSegmentStart", ImageFormat::IntelHex,
     ":020000021000EC\n:02000400AABB95\n:0400000312340005AE\n:00000001FF\n",
     "0x00010004: AA BB\nstart 0x00012345\n"},
    {"IhexCrLfAndBlankLines", ImageFormat::IntelHex, ":0100000055AA\r\n\r\n:00000001FF\r\n",
     "0x00000000: 55\n"},
    {"IhexRecordsOutOfOrderJoin", ImageFormat::IntelHex,
     ":0100010022DC\n:0100000011EE\n:00000001FF\n", "0x00000000: 11 22\n"},
    {"IhexSameBytesTwice", ImageFormat::IntelHex, ":0100000011EE\n:0100000011EE\n:00000001FF\n",
     "0x00000000: 11\n"},
    {"IhexLowerCaseDigits", ImageFormat::IntelHex, ":01000000ab54\n:00000001ff\n",
     "0x00000000: AB\n"},
    // An end record's address 0 stands for no start address.
    {"SrecS1AndS9", ImageFormat::SRecord, "S00600004844521B\nS1060010010203E3\nS9030000FC\n",
     "0x00000010: 01 02 03\n"},
    {"SrecS2CountAndS8", ImageFormat::SRecord, "S2060100000102F5\nS5030001FB\nS804010203F5\n",
     "0x00010000: 01 02\nstart 0x00010203\n"},
    {"SrecS3AndS7", ImageFormat::SRecord, "S30708000000AABB8B\nS70508000131C0\n",
     "0x08000000: AA BB\nstart 0x08000131\n"},
    {"SrecEndingWithItsCount", ImageFormat::SRecord, "S1060010010203E3\nS5030001FB\n",
     "0x00000010: 01 02 03\n"},
    {"BinaryAtZero", ImageFormat::Binary, "AB", "0x00000000: 41 42\n"},
    // What editors and old tools leave: a UTF-8 byte-order mark, lower case, blank lines and a
    // DOS end-of-file mark (Ctrl-Z) after the end record.
    {"IhexByteOrderMark", ImageFormat::IntelHex, "\xEF\xBB\xBF:0100000055AA\n:00000001FF\n",
     "0x00000000: 55\n"},
    {"SrecByteOrderMark", ImageFormat::SRecord, "\xEF\xBB\xBFS104000011EA\nS9030000FC\n",
     "0x00000000: 11\n"},
    {"SrecLowerCase", ImageFormat::SRecord, "s30708000000aabb8b\ns70508000131c0\n",
     "0x08000000: AA BB\nstart 0x08000131\n"},
    {"IhexBlanksAndCtrlZAfterTheEnd", ImageFormat::IntelHex,
     ":0100000055AA\r\n:00000001FF\r\n \t\r\n\r\n\x1A", "0x00000000: 55\n"},
    {"SrecCtrlZAfterTheEnd", ImageFormat::SRecord, "S104000011EA\nS9030000FC\n\x1A\n",
     "0x00000000: 11\n"},
    // After an extended segment address record, data wraps inside its 64 KiB segment.
    {"IhexSegmentWraps", ImageFormat::IntelHex,
     ":020000021000EC\n:04FFFE0001020304F5\n:00000001FF\n",
     "0x00010000: 03 04\n0x0001FFFE: 01 02\n"},
    {"IhexSegmentWrapsAfterLinear", ImageFormat::IntelHex,
     ":020000040800F2\n:020000021000EC\n:04FFFE0001020304F5\n:00000001FF\n",
     "0x00010000: 03 04\n0x0001FFFE: 01 02\n"},
    {"SrecEndAddressZeroIsNoStart", ImageFormat::SRecord, "S30708000000AABB8B\nS70500000000FA\n",
     "0x08000000: AA BB\n"},
};

// Parameterized over kReadCases; one test is made per row.
class ReadsRecords : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadsRecords, AsWritten) {
    EXPECT_EQ(Describe(Read(GetParam().text, GetParam().format)), GetParam().image);
}

// The generator names each test after its row, so row names must be unique and usable as
// identifiers.
INSTANTIATE_TEST_SUITE_P(Rows, ReadsRecords, testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The S0 header's text is kept as the image's header, byte for byte: the first S0 of a file,
// and of several inputs the first input's that has one, as srec_cat keeps it.
TEST(ReadsRecords, TheFirstS0HeaderText) {
    // S-record texts with the header each should give. An S0 whose length covers only address and
    // checksum gives an empty header, a second S0 does not replace the first, the header keeps a
    // NUL and a line feed as bytes, and lower-case digits decode the same.
    const struct {
        const char* text;
        std::string header;
    } rows[] = {
        {"S00600004844521B\nS1060010010203E3\nS9030000FC\n", "HDR"},
        {"S1060010010203E3\nS9030000FC\n", ""},
        {"S0030000FC\nS1060010010203E3\nS9030000FC\n", ""},
        {"S00600004844521B\nS0050000414277\nS1060010010203E3\nS9030000FC\n", "HDR"},
        {"S0050000000AF0\nS1060010010203E3\nS9030000FC\n", std::string("\0\n", 2)},
        {"s00600004844521b\ns1060010010203e3\ns9030000fc\n", "HDR"},
    };
    for (const auto& row : rows) {
        // Several rows run in one test, so the input text labels any failure.
        SCOPED_TRACE(row.text);
        EXPECT_EQ(Read(row.text, ImageFormat::SRecord).header, row.header);
    }
    // Makes a one-segment image holding the single byte 1 at the given address. The three
    // addresses differ, so joining the images raises no conflict.
    const auto image = [](std::string header, Address address) {
        Image made(std::vector<Segment>{{address, {1}}});
        made.header = std::move(header);
        return made;
    };
    // The builder joins several inputs. The first input's empty header counts as none, so "boot"
    // is kept over the later "app".
    ImageBuilder first("inputs");
    first.Add(image("", 0), "none.srec");
    first.Add(image("boot", 1), "boot.srec");
    first.Add(image("app", 2), "app.srec");
    EXPECT_EQ(first.Build().header, "boot");
}

// One row of the error table. message is the whole text of the ImageError: "in:N:" names the line
// at fault, and "in:" alone is used for faults of the whole input, such as holding no data or
// conflicting bytes.
struct ErrorCase {
    const char* name;
    ImageFormat format;
    const char* text;
    const char* message;
};

// Worked checksum for IhexWrongChecksum: 0x01 + 0x00 + 0x00 + 0x00 + 0x11 = 0x12, and 0x100 - 0x12
// = 0xEE, so the record's 0xEF is refused. In IhexLinearPast4GiB the upper half 0xFFFF with offset
// 0xFFFE gives 0xFFFFFFFE. Unlike a segment, a linear address does not wrap, so four bytes from
// there run past 0xFFFFFFFF.
constexpr ErrorCase kErrorCases[] = {
    // Without data there is nothing to flash, whatever the format.
    {"IhexNothing", ImageFormat::IntelHex, "", "in: holds no data"},
    {"IhexBlankLines", ImageFormat::IntelHex, "\r\n \n", "in: holds no data"},
    {"IhexEndAlone", ImageFormat::IntelHex, ":00000001FF\n", "in: holds no data"},
    {"IhexStartAndEnd", ImageFormat::IntelHex, ":0400000508000131BD\n:00000001FF\n",
     "in: holds no data"},
    {"SrecHeaderAndEnd", ImageFormat::SRecord, "S00600004844521B\nS9030000FC\n",
     "in: holds no data"},
    {"BinaryNothing", ImageFormat::Binary, "", "in: holds no data"},
    {"IhexRecordAfterCtrlZ", ImageFormat::IntelHex, ":00000001FF\n\x1A\n:0100000055AA\n",
     "in:3: a record after the end-of-file record"},
    {"SrecRecordAfterCtrlZ", ImageFormat::SRecord, "S9030000FC\n\x1A\nS104000011EA\n",
     "in:3: a record after the end record"},
    {"SrecPast4GiB", ImageFormat::SRecord, "S309FFFFFFFF01020304F0\nS70500000000FA\n",
     "in:1: the record's data runs from 0xFFFFFFFF past 0xFFFFFFFF"},
    {"IhexLinearPast4GiB", ImageFormat::IntelHex,
     ":02000004FFFFFC\n:04FFFE0001020304F5\n:00000001FF\n",
     "in:2: the record's data runs from 0xFFFFFFFE past 0xFFFFFFFF"},
    {"IhexWrongChecksum", ImageFormat::IntelHex, ":0100000011EF\n:00000001FF\n",
     "in:1: the record checksum is 0xEF, expected 0xEE"},
    {"IhexWrongLength", ImageFormat::IntelHex, ":03000000112233\n:00000001FF\n",
     "in:1: the record length is 0x03 but the record holds 2 data bytes"},
    {"IhexUnknownType", ImageFormat::IntelHex, ":00000006FA\n:00000001FF\n",
     "in:1: unknown record type 0x06"},
    {"IhexNonHex", ImageFormat::IntelHex, "\n:01000000G1EE\n:00000001FF\n",
     "in:2: 'G' is not a hex digit"},
    {"IhexControlCharacter", ImageFormat::IntelHex,
     ":0100000011\x01"
     "E\n",
     "in:1: the byte 0x01 is not a hex digit"},
    {"IhexNoColon", ImageFormat::IntelHex, "0100000011EE\n",
     "in:1: a record starts with ':', not '0'"},
    {"IhexOddDigits", ImageFormat::IntelHex, ":0100000011E\n",
     "in:1: a record has an odd number of hex digits (11)"},
    {"IhexTooShort", ImageFormat::IntelHex, ":000000\n",
     "in:1: a record of 6 hex digits is shorter than any record"},
    {"IhexMissingEnd", ImageFormat::IntelHex, ":0100000011EE\n:0100010022DC\n",
     "in:2: the file ends without an end-of-file record (:00000001FF)"},
    {"IhexRecordAfterEnd", ImageFormat::IntelHex, ":00000001FF\n:0100000011EE\n",
     "in:2: a record after the end-of-file record"},
    {"IhexEndWithData", ImageFormat::IntelHex, ":01000001AA54\n",
     "in:1: a record of type 0x01 (end of file) holds 0 data bytes, not 1"},
    {"IhexShortLinearAddress", ImageFormat::IntelHex, ":0100000408F3\n:00000001FF\n",
     "in:1: a record of type 0x04 (extended linear address) holds 2 data bytes, not 1"},
    {"IhexConflict", ImageFormat::IntelHex, ":0100000011EE\n:0100000012ED\n:00000001FF\n",
     "in: different bytes at 0x00000000-0x00000000"},
    {"SrecWrongChecksum", ImageFormat::SRecord, "S1060010010203E4\nS9030000FC\n",
     "in:1: the record checksum is 0xE4, expected 0xE3"},
    {"SrecWrongLength", ImageFormat::SRecord, "S1070010010203E3\nS9030000FC\n",
     "in:1: the record length is 0x07 but the record holds 6 bytes after it"},
    {"SrecUnknownType", ImageFormat::SRecord, "S4030000FC\n", "in:1: unknown record type '4'"},
    {"SrecNoS", ImageFormat::SRecord, "S9030000FC\nX1\n", "in:2: a record after the end record"},
    {"SrecNotAnS", ImageFormat::SRecord, "T1060010010203E3\n",
     "in:1: a record starts with 'S', not 'T'"},
    {"SrecNonHex", ImageFormat::SRecord, "S1060010010Z03E3\n", "in:1: 'Z' is not a hex digit"},
    {"SrecTooShortForAddress", ImageFormat::SRecord, "S3030000FC\n",
     "in:1: an S3 record of 8 hex digits is shorter than its address and checksum"},
    {"SrecWrongCount", ImageFormat::SRecord, "S1060010010203E3\nS5030002FA\nS9030000FC\n",
     "in:2: the count record says 2 data records, not 1"},
    {"SrecMissingEnd", ImageFormat::SRecord, "S1060010010203E3\n",
     "in:1: the file ends without an end record (S7, S8 or S9) or a count record (S5, S6)"},
    {"ElfGarbage", ImageFormat::Elf,
     "\x7F"
     "ELF\x01",
     "in: the ELF header (52 bytes) lies past the end of the file"},
};

// Parameterized over kErrorCases; each row must throw its own message.
class RefusesRecords : public testing::TestWithParam<ErrorCase> {};

TEST_P(RefusesRecords, WithItsMessage) {
    // In builds where ElfReadable() is false, the ELF row is skipped rather than failed.
    if (GetParam().format == ImageFormat::Elf && !ElfReadable())
        GTEST_SKIP() << "this build reads no ELF files";
    // Only ImageError is caught. A successful read reaches FAIL, and any other exception type
    // fails the test through gtest.
    try {
        (void)Read(GetParam().text, GetParam().format);
        FAIL() << "no error";
    } catch (const ImageError& error) {
        // EXPECT_STREQ compares the C strings by content, not by pointer.
        EXPECT_STREQ(error.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, RefusesRecords, testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same bad record is refused by default and read with ignoreRecordChecksums, and its data byte
// is still taken as written.
TEST(ReadsRecords, PastWrongChecksumsOnlyWhenAsked) {
    const char* text = ":0100000011EF\n:00000001FF\n";
    EXPECT_THROW((void)Read(text, ImageFormat::IntelHex), ImageError);
    EXPECT_EQ(Describe(Read(text, ImageFormat::IntelHex, {.ignoreRecordChecksums = true})),
              "0x00000000: 11\n");
    // The right S-record checksum here is the ones' complement of 0x04 + 0x11 = 0x15, which is
    // 0xEA (as in "S104000011EA" in the table above), so 0x0A is wrong.
    EXPECT_EQ(Describe(Read("S1040000110A\nS9030000FC\n", ImageFormat::SRecord,
                            {.ignoreRecordChecksums = true})),
              "0x00000000: 11\n");
}

// Lines split across the reader's pieces anywhere give the same image.
TEST(ReadsRecords, InPiecesOfWholeLines) {
    // The first 16 characters are exactly the linear address record and its line feed. The split
    // therefore falls between lines, and the address record read in the first piece must still
    // apply to the data in the second.
    const std::string text = ":020000040800F2\n:0400000001020304F2\n:00000001FF\n";
    // The reader keeps its state across Read calls, and Finish gives the image.
    IntelHexReader reader("in");
    reader.Read(std::string_view(text).substr(0, 16));
    reader.Read(std::string_view(text).substr(16));
    EXPECT_EQ(Describe(reader.Finish()), "0x08000000: 01 02 03 04\n");
}

// A source that never ends, of one byte over and over, as /dev/zero or an endless pipe.
TextSource Endless(char byte, std::uint64_t& given) {
    // Each call fills the whole buffer and returns its full size, never less. given adds up every
    // byte handed out, so tests can bound how much a reader took.
    return [byte, &given](char* buffer, std::size_t size) {
        std::fill_n(buffer, size, byte);
        given += size;
        return size;
    };
}

// A line that never ends is refused once it is longer than any record, at its line, rather than
// read until memory runs out; the records before it are read.
TEST(ReadsRecords, RefusesALineWithoutEnd) {
    // The endless bytes are tried both as a hex digit and as NUL, so the line limit holds whatever
    // the line's characters are.
    for (const char byte : {'0', '\0'}) {
        std::uint64_t given = 0;
        SRecordReader reader("in");
        try {
            reader.ReadAll("S104000011EA\n\nS", Endless(byte, given));
            FAIL() << "no error";
        } catch (const ImageError& error) {
            EXPECT_STREQ(error.what(), "in:3: a line of more than 1048576 characters is no record");
        }
        // At most 2 MiB, twice the 1048576-character line limit, may be taken before the reader
        // gives up.
        EXPECT_LE(given, std::uint64_t{2} << 20);
    }
}

// A binary read to its end stops with an error once it holds more than the limit, and reads no
// more than one piece past it; an input of just the limit is read whole.
TEST(ReadsBinaries, RefusesAnInputPastTheLimit) {
    // 3 MiB plus 5 is 3145728 + 5 = 3145733, the number in the message. Being odd, it is not a
    // multiple of any power-of-two piece size.
    constexpr std::uint64_t kLimit = (std::uint64_t{3} << 20) + 5;
    // started is how many bytes the buffer already holds when ReadRest begins. These count toward
    // the limit.
    for (const std::size_t started : {std::size_t{0}, std::size_t{7}}) {
        SCOPED_TRACE(started);
        std::uint64_t given = 0;
        // The held bytes are set to 0xAA.
        SegmentBytes bytes(started, 0xAA);
        try {
            ReadRest(bytes, Endless('\0', given), kLimit, "in");
            FAIL() << "no error";
        } catch (const ImageError& error) {
            EXPECT_STREQ(error.what(),
                         "in: more than 3145733 bytes, more than kelvo reads from a binary or ELF "
                         "file");
        }
        // With 7 bytes held, the source may give at most 3145733 + 1 - 7 = 3145727 bytes, a total
        // of 3145734. That is one byte past the limit, which is enough to know the input is too
        // long.
        EXPECT_LE(given, kLimit + 1 - started);
    }
    std::uint64_t given = 0;
    const TextSource endless = Endless('\x55', given);
    // Each request is cut to kLimit - 2 - given. Because given is shared by reference with
    // endless, the cut reaches 0 once kLimit - 2 bytes have been given; with the 2 bytes already
    // held, that makes exactly kLimit.
    const TextSource justTheLimit = [&](char* buffer, std::size_t size) {
        return endless(buffer,
                       static_cast<std::size_t>(std::min<std::uint64_t>(size, kLimit - 2 - given)));
    };
    SegmentBytes bytes{1, 2};
    ReadRest(bytes, justTheLimit, kLimit, "in");
    // An input of exactly the limit is kept whole. The last byte comes from the source, not from
    // the two bytes held at the start.
    EXPECT_EQ(bytes.size(), kLimit);
    EXPECT_EQ(bytes.back(), 0x55);
    // The general input limit is 4 GiB (1 << 32).
    EXPECT_EQ(kMaxInputBytes, std::uint64_t{1} << 32);
}

// An Intel HEX data record spelled by snprintf, in either case, as a reference for the table-free
// digit code.
std::string ReferenceRecord(unsigned address, const std::vector<std::uint8_t>& data, bool lower) {
    // The sum starts with the length byte and both address bytes; type 00 adds nothing. For data
    // {1, 2, 3} at 0x10, the sum is 3 + 0x00 + 0x10 + 1 + 2 + 3 = 0x19, and 0x100 - 0x19 = 0xE7,
    // matching ":03001000010203E7". When the low byte of the sum is 0, the checksum is 0x100,
    // which put masks to 0x00.
    unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF);
    std::string text(1, ':');
    // Two digits and the terminator that snprintf writes.
    char pair[3];
    const char* format = lower ? "%02x" : "%02X";
    const auto put = [&](unsigned byte) {
        // Masking keeps only the low byte, so put(address) writes just the address's low half.
        std::snprintf(pair, sizeof pair, format, byte & 0xFF);
        text += pair;
    };
    put(static_cast<unsigned>(data.size()));
    put(address >> 8);
    put(address);
    // Record type 00, a data record.
    put(0);
    for (const std::uint8_t byte : data) {
        put(byte);
        sum += byte;
    }
    put(0x100 - (sum & 0xFF));
    return text + "\n";
}

// Every byte value in every position of records long enough to be decoded many digits at once.
TEST(ReadsRecords, EveryByteInLongRecordsEitherCase) {
    // Writes the same records once with upper-case digits and once with lower-case.
    for (const bool lower : {false, true}) {
        std::string text;
        SegmentBytes all;
        // first takes 7 values (0, 37, ..., 222), making 7 records of 37 bytes, 259 in all. The
        // last record's values 256 to 258 become 0 to 2 through the uint8_t cast. Each record's
        // address is the length so far, so all records join into one segment.
        for (unsigned first = 0; first < 256; first += 37) {
            std::vector<std::uint8_t> data;
            for (unsigned i = 0; i < 37; ++i)
                data.push_back(static_cast<std::uint8_t>(first + i));
            text += ReferenceRecord(static_cast<unsigned>(all.size()), data, lower);
            all.insert(all.end(), data.begin(), data.end());
        }
        const Image image = Read(text + ":00000001FF\n", ImageFormat::IntelHex);
        // Records that follow each other without a gap must come back as a single segment.
        ASSERT_EQ(image.Segments().size(), 1u);
        EXPECT_EQ(image.Segments()[0].bytes, all);
    }
}

// A character that is not a hex digit is found wherever it stands in a long record; the
// characters next to the digits' and letters' ranges and ones with the top bit set.
TEST(RefusesRecords, ANonHexCharacterAnywhereInALongRecord) {
    // 40 data bytes give 1 + 2 + 1 + 40 + 1 = 45 bytes, that is 90 hex digits. digits drops the
    // leading ':' and the final line feed.
    const std::vector<std::uint8_t> data(40, 0xA5);
    const std::string record = ReferenceRecord(0, data, false);
    const std::string digits = record.substr(1, record.size() - 2);
    // '/' and ':' stand just outside '0'-'9', '@' and 'G' just outside 'A'-'F', and '`' and 'g'
    // just outside 'a'-'f'. Space, NUL and bytes with the top bit set complete the set.
    for (const char bad :
         {'/', ':', '@', 'G', '`', 'g', ' ', '\0', '\x80', '\xB0', '\xC1', '\xE6', '\xFF'}) {
        for (std::size_t at = 0; at < digits.size(); ++at) {
            std::string text = ":" + digits + "\n:00000001FF\n";
            // Every position is tried, including the length, the address and the checksum.
            text[1 + at] = bad;
            SCOPED_TRACE(hex_digits::Shown(bad) + " at " + std::to_string(at));
            try {
                (void)Read(text, ImageFormat::IntelHex);
                FAIL() << "no error";
            } catch (const ImageError& error) {
                // The message shows the bad character in whatever form hex_digits::Shown gives it,
                // so the quoted and the byte forms are both checked.
                EXPECT_EQ(error.what(), "in:1: " + hex_digits::Shown(bad) + " is not a hex digit");
            }
        }
    }
}

// A leading ELF magic means ELF. A ':' after a byte-order mark or blank lines means Intel HEX. A
// leading 'S' or 's' means S-records only when what follows fits a record: "sum" does not.
// Anything else, the empty input included, is taken as binary.
TEST(DetectsFormats, FromTheFirstBytes) {
    EXPECT_EQ(DetectImageFormat("\x7F"
                                "ELF\x01\x01"),
              ImageFormat::Elf);
    EXPECT_EQ(DetectImageFormat("\r\n:00000001FF"), ImageFormat::IntelHex);
    EXPECT_EQ(DetectImageFormat("S00600004844521B"), ImageFormat::SRecord);
    EXPECT_EQ(DetectImageFormat("Some text"), ImageFormat::Binary);
    EXPECT_EQ(DetectImageFormat("\xEF\xBB\xBF:00000001FF"), ImageFormat::IntelHex);
    EXPECT_EQ(DetectImageFormat("\xEF\xBB\xBF\r\nS00600004844521B"), ImageFormat::SRecord);
    EXPECT_EQ(DetectImageFormat("s1040000110a"), ImageFormat::SRecord);
    EXPECT_EQ(DetectImageFormat("sum"), ImageFormat::Binary);
    EXPECT_EQ(DetectImageFormat(""), ImageFormat::Binary);
}

// Builds an image from segments, with an optional start address.
Image ImageOf(std::vector<Segment> segments, std::optional<Address> start = std::nullopt) {
    Image image(std::move(segments));
    image.start = start;
    return image;
}

// Writes the whole image into one string. recordSize is the number of data bytes per record, and
// the default of 16 matches the records in the expectations below.
std::string Write(const Image& image, ImageFormat format, int recordSize = 16) {
    return CollectText([&](const ChunkSink& sink) {
        WriteImage(image, format, {recordSize, 0xFF}, sink);
    });
}

// Records worked out by hand: count, address, type, data and the two's complement checksum.
TEST(WritesIntelHex, RecordsAndAddressRecords) {
    EXPECT_EQ(Write(ImageOf({{0x10, {1, 2, 3}}}), ImageFormat::IntelHex),
              ":03001000010203E7\n:00000001FF\n");
    // The type 04 record gives the upper 16 bits, 0x0800. The start address goes whole into a type
    // 05 record, which comes before the end record.
    EXPECT_EQ(Write(ImageOf({{0x08000000, {1, 2, 3, 4}}}, 0x08000131), ImageFormat::IntelHex),
              ":020000040800F2\n:0400000001020304F2\n:0400000508000131BD\n:00000001FF\n");
    // Below 1 MiB, segment address records; a record never crosses 64 KiB.
    EXPECT_EQ(Write(ImageOf({{0xFFFF, {0xAA, 0xBB}}}), ImageFormat::IntelHex),
              ":01FFFF00AA57\n:020000021000EC\n:01000000BB44\n:00000001FF\n");
    // With 2 bytes per record, three bytes split into 2 + 1, and the second record's address is
    // 0x0002.
    EXPECT_EQ(Write(ImageOf({{0, {1, 2, 3}}}), ImageFormat::IntelHex, 2),
              ":020000000102FB\n:0100020003FA\n:00000001FF\n");
}

// Every byte value in long records, against records spelled by snprintf.
TEST(WritesIntelHex, EveryByteInLongRecords) {
    // Since 7 and 256 share no factor, i * 7 + 3 takes each of the 256 byte values exactly once.
    SegmentBytes all(256);
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<std::uint8_t>(i * 7 + 3);
    // 33 does not divide 256, so the last record holds 256 - 7 * 33 = 25 bytes. With 255, the last
    // record holds a single byte.
    for (const int size : {16, 33, 255}) {
        SCOPED_TRACE(size);
        std::string expected;
        // The expected text is split into records exactly as the writer should split it.
        for (std::size_t at = 0; at < all.size(); at += static_cast<std::size_t>(size)) {
            const std::size_t length = std::min(all.size() - at, static_cast<std::size_t>(size));
            expected += ReferenceRecord(static_cast<unsigned>(at),
                                        {all.begin() + static_cast<std::ptrdiff_t>(at),
                                         all.begin() + static_cast<std::ptrdiff_t>(at + length)},
                                        false);
        }
        EXPECT_EQ(Write(ImageOf({{0, all}}), ImageFormat::IntelHex, size),
                  expected + ":00000001FF\n");
    }
}

// Formatted in chunks on two threads, the text is the one written in one piece on one thread,
// whatever the chunks' size: chunks end at each 64 KiB boundary (even inside a run of records)
// and at each segment.
TEST(WritesIntelHex, TheSameTextOnTwoThreads) {
    // 0x30000 bytes span three 64 KiB windows. Adding i / 256 shifts the pattern every 256 bytes,
    // so no two windows hold the same bytes.
    SegmentBytes ramp(0x30000);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::uint8_t>(i * 13 + i / 256);
    const SegmentBytes few{1, 2, 3, 4, 5};
    // addressBits stays 0 in rows that ask for no address size.
    struct Row {
        const char* name;
        Image image;
        int recordSize;
        int addressBits = 0;
    };
    // 0x0800FFF7 + 9 = 0x08010000, so the ninth byte of the ramp starts a new window, and a record
    // there must split at that boundary.
    const Row rows[] = {
        {"LinearWindows", ImageOf({{0x0800FFF7, ramp}}, 0x08000131), 16},
        {"LinearWindowsOddRecords", ImageOf({{0x0800FFF7, ramp}, {0x080FFFFE, few}}), 7},
        {"SegmentWindows", ImageOf({{0x1FFF0, ramp}, {0x60000, few}}, 0x12345), 32},
        {"SegmentsInOneWindow", ImageOf({{0x10, few}, {0x20, few}, {0xFFFE, few}}), 16},
        {"SegmentsInOneHighWindow", ImageOf({{0x08010010, few}, {0x08010020, few}}), 16},
        {"FromAddressZero", ImageOf({{0, ramp}}), 255},
        {"Empty", ImageOf({}, 0x100), 16},
        // An address size asked for: the first chunk starts with its address record.
        {"SegmentRecordsAsked", ImageOf({{0x1FFF0, ramp}}, 0x12345), 32, 20},
        {"LinearRecordsAskedBelow1MiB", ImageOf({{0, ramp}, {0x60000, few}}, 0x100), 16, 32},
        {"NoAddressRecordsAsked",
         ImageOf({{0, SegmentBytes(ramp.begin(), ramp.begin() + 0x10000)}}), 255, 16},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The first field of WriteSharing is the thread count and the second is the chunk size.
        // The reference text is written on one thread with a chunk of 1 GiB.
        const auto text = [&](WriteSharing sharing) {
            return CollectText([&](const ChunkSink& sink) {
                WriteIntelHex(row.image, {row.recordSize, row.addressBits}, sink, sharing);
            });
        };
        const std::string whole = text({1, std::size_t{1} << 30});
        // A file without data is refused when read.
        if (row.image.Empty())
            EXPECT_THROW((void)Read(whole, ImageFormat::IntelHex), ImageError);
        else
            EXPECT_EQ(Describe(Read(whole, ImageFormat::IntelHex)), Describe(row.image));
        // 70000 is just over 64 KiB (65536), so a chunk may span a window boundary if chunking
        // allowed it.
        for (const std::size_t chunkBytes : {std::size_t{1}, std::size_t{5}, std::size_t{70000}})
            EXPECT_EQ(text({2, chunkBytes}), whole) << chunkBytes;
    }
}

// Chunks reach the sink in order, and the first failure in chunk order is the one thrown,
// whichever thread meets it first.
TEST(FormatsInOrder, HandsChunksOnInOrderAndThrowsTheFirstFailure) {
    // Only 10 chunks are formatted, so the value 100 is never an index.
    struct Row {
        const char* name;
        std::size_t formatFails; // the chunk whose formatting throws; 100 for none
        std::size_t sinkFails;   // the chunk the sink refuses; 100 for none
        const char* written;
        const char* error;
    };
    // In SinkFailsBeforeALaterFormat, the sink refuses chunk 5 before chunk 7's failure counts. So
    // "01234" is written and "sink 5" is thrown, even when a helper thread meets chunk 7 first.
    constexpr Row kRows[] = {
        {"NoFailure", 100, 100, "0123456789", ""},
        {"FormatFailsOnTheHelper", 3, 100, "012", "format 3"},
        {"FormatFailsOnTheFirstThread", 4, 100, "0123", "format 4"},
        {"SinkFailsBeforeALaterFormat", 7, 5, "01234", "sink 5"},
        {"FormatFailsBeforeALaterSink", 2, 6, "01", "format 2"},
        {"FirstChunk", 0, 100, "", "format 0"},
    };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        // Each row must give the same output and error on 1, 2 and 3 threads.
        for (const int threads : {1, 2, 3}) {
            std::string written;
            std::string error;
            try {
                // The formatter fills buffer for a chunk index and returns the size to write. The
                // sink gets the texts in index order.
                FormatInOrder(
                    10, threads,
                    [&](std::size_t index, std::string& buffer) {
                        if (index == row.formatFails)
                            throw std::runtime_error("format " + std::to_string(index));
                        buffer = std::to_string(index);
                        return buffer.size();
                    },
                    [&](std::string_view text) {
                        // Each chunk's text is its own index, so comparing with sinkFails picks
                        // out the chunk to refuse.
                        if (text == std::to_string(row.sinkFails))
                            throw std::runtime_error("sink " + std::string(text));
                        written += text;
                    });
            } catch (const std::runtime_error& failure) {
                error = failure.what();
            }
            EXPECT_EQ(written, row.written) << threads;
            EXPECT_EQ(error, row.error) << threads;
        }
    }
    // No chunks: nothing is formatted or written, whatever the threads.
    for (const int threads : {1, 2}) {
        // With zero chunks, neither callback may run; each one flags a failure if called.
        FormatInOrder(
            0, threads,
            [](std::size_t, std::string&) -> std::size_t {
                ADD_FAILURE() << "formatted";
                return 0;
            },
            [](std::string_view) { ADD_FAILURE() << "written"; });
    }
}

// A header S0 with no data comes first. The data record type follows the smallest address width
// that fits: S1 for 16 bits, S2 for 24 bits, S3 for 32 bits. Then come an S5 count of data records
// and the matching S9, S8 or S7 end record, which holds the start address or 0.
TEST(WritesSRecords, SmallestAddressTypeAndCount) {
    EXPECT_EQ(Write(ImageOf({{0x10, {1, 2, 3}}}), ImageFormat::SRecord),
              "S0030000FC\nS1060010010203E3\nS5030001FB\nS9030000FC\n");
    EXPECT_EQ(Write(ImageOf({{0x010000, {1, 2}}}, 0x010203), ImageFormat::SRecord),
              "S0030000FC\nS2060100000102F5\nS5030001FB\nS804010203F5\n");
    EXPECT_EQ(Write(ImageOf({{0x08000000, {0xAA, 0xBB}}}, 0x08000131), ImageFormat::SRecord),
              "S0030000FC\nS30708000000AABB8B\nS5030001FB\nS70508000131C0\n");
}

TEST(WritesBinary, FromTheLowestAddressWithGapsFilled) {
    // The file starts at the lowest address, 0x100, and 0x101-0x102 are filled with 0xFF. The
    // literal is split because a 'b' straight after "\xFF" would be read as one more hex digit of
    // the escape.
    EXPECT_EQ(Write(ImageOf({{0x100, {'a'}}, {0x103, {'b'}}}), ImageFormat::Binary), "a\xFF\xFF"
                                                                                     "b");
}

TEST(WritesImages, RefusesAddressesTheFormatCannotHold) {
    // 0x100000000 needs 33 bits, beyond the 32-bit addresses of both record formats.
    const Image high = ImageOf({{0x100000000ULL, {1}}});
    EXPECT_THROW((void)Write(high, ImageFormat::IntelHex), ImageError);
    EXPECT_THROW((void)Write(high, ImageFormat::SRecord), ImageError);
    // From 0 to 0xFFFFFFF0 inclusive is 0xFFFFFFF0 + 1 = 4294967281 bytes, far over the
    // 536870912-byte (512 MiB) binary limit in the message.
    const Image wide = ImageOf({{0, {1}}, {0xFFFFFFF0, {2}}});
    try {
        (void)Write(wide, ImageFormat::Binary);
        FAIL() << "no error";
    } catch (const ImageError& error) {
        EXPECT_STREQ(error.what(),
                     "a binary file from 0x00000000 to 0xFFFFFFF0 would be 4294967281 bytes, "
                     "more than kelvo writes (536870912); crop the image or write Intel HEX or "
                     "S-records");
    }
}

// Each format read back gives the image written, sparse data and start address included; an
// image without a start address has none read back (S-records write 0 for it).
TEST(WritesImages, ReadBackGivesTheSameImage) {
    for (const std::optional<Address> start :
         {std::optional<Address>(0x1234), std::optional<Address>()}) {
        // The second segment runs from 0x1FFF0 to 0x20017, across a 64 KiB boundary. The third
        // sits near the top of the 32-bit range, which forces S3 records and high linear
        // addresses.
        const Image image = ImageOf(
            {{0x0, {1, 2, 3}}, {0x1FFF0, SegmentBytes(40, 0x5A)}, {0xFFFFFFF0, {9}}}, start);
        for (const ImageFormat format : {ImageFormat::IntelHex, ImageFormat::SRecord}) {
            for (const int size : {16, 32}) {
                SCOPED_TRACE(std::string(ImageFormatName(format)) + " " + std::to_string(size) +
                             (start ? " start" : ""));
                // The image is compared through Describe, so segment layout and start address must
                // both match.
                EXPECT_EQ(Describe(Read(Write(image, format, size), format)), Describe(image));
            }
        }
    }
}

// What reading gives: the image described, or the error's message.
template <typename Reading> std::string Outcome(const Reading& read) {
    try {
        return Describe(read());
    } catch (const ImageError& error) {
        return std::string("error: ") + error.what();
    }
}

// Holds std::string rather than const char*, because some texts are made by Write at run time.
struct HalvesCase {
    std::string name;
    std::string text;
    ReadOptions options;
};

// Takes every Intel HEX row of both tables, then adds texts that only a split read can get wrong.
std::vector<HalvesCase> HalvesCases() {
    std::vector<HalvesCase> cases;
    for (const ReadCase& row : kReadCases)
        if (row.format == ImageFormat::IntelHex)
            cases.push_back({row.name, row.text, {}});
    for (const ErrorCase& row : kErrorCases)
        if (row.format == ImageFormat::IntelHex)
            cases.push_back({row.name, row.text, {}});
    SegmentBytes ramp(100);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::uint8_t>(i);
    // Data running on across 64 KiB windows, so that the later half starts with data whose
    // window it has not seen.
    cases.push_back({"LinearWindowsJoined",
                     Write(ImageOf({{0x0800FFC0, ramp}}, 0x08000131), ImageFormat::IntelHex, 16),
                     {}});
    cases.push_back(
        {"SegmentWindowsJoined",
         Write(ImageOf({{0xFFD0, ramp}, {0x2FFF8, {1, 2, 3}}}, 0x12345), ImageFormat::IntelHex, 8),
         {}});
    cases.push_back(
        {"NoAddressRecords", Write(ImageOf({{0x10, ramp}}), ImageFormat::IntelHex, 7), {}});
    cases.push_back({"ConflictAcrossTheHalves",
                     ":020000040800F2\n:0400000001020304F2\n:00000001FF\n"
                     ":0400020003AABB058F\n:00000001FF\n",
                     {}});
    cases.push_back({"ConflictOverTwoRuns",
                     ":0400000001020304F2\n:0400040005060708DA\n:00000001FF\n"
                     ":06000200AA04050607BBF7\n",
                     {}});
    // A type 05 start record comes before the data and a type 03 one after it, so either half can
    // meet a start address.
    cases.push_back({"StartAddressesInBothHalves",
                     ":0400000508000131BD\n:0100000011EE\n:0400000312340005AE\n:00000001FF\n",
                     {}});
    // Only the first data record is wrong: 0x01 + 0x11 = 0x12 calls for 0xEE, not 0xEF. The other
    // two records are correct, and both halves must honour the option.
    cases.push_back({"WrongChecksumsReadPast",
                     ":020000040800F2\n:0100000011EF\n:0100010022DC\n:0100020033CA\n:00000001FF\n",
                     {.ignoreRecordChecksums = true}});
    cases.push_back({"CrLfBlankLinesAndNoFinalFeed",
                     "\r\n:020000040800F2\r\n\r\n:0100000011EE\r\n:0100010022DC\r\n:00000001FF",
                     {}});
    cases.push_back({"AnErrorInEachHalf",
                     ":0100000011EE\n:0100010022DD\n:0100020033CA\n:01000300G4CA\n:00000001FF\n",
                     {}});
    return cases;
}

// Deleter for the unique_ptr, so fclose runs when a TemporaryFile is destroyed or reset.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using TemporaryFile = std::unique_ptr<std::FILE, FileCloser>;

// Makes `file` a nameless temporary file holding `text`, gone once it is closed.
void MakeTemporaryFile(const std::string& text, TemporaryFile& file) {
    // std::tmpfile opens a binary update file that is removed when closed. The ASSERT macros end
    // this void function early on failure, which is why the caller wraps it in
    // ASSERT_NO_FATAL_FAILURE.
    file.reset(std::tmpfile());
    ASSERT_NE(file.get(), nullptr);
    ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), file.get()), text.size());
    // fwrite goes through the stdio buffer. Flushing puts the bytes in the file before it is read
    // through its descriptor.
    ASSERT_EQ(std::fflush(file.get()), 0);
}

// Read on two threads, split at every byte of the text (inside records, at their line feeds,
// at both ends), a file gives what reading it in order gives: the same image or the same first
// error at the same line.
TEST(ReadsIntelHexInHalves, AsReadInOrderWhereverItIsSplit) {
    // Each case is first read in order, which gives the reference outcome.
    for (const HalvesCase& row : HalvesCases()) {
        SCOPED_TRACE(row.name);
        const std::string inOrder = Outcome([&] {
            return ReadImageContent(row.text, "in", ImageFormat::IntelHex, 0, row.options);
        });
        TemporaryFile file;
        ASSERT_NO_FATAL_FAILURE(MakeTemporaryFile(row.text, file));
        // middle runs up to text.size() inclusive, so empty first and empty second halves are
        // tried too.
        for (std::size_t middle = 0; middle <= row.text.size(); ++middle) {
            SCOPED_TRACE(middle);
            EXPECT_EQ(Outcome([&] {
                          // The file is read through its descriptor from fileno, together with its
                          // size and the offset where the halves meet.
                          return ReadIntelHexInHalves(fileno(file.get()), row.text.size(), middle,
                                                      "in", row.options);
                      }),
                      inOrder);
        }
    }
}

// A file of megabytes, whose halves' data is joined a megabyte at a time, the pages copied given
// back as it goes: the same bytes as read in order, split in the middle or inside a record.
TEST(ReadsIntelHexInHalves, ALargeFileAsReadInOrder) {
    // 3 MiB of pseudo-random bytes from a fixed seed, so every run writes the same file. Each byte
    // is the top 8 bits of the state.
    SegmentBytes data(std::size_t{3} << 20);
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : data) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    // Starting 3 bytes past an aligned address puts records across every 64 KiB boundary in the
    // data.
    const std::string text =
        Write(ImageOf({{0x08000003, data}}, 0x08000131), ImageFormat::IntelHex);
    TemporaryFile file;
    ASSERT_NO_FATAL_FAILURE(MakeTemporaryFile(text, file));
    // The halves meet at the middle, 7 bytes later (inside a record), and a third of the way in.
    for (const std::size_t middle : {text.size() / 2, text.size() / 2 + 7, text.size() / 3}) {
        SCOPED_TRACE(middle);
        const Image image = ReadIntelHexInHalves(fileno(file.get()), text.size(), middle, "in", {});
        ASSERT_EQ(image.Segments().size(), 1u);
        EXPECT_EQ(image.Segments()[0].address, 0x08000003u);
        // EXPECT_TRUE on == avoids printing 3 MiB of bytes when they differ.
        EXPECT_TRUE(image.Segments()[0].bytes == data);
        EXPECT_EQ(image.start, Address{0x08000131});
    }
}

} // namespace
} // namespace kelvo
