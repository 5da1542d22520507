// TI-TXT read and written, and images written as C arrays that a C compiler takes.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

#include "../test_seed.h"
#include "core/image/image_file.h"
#include "image_text.h"
#include "run_program.h"

namespace kelvo {
namespace {

Image ImageOf(std::vector<Segment> segments, std::optional<Address> start = std::nullopt) {
    // Image's constructor takes the segments by move, and the start address is set afterwards; it
    // stays empty unless a caller gives one.
    Image image(std::move(segments));
    image.start = start;
    return image;
}

// CollectText gathers everything WriteImage sends to the sink into one string, so each test
// compares the whole output at once. The fill is always 0xFF here. recordSize sets the bytes a
// TI-TXT data line holds (4 splits five bytes into 4 + 1). cName prefixes every C identifier,
// giving fw_0, fw_COUNT and the like.
std::string Write(const Image& image, ImageFormat format, int recordSize = 16,
                  const std::string& cName = "image") {
    return CollectText([&](const ChunkSink& sink) {
        WriteImage(image, format, {.recordSize = recordSize, .fill = 0xFF, .cName = cName}, sink);
    });
}

// Both tables share this row type. In kTiTxtReads, result is what Describe prints, one "0x%08X:
// bytes" line for each run of adjoining bytes. In kTiTxtErrors, it is the exception's full
// message.
struct TiTxtCase {
    const char* name;
    const char* text;
    // The image as Describe gives it, or the error's message.
    const char* result;
};

// As TI's tools write it, and what editors and hands leave.
constexpr TiTxtCase kTiTxtReads[] = {
    {"SectionsAndEnd", "@F000\n31 40 00 03\n@FFFE\n00 F0\nq\n",
     "0x0000F000: 31 40 00 03\n0x0000FFFE: 00 F0\n"},
    {"DataLinesContinueTheSection", "@1000\n01 02\n03\n04 05\nq\n", "0x00001000: 01 02 03 04 05\n"},
    {"LowerCaseCrLfAndBlankLines", "@1a00\r\n\r\nab cd\r\n \r\nQ\r\n", "0x00001A00: AB CD\n"},
    {"BlanksAnywhere", "  @10  \n\t01   02\t03 \nq \n", "0x00000010: 01 02 03\n"},
    {"ByteOrderMarkAndCtrlZAfterTheEnd", "\xEF\xBB\xBF@0\n55\nq\n\x1A", "0x00000000: 55\n"},
    {"SectionsOutOfOrderJoin", "@2\n03\n@0\n01 02\nq\n", "0x00000000: 01 02 03\n"},
    {"AnAddressWithoutDataAddsNothing", "@100\n@200\n07\nq\n", "0x00000200: 07\n"},
    {"TheLastAddress", "@FFFFFFFE\n01 02\nq\n", "0xFFFFFFFE: 01 02\n"},
    {"ManyBytesOnOneLine",
     "@0\n00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17\nq\n",
     "0x00000000: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17\n"},
};

constexpr TiTxtCase kTiTxtErrors[] = {
    {"NoEndLine", "@0\n01 02\n", "in:3: the file ends without the end line 'q'"},
    {"DataBeforeAnAddress", "01 02\n@0\nq\n", "in:1: data before the first address line '@ADDR'"},
    {"ALineAfterTheEnd", "@0\n01\nq\n02\n", "in:4: a line after the end line 'q'"},
    {"ASingleDigit", "@0\n01 2 03\nq\n", "in:2: '2' is not a byte of two hex digits"},
    {"BytesRunTogether", "@0\n0102\nq\n", "in:2: '0102' is not a byte of two hex digits"},
    {"NotHex", "@0\n01 G2\nq\n", "in:2: 'G' is not a hex digit"},
    {"AControlCharacter", "@0\n01\x01\nq\n", "in:2: the byte 0x01 is not a hex digit"},
    {"AddressPast32Bits", "@100000000\n01\nq\n",
     "in:1: the address 100000000 is longer than 8 hex digits"},
    {"AddressNotHex", "@10X0\n01\nq\n", "in:1: 'X' in the address is not a hex digit"},
    {"AtAlone", "@\n01\nq\n", "in:1: '@' without an address"},
    {"DataPastTheLastAddress", "@FFFFFFFF\n01 02\nq\n",
     "in:2: data past the last address of TI-TXT, 0xFFFFFFFF"},
    {"DataPastTheLastAddressOnTheNextLine", "@FFFFFFFF\n01\n02\nq\n",
     "in:3: data past the last address of TI-TXT, 0xFFFFFFFF"},
    {"TheEndAlone", "q\n", "in: holds no data"},
    {"Nothing", "", "in: holds no data"},
    {"AWordForTheEnd", "@0\n01\nquit\n", "in:3: 'q' is not a hex digit"},
};

// There are two fixtures with the same parameter type, so the accepted and refused tables each get
// their own test suite.
class ReadsTiTxt : public testing::TestWithParam<TiTxtCase> {};
class RefusesTiTxt : public testing::TestWithParam<TiTxtCase> {};

TEST_P(ReadsTiTxt, AsWritten) {
    EXPECT_EQ(Describe(ReadImageContent(GetParam().text, "in", ImageFormat::TiTxt, 0, {})),
              GetParam().result);
}

// Only ImageError is caught. Any other exception escapes to gtest, which reports it as a failure.
// If the read succeeds, FAIL() returns from the test body.
TEST_P(RefusesTiTxt, WithItsMessage) {
    try {
        (void)ReadImageContent(GetParam().text, "in", ImageFormat::TiTxt, 0, {});
        FAIL() << "no error";
    } catch (const ImageError& error) {
        EXPECT_STREQ(error.what(), GetParam().result);
    }
}

// gtest needs each parameter name to be unique and made only of letters, digits and '_'. The row
// names meet this, so every case shows under its own name.
INSTANTIATE_TEST_SUITE_P(Rows, ReadsTiTxt, testing::ValuesIn(kTiTxtReads),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Rows, RefusesTiTxt, testing::ValuesIn(kTiTxtErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// A byte order mark and blank lines may come before the '@'. An '@' followed by a non-hex letter,
// or by nothing, falls back to Binary.
TEST(DetectsTiTxt, FromAnAtAndAHexDigit) {
    EXPECT_EQ(DetectImageFormat("@F000\n"), ImageFormat::TiTxt);
    EXPECT_EQ(DetectImageFormat("\xEF\xBB\xBF\r\n@a"), ImageFormat::TiTxt);
    EXPECT_EQ(DetectImageFormat("@home"), ImageFormat::Binary);
    EXPECT_EQ(DetectImageFormat("@"), ImageFormat::Binary);
}

// Worked out by hand: a section at each range, at least four address digits, then "q".
TEST(WritesTiTxt, SectionsLinesAndEnd) {
    // With four bytes a line, the three bytes at 0x10 fill one line and the five at 0x12345 split
    // into 4 + 1. 0x10 is padded to "@0010", while 0x12345 keeps its five digits. The start
    // address 0x10 does not appear in the TI-TXT text.
    const Image image =
        ImageOf({{0x10, {1, 2, 3}}, {0x12345, {0xAB, 0xCD, 0xEF, 0x01, 0x23}}}, 0x10);
    EXPECT_EQ(Write(image, ImageFormat::TiTxt, 4), "@0010\n01 02 03\n@12345\nAB CD EF 01\n23\nq\n");
}

TEST(WritesTiTxt, RefusesAddressesPast32Bits) {
    try {
        (void)Write(ImageOf({{0xFFFFFFFF, {1, 2}}}), ImageFormat::TiTxt);
        FAIL() << "no error";
    } catch (const ImageError& error) {
        EXPECT_STREQ(error.what(),
                     "TI-TXT holds addresses up to 0xFFFFFFFF; the image reaches 0x100000000");
    }
}

TEST(WritesTiTxt, ReadBackGivesTheSameImage) {
    // The seed comes from TestSeed, so a failing run can be replayed with the same images.
    std::mt19937_64 random(TestSeed());
    for (int round = 0; round < 50; ++round) {
        std::vector<Segment> segments;
        // The first segment starts below 0x100. Each later one starts past the previous End() plus
        // a gap of up to 0xFFFF. With at most four segments of at most 70 bytes, addresses stay
        // below about 0x50000, well inside TI-TXT's 32 bits.
        Address at = random() % 0x100;
        for (int i = 0, count = 1 + static_cast<int>(random() % 4); i < count; ++i) {
            Segment segment{at, {}};
            segment.bytes.resize(1 + random() % 70);
            for (std::uint8_t& byte : segment.bytes)
                byte = static_cast<std::uint8_t>(random());
            at = segment.End() + 1 + random() % 0x10000;
            segments.push_back(std::move(segment));
        }
        const Image image = ImageOf(std::move(segments));
        // Line widths from 1 to 32 bytes make segments split at many different points across
        // lines.
        const int lineBytes = 1 + static_cast<int>(random() % 32);
        // Both the read-back image and the original go through Describe, so the comparison is on
        // the text each gives.
        EXPECT_EQ(Describe(ReadImageContent(Write(image, ImageFormat::TiTxt, lineBytes), "in",
                                            ImageFormat::TiTxt, 0, {})),
                  Describe(image));
    }
}

// Worked out by hand: the macros and array of each range, twelve bytes a line.
TEST(WritesCArrays, ArraysAndTheirConstants) {
    Segment first{0x08000000, {}};
    // Thirteen bytes with twelve a line put 0x0C alone on a second line. The expected text shows
    // this width even though recordSize is 16. Every array line, the last included, ends with a
    // comma.
    for (int i = 0; i < 13; ++i)
        first.bytes.push_back(static_cast<std::uint8_t>(i));
    const Image image = ImageOf({std::move(first), {0x08000100, {0xAB}}}, 0x08000001);
    EXPECT_EQ(Write(image, ImageFormat::CArray, 16, "fw"),
              "/* Each range of the image's data: fw_N[], fw_N_LENGTH bytes at fw_N_ADDRESS. */\n"
              "#include <stdint.h>\n"
              "\n"
              "#define fw_0_ADDRESS UINT32_C(0x08000000)\n"
              "#define fw_0_LENGTH UINT32_C(13)\n"
              "const uint8_t fw_0[] = {\n"
              "    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B,\n"
              "    0x0C,\n"
              "};\n"
              "\n"
              "#define fw_1_ADDRESS UINT32_C(0x08000100)\n"
              "#define fw_1_LENGTH UINT32_C(1)\n"
              "const uint8_t fw_1[] = {\n"
              "    0xAB,\n"
              "};\n"
              "\n"
              "#define fw_COUNT 2\n"
              "#define fw_START UINT32_C(0x08000001)\n");
}

bool CompilerInstalled() {
    // The test treats any exit status other than 0 as gcc being absent.
    return RunProgram({"gcc", "--version"}).status == 0;
}

// The C written compiles as C99 without a warning, and a program including it finds the bytes,
// addresses, lengths and start address of the image, past 32 bits too.
TEST(WritesCArrays, WhatACompilerTakes) {
    if (!CompilerInstalled())
        GTEST_SKIP() << "gcc is not installed";
    std::string folder = (std::filesystem::temp_directory_path() / "kelvo-c-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer in place and returns null on failure. ASSERT stops
    // the test before any file is written.
    ASSERT_TRUE(mkdtemp(folder.data()));
    const auto path = [&](const char* name) { return folder + "/" + name; };
    // checks is a C expression that main.c returns as exit status 0 when true. It is also printed
    // with every failure, to tell the rows apart.
    struct Row {
        Image image;
        const char* checks;
    };
    Segment big{0x1000, {}};
    for (int i = 0; i < 300; ++i)
        big.bytes.push_back(static_cast<std::uint8_t>(i * 7));
    // The first row ends at 0xFFFFFFFF, the last 32-bit address, and is compared as an unsigned
    // 32-bit value. The second row's 0x123456789A needs UINT64_C.
    const Row rows[] = {
        {ImageOf({std::move(big), {0xFFFFFFFF, {0x5A}}}, 0x1001),
         "fw_COUNT == 2 && fw_0_ADDRESS == 0x1000u && fw_0_LENGTH == 300u && "
         "sizeof fw_0 == 300 && fw_0[0] == 0 && fw_0[299] == (uint8_t)(299 * 7) && "
         "fw_1_ADDRESS == 0xFFFFFFFFu && fw_1[0] == 0x5A && fw_START == 0x1001u"},
        {ImageOf({{0x123456789A, {1, 2, 3}}}),
         "fw_COUNT == 1 && fw_0_ADDRESS == UINT64_C(0x123456789A) && fw_0_LENGTH == 3 && "
         "fw_0[2] == 3"},
    };
    for (const Row& row : rows) {
        std::ofstream(path("fw.c")) << Write(row.image, ImageFormat::CArray, 16, "fw");
        // fw.c is compiled on its own to an object file, strict C99 with warnings as errors, so
        // any warning in the generated text fails the row.
        EXPECT_EQ(RunProgram({"gcc", "-std=c99", "-Wall", "-Wextra", "-Werror", "-pedantic", "-c",
                              path("fw.c"), "-o", path("fw.o")})
                      .status,
                  0)
            << row.checks;
        // main.c includes fw.c directly, so its macros and arrays are in scope for the check
        // expression.
        std::ofstream(path("main.c"))
            << "#include \"fw.c\"\nint main(void) { return " << row.checks << " ? 0 : 1; }\n";
        // ASSERT here, because there is nothing to run if the link fails.
        ASSERT_EQ(
            RunProgram({"gcc", "-std=c99", "-Wall", "-Werror", path("main.c"), "-o", path("main")})
                .status,
            0)
            << row.checks;
        // Exit status 0 means every part of the row's check held.
        EXPECT_EQ(RunProgram({path("main")}).status, 0) << row.checks;
    }
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace kelvo
