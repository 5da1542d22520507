// kelvo image and srec_cat (Debian's srecord) run over the same input and the same operations:
// both outputs are read back and must hold the same bytes at the same addresses. srec_cmp
// compares them as well.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

#include "core/image/image_file.h"
#include "run_program.h"

namespace kelvo {
namespace {

bool SrecCatInstalled() {
    return RunProgram({"srec_cat", "-version"}).status == 0;
}

// Empty when both images hold the same bytes at the same addresses, else where they first differ.
std::string Difference(const Image& ours, const Image& theirs) {
    if (ours.Ranges() != theirs.Ranges()) {
        std::string text = "ranges differ:";
        for (const AddressRange& range : ours.Ranges())
            text += " " + FormatRange(range);
        text += " against";
        for (const AddressRange& range : theirs.Ranges())
            text += " " + FormatRange(range);
        return text;
    }
    for (std::size_t i = 0; i < ours.Segments().size(); ++i) {
        const Segment& a = ours.Segments()[i];
        const Segment& b = theirs.Segments()[i];
        const auto at = std::mismatch(a.bytes.begin(), a.bytes.end(), b.bytes.begin()).first;
        if (at != a.bytes.end())
            return "bytes differ from " +
                   FormatAddress(a.address + static_cast<Address>(at - a.bytes.begin()));
    }
    return {};
}

std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// One pipeline: the input, kelvo's options after "image convert INPUT", srec_cat's filters after
// its input, and the output format. Ranges in srec_cat's syntax end one past the last address.
struct Pipeline {
    const char* name;
    // "hex", "srec" or "bin" (the bin input is placed at 0x1000), or "runs": Intel HEX with runs
    // of FF
    const char* input;
    std::vector<std::string> kelvo;
    std::vector<std::string> srecCat;
    const char* output; // "hex", "srec" or "bin"
};

// The input: 0x1000-0x17FF and 0x1900-0x19FF of random bytes, the gap between them.
const Pipeline kPipelines[] = {
    {"HexToSrec", "hex", {}, {}, "srec"},
    {"SrecToHex", "srec", {}, {}, "hex"},
    {"BinToHex", "bin", {}, {}, "hex"},
    {"HexToBin",
     "hex",
     {"--offset", "-0x1000", "--fill", "0xFF"},
     {"-fill", "0xFF", "0x1000", "0x1A00", "-offset", "-0x1000"},
     "bin"},
    {"SrecToSrec32", "srec", {"--record-size", "32"}, {}, "srec"},
    {"FillRange",
     "hex",
     {"--fill", "0xAA", "0x0F00-0x1FFF"},
     {"-fill", "0xAA", "0x0F00", "0x2000"},
     "hex"},
    {"FillGaps", "hex", {"--fill", "0x00"}, {"-fill", "0x00", "0x1000", "0x1A00"}, "srec"},
    {"Crop",
     "hex",
     {"--crop", "0x1100-0x17FF", "--crop", "0x1950-0x195F"},
     {"-crop", "0x1100", "0x1800", "0x1950", "0x1960"},
     "hex"},
    {"Exclude",
     "hex",
     {"--exclude", "0x1100-0x11FF", "--exclude", "0x19F0-0x1FFF"},
     {"-exclude", "0x1100", "0x1200", "0x19F0", "0x2000"},
     "hex"},
    {"Offset", "srec", {"--offset", "0x08000000"}, {"-offset", "0x08000000"}, "hex"},
    {"Crc32LittleEndian",
     "hex",
     {"--fill", "0xFF", "--insert", "crc=CRC-32/ISO-HDLC,range=0x1000-0x19FF,at=0x1A00,order=le"},
     {"-fill", "0xFF", "0x1000", "0x1A00", "-crc32-l-e", "0x1A00"},
     "hex"},
    {"Crc32BigEndian",
     "hex",
     {"--fill", "0xFF", "--insert", "crc=CRC-32/ISO-HDLC,range=0x1000-0x19FF,at=0x1A00,order=be"},
     {"-fill", "0xFF", "0x1000", "0x1A00", "-crc32-b-e", "0x1A00"},
     "hex"},
    {"Crc16Augmented",
     "hex",
     {"--fill", "0xFF", "--insert", "crc=CRC-16/SPI-FUJITSU,range=0x1000-0x19FF,at=0x1A00"},
     {"-fill", "0xFF", "0x1000", "0x1A00", "-crc16-b-e", "0x1A00"},
     "hex"},
    {"Crc16AugmentedLittleEndian",
     "hex",
     {"--fill", "0xFF", "--insert", "crc=CRC-16/AUG-CCITT,range=0x1000-0x19FF,at=0x1A00,order=le"},
     {"-fill", "0xFF", "0x1000", "0x1A00", "-crc16-l-e", "0x1A00"},
     "hex"},
    {"Crc16Xmodem",
     "hex",
     {"--fill", "0xFF", "--insert", "crc=CRC-16/XMODEM,range=0x1000-0x19FF,at=0x1A00"},
     {"-fill", "0xFF", "0x1000", "0x1A00", "-crc16-b-e", "0x1A00", "-xmodem"},
     "hex"},
    {"Stm32",
     "hex",
     {"--fill", "0xFF", "--insert", "crc=STM32,range=0x1000-0x19FF,at=0x1A00"},
     {"-fill", "0xFF", "0x1000", "0x1A00", "-stm32", "0x1A00"},
     "hex"},
    {"Stm32BigEndian",
     "hex",
     {"--fill", "0xFF", "--insert", "crc=STM32,order=be,range=0x1000-0x19FF,at=0x1A00"},
     {"-fill", "0xFF", "0x1000", "0x1A00", "-stm32-b-e", "0x1A00"},
     "hex"},
    // srec_cat's Fletcher-16 value has the two sums the other way round ("abcde" gives F0C8,
    // not C8F0), so its big-endian bytes are the little-endian ones here.
    {"Fletcher16",
     "hex",
     {"--fill", "0xFF", "--insert", "fletcher=16,range=0x1000-0x19FF,at=0x1A00,order=le"},
     {"-fill", "0xFF", "0x1000", "0x1A00", "-fletcher16-b-e", "0x1A00"},
     "hex"},
    {"Adler32",
     "hex",
     {"--fill", "0xFF", "--insert", "adler=32,range=0x1000-0x19FF,at=0x1A00"},
     {"-fill", "0xFF", "0x1000", "0x1A00", "-adler32-b-e", "0x1A00"},
     "hex"},
    {"SumTwos",
     "hex",
     {"--fill", "0xFF", "--insert", "sum=8,complement=twos,range=0x1000-0x19FF,at=0x1A00"},
     {"-fill", "0xFF", "0x1000", "0x1A00", "-checksum-negative-b-e", "0x1A00", "1", "1"},
     "hex"},
    {"SumOnes16",
     "hex",
     {"--fill", "0xFF", "--insert",
      "sum=16,complement=ones,range=0x1000-0x19FF,at=0x1A00,order=le"},
     {"-fill", "0xFF", "0x1000", "0x1A00", "-checksum-bitnot-l-e", "0x1A00", "2", "1"},
     "hex"},
    {"Sum32",
     "hex",
     {"--fill", "0xFF", "--insert", "sum=32,range=0x1000-0x19FF,at=0x1A00"},
     {"-fill", "0xFF", "0x1000", "0x1A00", "-checksum-positive-b-e", "0x1A00", "4", "1"},
     "hex"},
    // srec_cat judges each record's part of a run alone: the runs input has no run whose part in
    // a record is shorter than the MINLEN it is unfilled with, where the two would differ.
    {"UnfillRuns", "runs", {"--unfill", "0xFF", "4"}, {"-unfill", "0xFF", "4"}, "hex"},
    {"UnfillEveryByte", "hex", {"--unfill", "0xFF", "1"}, {"-unfill", "0xFF", "1"}, "srec"},
    {"SplitOddBytes", "hex", {"--split", "2:1"}, {"-split", "2", "1"}, "hex"},
    {"SplitCutData",
     "hex",
     {"--crop", "0x1003-0x17FC", "--crop", "0x1901-0x19FF", "--split", "4:2"},
     {"-crop", "0x1003", "0x17FD", "0x1901", "0x1A00", "-split", "4", "2"},
     "hex"},
    {"SplitSixteen", "srec", {"--split", "16:15"}, {"-split", "16", "15"}, "srec"},
    {"ByteSwap2CutWords",
     "hex",
     {"--crop", "0x1001-0x17FE", "--byte-swap", "2"},
     {"-crop", "0x1001", "0x17FF", "-byte-swap", "2"},
     "hex"},
    // From Intel HEX without a start address: srec_cat swaps the start address too (0x2005 goes to
    // 0x2006), kelvo keeps it.
    {"ByteSwap4CutWords",
     "hex",
     {"--exclude", "0x1101-0x1106", "--byte-swap", "4"},
     {"-exclude", "0x1101", "0x1107", "-byte-swap", "4"},
     "srec"},
    // kelvo's changes in their fixed order whatever the order given; srec_cat's in the order given.
    {"InTheFixedOrder",
     "runs",
     {"--byte-swap", "4", "--split", "2:0", "--fill", "0x00", "0x3000-0x30FF", "--unfill", "0xFF",
      "4", "--crop", "0x3002-0x310F"},
     {"-crop", "0x3002", "0x3110", "-unfill", "0xFF", "4", "-fill", "0x00", "0x3000", "0x3100",
      "-split", "2", "0", "-byte-swap", "4"},
     "hex"},
    {"Sha256",
     "hex",
     {"--fill", "0xFF", "--insert", "hash=sha256,range=0x1000-0x19FF,at=0x1A00"},
     {"-fill", "0xFF", "0x1000", "0x1A00", "-sha256", "0x1A00"},
     "hex"},
};

// A folder holding the input, written afresh for each test, and the outputs; `Row` is a row of
// the test's table.
template <typename Row> class InSrecCatFolder : public testing::TestWithParam<Row> {
  protected:
    void SetUp() override {
        if (!SrecCatInstalled())
            GTEST_SKIP() << "srec_cat is not installed (Debian package srecord; "
                            "scripts/install-deps installs it)";
        std::string name =
            (std::filesystem::temp_directory_path() / "kelvo-agreement-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(name.data()));
        folder_ = name;
        std::mt19937 rng(4242);
        SegmentBytes low(0x800);
        SegmentBytes high(0x100);
        for (std::uint8_t& byte : low)
            byte = static_cast<std::uint8_t>(rng());
        for (std::uint8_t& byte : high)
            byte = static_cast<std::uint8_t>(rng());
        std::vector<Segment> segments;
        segments.push_back({0x1000, low});
        segments.push_back({0x1900, high});
        const Image image(std::move(segments));
        WriteImageFile(image, ImageFormat::IntelHex, {}, Path("in.hex"));
        WriteImageFile(image, ImageFormat::SRecord, {}, Path("in.srec"));
        WriteImageFile(RunsOfFf(rng), ImageFormat::IntelHex, {}, Path("in.runs"));
        std::ofstream(Path("in.bin"), std::ios::binary)
            .write(reinterpret_cast<const char*>(low.data()),
                   static_cast<std::streamsize>(low.size()));
    }
    // 0x3000-0x305F with runs of FF at both ends, inside a record, over two whole records and
    // one too short to remove; 0x3100-0x310F all FF.
    static Image RunsOfFf(std::mt19937& rng) {
        SegmentBytes bytes(0x60);
        for (std::uint8_t& byte : bytes)
            byte = static_cast<std::uint8_t>(rng() % 0xFF);
        for (const auto& [first, last] :
             {std::pair{0x00, 0x03}, {0x08, 0x0B}, {0x10, 0x2F}, {0x34, 0x35}, {0x5A, 0x5F}})
            std::fill(bytes.begin() + first, bytes.begin() + last + 1, 0xFF);
        std::vector<Segment> segments;
        segments.push_back({0x3000, bytes});
        segments.push_back({0x3100, SegmentBytes(0x10, 0xFF)});
        return Image(std::move(segments));
    }
    void TearDown() override {
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
    }
    [[nodiscard]] std::string Path(const std::string& name) const {
        return (std::filesystem::path(folder_) / name).string();
    }

    std::string folder_;
};

class AgreesWithSrecCat : public InSrecCatFolder<Pipeline> {};

const char* SrecCatFormat(std::string_view format) {
    return format == "hex" || format == "runs" ? "-intel"
           : format == "srec"                  ? "-motorola"
                                               : "-binary";
}

ImageFormat KelvoFormat(std::string_view format) {
    return format == "hex"    ? ImageFormat::IntelHex
           : format == "srec" ? ImageFormat::SRecord
                              : ImageFormat::Binary;
}

TEST_P(AgreesWithSrecCat, SameBytesAtTheSameAddresses) {
    const Pipeline& pipeline = GetParam();
    const std::string input = Path(std::string("in.") + pipeline.input);
    const std::string ours = Path(std::string("kelvo.") + pipeline.output);
    const std::string theirs = Path(std::string("srec_cat.") + pipeline.output);
    const bool binary = std::string_view(pipeline.input) == "bin";

    std::vector<std::string> kelvo{KELVO_CLI, "image", "convert",
                                   binary ? input + "@0x1000" : input};
    kelvo.insert(kelvo.end(), pipeline.kelvo.begin(), pipeline.kelvo.end());
    kelvo.insert(kelvo.end(),
                 {"-o", ours, "--to", std::string(ImageFormatName(KelvoFormat(pipeline.output)))});
    ASSERT_EQ(RunProgram(kelvo).status, 0);

    std::vector<std::string> srecCat{"srec_cat", input, SrecCatFormat(pipeline.input)};
    if (binary)
        srecCat.insert(srecCat.end(), {"-offset", "0x1000"});
    srecCat.insert(srecCat.end(), pipeline.srecCat.begin(), pipeline.srecCat.end());
    srecCat.insert(srecCat.end(), {"-o", theirs, SrecCatFormat(pipeline.output)});
    ASSERT_EQ(RunProgram(srecCat).status, 0);

    if (std::string_view(pipeline.output) == "bin") {
        EXPECT_TRUE(Contents(ours) == Contents(theirs));
    } else {
        const ImageFormat format = KelvoFormat(pipeline.output);
        EXPECT_EQ(Difference(ReadImageFile({ours, format, 0}, {}),
                             ReadImageFile({theirs, format, 0}, {})),
                  "");
    }
    EXPECT_EQ(RunProgram({"srec_cmp", ours, SrecCatFormat(pipeline.output), theirs,
                          SrecCatFormat(pipeline.output)})
                  .status,
              0);
}

// An output that is also an input: kelvo reads the image whole before it replaces the file.
TEST_F(AgreesWithSrecCat, OverItsOwnInput) {
    const std::string input = Path("in.hex");
    const std::string theirs = Path("srec_cat.hex");
    ASSERT_EQ(RunProgram({"srec_cat", "(", input, "-intel", Path("in.bin"), "-binary", "-offset",
                          "0x3000", ")", "-offset", "0x08000000", "-o", theirs, "-intel"})
                  .status,
              0);
    ASSERT_EQ(RunProgram({KELVO_CLI, "image", "convert", input, Path("in.bin") + "@0x3000",
                          "--offset", "0x08000000", "-o", input})
                  .status,
              0);
    EXPECT_EQ(Difference(ReadImageFile({input, ImageFormat::IntelHex, 0}, {}),
                         ReadImageFile({theirs, ImageFormat::IntelHex, 0}, {})),
              "");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_),
                            std::filesystem::directory_iterator()),
              5);
}

// The lines of a hex dump holding bytes, each as "ADDRESS" and sixteen slots " XX" or "   ",
// then the ASCII column without the blanks after it: kelvo's "0xADDRESS  XX XX ... |ASCII|"
// (a wider blank after the eighth byte) and srec_cat's "ADDRESS: XX XX ... #ASCII" alike. A byte
// from 0x80 on is '.' in the ASCII column: srec_cat shows the character of its low seven bits.
std::vector<std::string> DumpLines(const std::string& text, bool kelvo) {
    std::vector<std::string> lines;
    std::istringstream input(text);
    for (std::string line; std::getline(input, line);) {
        if (kelvo && line.rfind("0x", 0) != 0)
            continue; // the gap and start lines srec_cat has not
        const std::size_t addressEnd = line.find_first_of(" :");
        const std::size_t asciiAt = line.find(kelvo ? '|' : '#');
        EXPECT_NE(asciiAt, std::string::npos) << line;
        if (asciiAt == std::string::npos)
            continue;
        const std::uint64_t address =
            std::stoull(line.substr(kelvo ? 2 : 0, addressEnd), nullptr, 16);
        std::string canonical = FormatAddress(address);
        for (std::size_t i = 0; i < 16; ++i) {
            const std::size_t at =
                kelvo ? addressEnd + 2 + 3 * i + (i >= 8 ? 1 : 0) : addressEnd + 2 + 3 * i;
            canonical += ' ' + (at + 2 <= asciiAt ? line.substr(at, 2) : std::string("  "));
        }
        std::string ascii = line.substr(asciiAt + 1);
        if (kelvo && !ascii.empty() && ascii.back() == '|')
            ascii.pop_back();
        ascii.resize(std::max<std::size_t>(ascii.size(), 16), ' ');
        for (std::size_t i = 0; i < 16; ++i) {
            const std::string slot = canonical.substr(canonical.size() - 3 * (16 - i) + 1, 2);
            if (slot != "  " && std::stoul(slot, nullptr, 16) >= 0x80)
                ascii[i] = '.';
        }
        canonical += " " + ascii.substr(0, ascii.find_last_not_of(' ') + 1);
        lines.push_back(canonical);
    }
    return lines;
}

// kelvo image dump and srec_cat's -hex-dump show the same bytes at the same places of the same
// lines, with the same ASCII column: over the whole input and over a range cutting lines and
// words, with random bytes of every value.
TEST_F(AgreesWithSrecCat, DumpsAsSrecCatHexDump) {
    struct Row {
        std::vector<std::string> kelvo;
        std::vector<std::string> srecCat;
    };
    const Row rows[] = {
        {{}, {}},
        {{"--range", "0x1003-0x1904"}, {"-crop", "0x1003", "0x1905"}},
        {{"--range", "0x17F9-0x1FFF"}, {"-crop", "0x17F9", "0x2000"}},
    };
    for (const Row& row : rows) {
        std::string kelvo = std::string(KELVO_CLI) + " image dump " + Path("in.hex");
        for (const std::string& argument : row.kelvo)
            kelvo += " " + argument;
        ASSERT_EQ(RunProgram({"sh", "-c", kelvo + " > " + Path("kelvo.dump")}).status, 0);
        std::vector<std::string> srecCat{"srec_cat", Path("in.hex"), "-intel"};
        srecCat.insert(srecCat.end(), row.srecCat.begin(), row.srecCat.end());
        srecCat.insert(srecCat.end(), {"-o", Path("srec_cat.dump"), "-hex-dump"});
        ASSERT_EQ(RunProgram(srecCat).status, 0);
        const std::vector<std::string> ours = DumpLines(Contents(Path("kelvo.dump")), true);
        EXPECT_FALSE(ours.empty()) << kelvo;
        EXPECT_EQ(ours, DumpLines(Contents(Path("srec_cat.dump")), false)) << kelvo;
    }
}

// How records are written: kelvo's options against srec_cat's output options. Where the two
// lay records out alike the texts must be the same byte for byte; otherwise (srec_cat starts a
// record of 255 bytes at an address it rounds, and writes a 16-bit Intel HEX start address in
// the end record) the images read back, their start addresses and the longest record must agree.
struct RecordForm {
    const char* name;
    // "hex", "srec" or "started": in.hex, in.srec with the header "boot v1", or in.hex with the
    // start address 0x1100
    const char* input;
    std::vector<std::string> kelvo;
    std::vector<std::string> srecCatFilters;
    std::vector<std::string> srecCatOutput; // after "-o FILE -intel" or "-motorola"
    const char* output;                     // "hex" or "srec"
    bool sameText;
    std::size_t longestRecord; // data bytes of kelvo's longest record
};

const RecordForm kRecordForms[] = {
    {"IhexAddress16",
     "hex",
     {"--address-size", "16", "--record-size", "32"},
     {},
     {"-address-length=2", "-obs=32"},
     "hex",
     true,
     32},
    // srec_cat's start segment address record (03) holds the upper 16 bits of the address as
    // CS, not the segment an 8086 loads, and a 16-bit one goes in the end record: these rows
    // have no start address.
    {"IhexAddress20",
     "hex",
     {"--address-size", "20"},
     {},
     {"-address-length=3", "-obs=16"},
     "hex",
     true,
     16},
    {"IhexAddress20AboveSegments",
     "hex",
     {"--offset", "0x20000", "--address-size", "20"},
     {"-offset", "0x20000"},
     {"-address-length=3", "-obs=16"},
     "hex",
     true,
     16},
    {"IhexAddress32BelowOneMiB",
     "hex",
     {"--address-size", "32", "--start", "0x1234"},
     {"-execution-start-address", "0x1234"},
     {"-address-length=4", "-obs=16"},
     "hex",
     true,
     16},
    {"IhexRecordSize255", "hex", {"--record-size", "255"}, {}, {"-obs=255"}, "hex", false, 255},
    {"IhexRecordSize1",
     "hex",
     {"--record-size", "1", "--address-size", "32"},
     {},
     {"-obs=1", "-address-length=4"},
     "hex",
     true,
     1},
    {"SrecAddress16",
     "hex",
     {"--address-size", "16", "--header", "kelvo", "--start", "0x1100"},
     {"-execution-start-address", "0x1100"},
     {"-address-length=2", "-header", "kelvo", "-obs=16"},
     "srec",
     true,
     16},
    {"SrecAddress24",
     "hex",
     {"--address-size", "24", "--header", "kelvo", "--record-size", "251"},
     {},
     {"-address-length=3", "-header", "kelvo", "-obs=251"},
     "srec",
     false,
     251},
    {"SrecAddress32",
     "hex",
     {"--address-size", "32", "--header", "kelvo", "--start", "0x1100", "--record-size", "32"},
     {"-execution-start-address", "0x1100"},
     {"-address-length=4", "-header", "kelvo", "-obs=32"},
     "srec",
     true,
     32},
    {"SrecRecordSize252",
     "hex",
     {"--address-size", "16", "--record-size", "252", "--header", "k"},
     {},
     {"-address-length=2", "-obs=252", "-header", "k"},
     "srec",
     false,
     252},
    // srec_cat writes no end record without a start address: both are given one.
    {"SrecHeaderKept",
     "srec",
     {"--record-size", "32", "--start", "0x1000"},
     {"-execution-start-address", "0x1000"},
     {"-obs=32"},
     "srec",
     true,
     32},
    {"SrecHeaderReplaced",
     "srec",
     {"--header", "app v2", "--start", "0x1000"},
     {"-execution-start-address", "0x1000"},
     {"-header", "app v2", "-obs=16"},
     "srec",
     true,
     16},
    // An input's start address dropped: no start address record (srec_cat's S-records end
    // without an end record, kelvo's with S9 0000, which reads as none).
    {"IhexNoStart",
     "started",
     {"--no-start"},
     {},
     {"-disable=exec-start-address", "-obs=16"},
     "hex",
     false,
     16},
    {"SrecNoStart",
     "started",
     {"--no-start", "--address-size", "16", "--header", "app"},
     {},
     {"-disable=exec-start-address", "-address-length=2", "-header", "app", "-obs=16"},
     "srec",
     false,
     16},
    // --start is not moved by --offset; srec_cat's start address is set after its filters too.
    {"StartAfterOffset",
     "hex",
     {"--offset", "0x08000000", "--start", "0x08000101"},
     {"-offset", "0x08000000", "-execution-start-address", "0x08000101"},
     {"-obs=16"},
     "hex",
     true,
     16},
};

class WritesRecordsAsSrecCat : public InSrecCatFolder<RecordForm> {};

// The most data bytes a record of the text holds.
std::size_t LongestRecord(const std::string& text, ImageFormat format) {
    std::size_t longest = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t count =
            std::stoul(line.substr(format == ImageFormat::IntelHex ? 1 : 2, 2), nullptr, 16);
        const bool data = format == ImageFormat::IntelHex ? line.substr(7, 2) == "00"
                                                          : line[1] >= '1' && line[1] <= '3';
        if (data)
            longest =
                std::max(longest, format == ImageFormat::IntelHex
                                      ? count
                                      : count - 1 - static_cast<std::size_t>(line[1] - '0') - 1);
    }
    return longest;
}

TEST_P(WritesRecordsAsSrecCat, TheSameRecords) {
    const RecordForm& form = GetParam();
    std::string input = Path("in.hex");
    if (std::string_view(form.input) == "srec") {
        input = Path("headed.srec");
        ASSERT_EQ(RunProgram({"srec_cat", Path("in.hex"), "-intel", "-o", input, "-motorola",
                              "-header", "boot v1"})
                      .status,
                  0);
    } else if (std::string_view(form.input) == "started") {
        input = Path("started.hex");
        ASSERT_EQ(RunProgram({"srec_cat", Path("in.hex"), "-intel", "-o", input, "-intel",
                              "-execution-start-address", "0x1100"})
                      .status,
                  0);
        ASSERT_TRUE(ReadImageFile({input, ImageFormat::IntelHex, 0}, {}).start);
    }
    const ImageFormat format = KelvoFormat(form.output);
    const std::string ours = Path(std::string("kelvo.") + form.output);
    const std::string theirs = Path(std::string("srec_cat.") + form.output);
    std::vector<std::string> kelvo{KELVO_CLI, "image", "convert", input};
    kelvo.insert(kelvo.end(), form.kelvo.begin(), form.kelvo.end());
    kelvo.insert(kelvo.end(), {"-o", ours, "--to", std::string(ImageFormatName(format))});
    ASSERT_EQ(RunProgram(kelvo).status, 0);
    std::vector<std::string> srecCat{
        "srec_cat", input, SrecCatFormat(form.input == std::string("srec") ? "srec" : "hex")};
    srecCat.insert(srecCat.end(), form.srecCatFilters.begin(), form.srecCatFilters.end());
    srecCat.insert(srecCat.end(), {"-o", theirs, SrecCatFormat(form.output)});
    srecCat.insert(srecCat.end(), form.srecCatOutput.begin(), form.srecCatOutput.end());
    ASSERT_EQ(RunProgram(srecCat).status, 0);

    if (form.sameText) {
        EXPECT_EQ(Contents(ours), Contents(theirs));
    }
    const Image read = ReadImageFile({ours, format, 0}, {});
    const Image expected = ReadImageFile({theirs, format, 0}, {});
    EXPECT_EQ(Difference(read, expected), "");
    EXPECT_EQ(read.start, expected.start);
    EXPECT_EQ(read.header, expected.header);
    EXPECT_EQ(LongestRecord(Contents(ours), format), form.longestRecord);
}

INSTANTIATE_TEST_SUITE_P(Forms, WritesRecordsAsSrecCat, testing::ValuesIn(kRecordForms),
                         [](const auto& info) { return std::string(info.param.name); });

// objcopy's --srec-forceS3 writes S3 records and an S7 end record whatever the addresses: so
// does --address-size 32, with the same bytes.
TEST_F(AgreesWithSrecCat, AddressSize32AsObjcopyForcesS3) {
    if (RunProgram({"arm-none-eabi-objcopy", "--version"}).status != 0)
        GTEST_SKIP() << "arm-none-eabi-objcopy is not installed (binutils-arm-none-eabi)";
    const std::string ours = Path("kelvo.srec");
    const std::string theirs = Path("objcopy.srec");
    ASSERT_EQ(RunProgram({KELVO_CLI, "image", "convert", Path("in.hex"), "--address-size", "32",
                          "-o", ours})
                  .status,
              0);
    ASSERT_EQ(RunProgram({"arm-none-eabi-objcopy", "-I", "ihex", "-O", "srec", "--srec-forceS3",
                          Path("in.hex"), theirs})
                  .status,
              0);
    for (const std::string& path : {ours, theirs}) {
        SCOPED_TRACE(path);
        std::istringstream lines(Contents(path));
        std::string types;
        for (std::string line; std::getline(lines, line);)
            if (line[1] != '0' && line[1] != '5' && types.find(line[1]) == std::string::npos)
                types += line[1];
        EXPECT_EQ(types, "37");
    }
    EXPECT_EQ(Difference(ReadImageFile({ours, ImageFormat::SRecord, 0}, {}),
                         ReadImageFile({theirs, ImageFormat::SRecord, 0}, {})),
              "");
}

INSTANTIATE_TEST_SUITE_P(Pipelines, AgreesWithSrecCat, testing::ValuesIn(kPipelines),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelvo
