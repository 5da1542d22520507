/*
 * Tests the image checks. ParseImageCheck turns a comma-separated KEY=VALUE string into an
 * ImageCheck, InsertCheck computes a value over an image range and writes it at `at`, and
 * VerifyCheck recomputes that value and compares it with the stored one. StoredBytes and
 * FormatCheckValue render a value as it is written to memory and as it prints. Table rows check
 * known values for CRCs, sums, Fletcher, Adler, length and SHA-256. Other tests cover chained
 * inserts, mismatch reports, gaps, the top of the address space, SHA-256 against Python's hashlib
 * and parse errors with their exact messages.
 */
#include "core/image/image_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "core/image/sha256.h"
#include "run_program.h"

namespace kelvo {
namespace {

// Uppercase hex, high nibble first, two digits a byte, so byte spans compare as strings and print
// readably on failure; an empty span gives "".
std::string HexOf(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

// The text at 0x1000 and nothing else.
Image ImageOfText(std::string_view text) {
    // Ranges are inclusive: 0x1000-0x1008 covers exactly the 9 bytes of "123456789".
    std::vector<Segment> segments;
    segments.push_back({0x1000, {text.begin(), text.end()}});
    return Image(std::move(segments));
}

// One known-value row; an empty `stored` means the value is compared with ComputeCrc over the raw
// bytes instead of a fixed string.
struct InsertCase {
    const char* name;
    const char* data;
    const char* check;
    const char* stored; // the bytes at `at`, in memory order
};

// Published check values of "123456789", Fletcher's and Adler's worked examples, sums by hand.
constexpr InsertCase kInsertCases[] = {
    {"Crc32DefaultOrderIsLittleAsRefout", "123456789",
     "crc=CRC-32/ISO-HDLC,range=0x1000-0x1008,at=0x2000", "2639F4CB"},
    {"Crc32BigEndian", "123456789", "crc=crc-32,range=0x1000-0x1008,at=0x2000,order=be",
     "CBF43926"},
    {"Crc16DefaultOrderIsBigWithoutRefout", "123456789",
     "crc=CRC-16/XMODEM,range=0x1000-0x1008,at=0x2000", "31C3"},
    {"CustomCrcIsModbus", "123456789",
     "crc=custom,width=16,poly=0x8005,init=0xFFFF,refin=true,refout=true,range=4096-4104,at=0",
     "374B"},
    {"Stm32PresetOneWord", "\x78\x56\x34\x12", "crc=stm32,range=0x1000-0x1003,at=0x1004",
     "2B8A8ADF"},
    {"Stm32PresetBigEndianOrder", "\x78\x56\x34\x12",
     "crc=STM32,range=0x1000-0x1003,at=0x1004,order=be", "DF8A8A2B"},
    {"Mpeg2FedBigEndianWordsIsPlainCrc", "123456789012",
     "crc=CRC-32/MPEG-2,feed=be32,range=0x1000-0x100B,at=0x1010",
     ""}, // compared with the byte-fed value below
    {"Sum8", "123456789", "sum=8,range=0x1000-0x1008,at=0x2000", "DD"},
    {"Sum8Twos", "123456789", "sum=8,complement=twos,range=0x1000-0x1008,at=0x2000", "23"},
    {"Sum8Ones", "123456789", "sum=8,complement=ones,range=0x1000-0x1008,at=0x2000", "22"},
    {"Sum16LittleOrder", "123456789", "sum=16,range=0x1000-0x1008,at=0x2000,order=le", "DD01"},
    {"Sum16OfBigEndianWords", "12345678", "sum=16,feed=be16,range=0x1000-0x1007,at=0x2000", "D0D4"},
    {"Xor8", "123456789", "xor=8,range=0x1000-0x1008,at=0x2000", "31"},
    {"Fletcher16", "abcde", "fletcher=16,range=0x1000-0x1004,at=0x2000", "C8F0"},
    {"Fletcher32", "abcdef", "fletcher=32,range=0x1000-0x1005,at=0x2000", "56502D2A"},
    {"Adler32", "Wikipedia", "adler=32,range=0x1000-0x1008,at=0x2000", "11E60398"},
    {"Length2", "123456789", "length=2,range=0x1000-0x1008,at=0x2000,order=le", "0900"},
    // FIPS 180-2's examples: one block and two.
    {"Sha256OneBlock", "abc", "hash=sha256,range=0x1000-0x1002,at=0x2000",
     "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
    {"Sha256TwoBlocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "HASH=SHA256,range=0x1000-0x1037,at=0x1038",
     "248D6A61D20638B8E5C026930C3E6039A33CE45964FF2167F6ECEDD419DB06C1"},
};

class InsertsChecks : public testing::TestWithParam<InsertCase> {};

// Each row is parsed, inserted, read back, checked and then verified, so insert and verify must
// agree on range, order and feed.
TEST_P(InsertsChecks, StoresTheKnownValue) {
    const ImageCheck check = ParseImageCheck(GetParam().check);
    Image image = ImageOfText(GetParam().data);
    const CheckValue value = InsertCheck(image, check);
    // ValueRange spans `at` through the value's width; Bytes gives an empty optional when any byte
    // of it is missing, hence the assert before dereferencing.
    const auto stored = image.Bytes(check.ValueRange());
    ASSERT_TRUE(stored);
    // The value returned is the one stored, as `convert` prints it.
    EXPECT_EQ(HexOf(StoredBytes(check, value)), HexOf(*stored));
    // Only the MPEG-2 row leaves `stored` empty: its be32-fed result must equal the model's CRC
    // over the unconverted data bytes.
    if (*GetParam().stored == '\0') {
        const std::string_view data = GetParam().data;
        const std::vector<std::uint8_t> bytes(data.begin(), data.end());
        EXPECT_EQ(HexOf(*stored), HexOf(StoredBytes(check, ComputeCrc(check.model, bytes))));
    } else {
        EXPECT_EQ(HexOf(*stored), GetParam().stored);
    }
    const CheckOutcome outcome = VerifyCheck(image, check);
    EXPECT_TRUE(outcome.Matches());
}

INSTANTIATE_TEST_SUITE_P(Rows, InsertsChecks, testing::ValuesIn(kInsertCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The first 16-bit CRC fills 0x1009-0x100A; the second covers the data plus that CRC and lands at
// 0x100B-0x100C, so the bytes read back are the first CRC followed by the second.
TEST(InsertsChecks, ALaterInsertSeesAnEarlierOne) {
    Image image = ImageOfText("123456789");
    InsertCheck(image, ParseImageCheck("crc=CRC-16/XMODEM,range=0x1000-0x1008,at=0x1009"));
    InsertCheck(image, ParseImageCheck("crc=CRC-16/XMODEM,range=0x1000-0x100A,at=0x100B"));
    // A CRC over data followed by its own CRC (sent most significant bit first) is zero.
    EXPECT_EQ(HexOf(*image.Bytes({0x1009, 0x100C})), "31C30000");
}

// The four bytes 01 02 03 04 sit at 0x1009-0x100C as the stored CRC; read in this model's
// little-endian default order they print as 04030201.
TEST(VerifiesChecks, ReportsBothValues) {
    Image image = ImageOfText("123456789\x01\x02\x03\x04");
    const ImageCheck check = ParseImageCheck("crc=CRC-32/ISO-HDLC,range=0x1000-0x1008,at=0x1009");
    const CheckOutcome outcome = VerifyCheck(image, check);
    EXPECT_FALSE(outcome.Matches());
    EXPECT_EQ(FormatCheckValue(check, outcome.stored), "04030201");
    EXPECT_EQ(FormatCheckValue(check, outcome.computed), "CBF43926");
    // A 32-bit sum at 0x100A needs bytes up to 0x100D, one past the image's last byte 0x100C, so
    // VerifyCheck throws ImageError.
    try {
        (void)VerifyCheck(image, ParseImageCheck("sum=32,range=0x1000-0x1008,at=0x100A"));
        FAIL() << "no error";
    } catch (const ImageError& error) {
        EXPECT_STREQ(error.what(), "no value is stored at 0x0000100A-0x0000100D for SUM-32");
    }
}

// The data covers 0x0-0x1 and 0x4-0x5; the message names only the first hole, 0x2-0x3, although
// 0x6-0x7 is empty too.
TEST(InsertsChecks, RefusesARangeWithGaps) {
    std::vector<Segment> segments;
    segments.push_back({0x00, {1, 2}});
    segments.push_back({0x04, {5, 6}});
    Image image{std::move(segments)};
    try {
        InsertCheck(image, ParseImageCheck("crc=CRC-32/ISO-HDLC,range=0-7,at=8"));
        FAIL() << "no error";
    } catch (const ImageError& error) {
        EXPECT_STREQ(error.what(), "the range 0x00000000-0x00000007 of CRC-32/ISO-HDLC holds no "
                                   "data at 0x00000002-0x00000003; fill it with --fill");
    }
}

// Thirty-two 0xAB bytes stand in place of the digest; a digest is formatted byte by byte, in
// memory order.
TEST(VerifiesChecks, Sha256ReportsBothDigests) {
    Image image = ImageOfText("abc");
    image.Overwrite(0x2000, std::vector<std::uint8_t>(32, 0xAB));
    const ImageCheck check = ParseImageCheck("hash=sha256,range=0x1000-0x1002,at=0x2000");
    const CheckOutcome outcome = VerifyCheck(image, check);
    EXPECT_FALSE(outcome.Matches());
    EXPECT_EQ(FormatCheckValue(check, outcome.stored), HexOf(std::vector<std::uint8_t>(32, 0xAB)));
    EXPECT_EQ(FormatCheckValue(check, outcome.computed),
              "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
    // One byte of the digest wrong is a mismatch too.
    InsertCheck(image, check);
    EXPECT_TRUE(VerifyCheck(image, check).Matches());
    // 0x201F is the digest's last byte (0x2000 + 31), so changing only it must still fail
    // verification.
    image.Overwrite(0x201F, std::vector<std::uint8_t>{0xAC});
    EXPECT_FALSE(VerifyCheck(image, check).Matches());
}

// A digest stored as high as it may be, ending below the last address, over data ending where
// it starts.
TEST(InsertsChecks, Sha256UpToTheLastAddress) {
    // "abc" occupies ...DC-...DE and the 32-byte digest ...DF-...FE (0xDF + 31 = 0xFE), one below
    // the last address; one address higher is refused by DigestAtTheLastAddress.
    std::vector<Segment> segments;
    segments.push_back({0xFFFFFFFFFFFFFFDC, {'a', 'b', 'c'}});
    Image image(std::move(segments));
    const ImageCheck check =
        ParseImageCheck("hash=sha256,range=0xFFFFFFFFFFFFFFDC-0xFFFFFFFFFFFFFFDE,"
                        "at=0xFFFFFFFFFFFFFFDF");
    InsertCheck(image, check);
    EXPECT_EQ(HexOf(*image.Bytes({0xFFFFFFFFFFFFFFDF, 0xFFFFFFFFFFFFFFFE})),
              "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
    EXPECT_TRUE(VerifyCheck(image, check).Matches());
}

// Against Python's hashlib, at the lengths where SHA-256's padding changes: the block of 64
// bytes, and 55 and 56, past which the length no longer fits the last block.
TEST(Sha256, AgreesWithPythonsHashlib) {
    // A fresh seed each run, shown with any failure by SCOPED_TRACE, so that run's bytes can be
    // reproduced.
    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // The folder name carries the seed, so runs with different seeds use different folders.
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("kelvo-sha256-" + std::to_string(seed)))
            .string();
    std::filesystem::create_directories(folder);
    // 119 and 120 are 64 + 55 and 64 + 56, the same padding edge in the second block.
    for (const std::size_t size : {0, 1, 55, 56, 63, 64, 65, 119, 120, 1000, 100000}) {
        std::vector<std::uint8_t> bytes(size);
        for (std::uint8_t& byte : bytes)
            byte = static_cast<std::uint8_t>(random());
        const std::string input = folder + "/in";
        const std::string output = folder + "/digest";
        std::ofstream(input, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        // python3 writes the uppercase hex digest to the output file, the same form HexOf gives,
        // and must exit with status 0.
        ASSERT_EQ(RunProgram({"python3", "-c",
                              "import hashlib,sys; open(sys.argv[2], 'w').write(hashlib.sha256("
                              "open(sys.argv[1], 'rb').read()).hexdigest().upper())",
                              input, output})
                      .status,
                  0);
        std::ostringstream expected;
        // Reads the whole file; any trailing newline would make the comparison fail.
        expected << std::ifstream(output).rdbuf();
        EXPECT_EQ(HexOf(Sha256(bytes)), expected.str()) << size << " bytes";
    }
    std::filesystem::remove_all(folder);
}

// One parse error row: the check string and the exact text ParseImageCheck must throw.
struct CheckErrorCase {
    const char* name;
    const char* check;
    const char* message;
};

// Overlap rows work by widths: a 4-byte CRC at 0x0800FFFC ends at 0x0800FFFF inside its range; a
// 16-bit sum at 0x0F ends on the range's first byte 0x10; a digest at 0xE1 ends at 0x100. STM32
// takes 4-byte words, so 6 bytes are refused. Some messages quote the value as typed
// (range=0x0-0x5), others as formatted addresses.
constexpr CheckErrorCase kCheckErrors[] = {
    {"ValueInsideItsRange", "crc=CRC-32/ISO-HDLC,range=0x08000000-0x0800FFFF,at=0x0800FFFC",
     "the value at 0x0800FFFC-0x0800FFFF lies inside the range 0x08000000-0x0800FFFF it covers"},
    {"ValueOverlapsRangeStart", "sum=16,range=0x10-0x20,at=0x0F",
     "the value at 0x0000000F-0x00000010 lies inside the range 0x00000010-0x00000020 it covers"},
    {"PartialWord", "crc=STM32,range=0x0-0x5,at=0x8",
     "range=0x0-0x5 holds 6 bytes, not a whole number of 4-byte words"},
    {"UnknownModel", "crc=CRC-33,range=0-3,at=4",
     "crc=CRC-33: unknown model (kelvo crc --list shows the catalogue)"},
    {"UnknownKey", "crc=CRC-32,range=0-3,at=4,colour=red", "unknown key 'colour'"},
    {"NoChecksum", "range=0-3,at=4",
     "no checksum: give crc=, sum=, xor=, fletcher=, adler=, ones_sum=, fletcher8=, length= or "
     "hash="},
    {"TwoChecksums", "crc=CRC-32,sum=8,range=0-3,at=4", "both crc= and sum= are given"},
    {"KeyTwice", "crc=CRC-32,at=4,at=5", "'at' is given twice"},
    {"NotKeyValue", "crc=CRC-32,range", "'range' is not KEY=VALUE"},
    {"MissingAt", "crc=CRC-32,range=0-3", "range= and at= are needed"},
    {"BackwardRange", "crc=CRC-32,range=3-0,at=4",
     "range=3-0: expected START-END, START not after END"},
    {"ParameterOfCatalogueModel", "crc=CRC-32,poly=0x07,range=0-3,at=4",
     "poly= belongs to crc=custom"},
    {"CustomWithoutPoly", "crc=custom,width=8,range=0-3,at=4", "crc=custom needs width= and poly="},
    {"CustomPolyTooWide", "crc=custom,width=8,poly=0x1FF,range=0-3,at=4",
     "poly 0x1FF is wider than 8 bits"},
    {"BadRefin", "crc=custom,width=8,poly=7,refin=maybe,range=0-3,at=4",
     "refin=maybe: expected true or false"},
    {"BadOrder", "crc=CRC-32,order=middle,range=0-3,at=4", "order=middle: expected le or be"},
    {"BadFeed", "crc=CRC-32,feed=le64,range=0-7,at=8",
     "feed=le64: expected bytes, le16, be16, le32 or be32"},
    {"WordFeedOfXor", "xor=8,feed=le16,range=0-3,at=4",
     "feed=le16 belongs to CRCs; sums take feed=le16 or be16, Fletcher-32 too"},
    {"SumWidth", "sum=24,range=0-3,at=4", "sum=24: expected one of 8, 16, 32"},
    {"ComplementOfXor", "xor=8,complement=ones,range=0-3,at=4",
     "complement= belongs to sum= and ones_sum="},
    {"LengthTooWide", "length=9,range=0-3,at=4", "length=9: expected 1 to 8 bytes"},
    {"OtherHash", "hash=md5,range=0-3,at=4", "hash=md5: expected sha256"},
    {"OrderOfHash", "hash=sha256,order=be,range=0-3,at=4",
     "order= does not apply to hash=sha256, stored in its own order"},
    {"WordFeedOfHash", "hash=sha256,feed=le32,range=0-3,at=4",
     "feed=le32 belongs to CRCs; sums take feed=le16 or be16, Fletcher-32 too"},
    {"HashWithCrc", "hash=sha256,crc=CRC-32,range=0-3,at=4", "both crc= and hash= are given"},
    {"DigestInsideItsRange", "hash=sha256,range=0x100-0x1FF,at=0xE1",
     "the value at 0x000000E1-0x00000100 lies inside the range 0x00000100-0x000001FF it covers"},
    {"DigestAtTheLastAddress", "hash=sha256,range=0-3,at=0xFFFFFFFFFFFFFFE0",
     "at=0xFFFFFFFFFFFFFFE0: the 32-byte value must end below the last address"},
};

class RefusesChecks : public testing::TestWithParam<CheckErrorCase> {};

// Parse errors are ImageCheckError, distinct from the ImageError that insert and verify throw; any
// other exception fails the test.
TEST_P(RefusesChecks, WithItsMessage) {
    try {
        (void)ParseImageCheck(GetParam().check);
        FAIL() << "no error";
    } catch (const ImageCheckError& error) {
        EXPECT_STREQ(error.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, RefusesChecks, testing::ValuesIn(kCheckErrors),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelvo
