#include "core/image/elf_reader.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "core/image/image_file.h"

namespace kelvo {
namespace {

// Program headers of a test ELF file.
struct ProgramHeader {
    std::uint32_t type;
    std::uint64_t vaddr;
    std::uint64_t paddr;
    std::vector<std::uint8_t> bytes;
    std::uint64_t memsz;
};

constexpr std::uint32_t kLoad = 1;
constexpr std::uint32_t kNote = 4;

// An executable with the given program headers and no sections, laid out by hand in the ELF
// layout: header, program header table, then each segment's bytes.
std::string ElfFile(bool is64, bool bigEndian, std::uint64_t entry,
                    const std::vector<ProgramHeader>& headers) {
    std::string file;
    const auto put = [&](std::uint64_t value, int size) {
        for (int i = 0; i < size; ++i) {
            const int shift = 8 * (bigEndian ? size - 1 - i : i);
            file += static_cast<char>(value >> shift);
        }
    };
    const int word = is64 ? 8 : 4;
    const std::uint64_t headerSize = is64 ? 64 : 52;
    const std::uint64_t entrySize = is64 ? 56 : 32;
    file += "\x7F"
            "ELF";
    file += static_cast<char>(is64 ? 2 : 1);
    file += static_cast<char>(bigEndian ? 2 : 1);
    file += '\x01';
    file.append(9, '\0');
    put(2, 2);              // executable
    put(is64 ? 62 : 40, 2); // x86-64 or ARM
    put(1, 4);              // version
    put(entry, word);
    put(headerSize, word); // program headers right after this header
    put(0, word);          // no section headers
    put(0, 4);             // flags
    put(headerSize, 2);
    put(entrySize, 2);
    put(headers.size(), 2);
    put(is64 ? 64 : 40, 2);
    put(0, 2);
    put(0, 2);
    std::uint64_t offset = headerSize + entrySize * headers.size();
    for (const ProgramHeader& header : headers) {
        put(header.type, 4);
        if (is64)
            put(5, 4);
        put(offset, word);
        put(header.vaddr, word);
        put(header.paddr, word);
        put(header.bytes.size(), word);
        put(header.memsz, word);
        if (!is64)
            put(5, 4);
        put(4, word);
        offset += header.bytes.size();
    }
    for (const ProgramHeader& header : headers)
        file.append(header.bytes.begin(), header.bytes.end());
    return file;
}

std::string Ranges(const Image& image) {
    std::string text;
    for (const AddressRange& range : image.Ranges())
        text += (text.empty() ? "" : " ") + FormatRange(range);
    return text;
}

// Initialised data runs at its virtual address in RAM but is flashed at its physical address;
// .bss has no bytes in the file and a note is not loaded.
const std::vector<ProgramHeader> kFirmware{
    {kLoad, 0x08000000, 0x08000000, {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}, 8},
    {kLoad, 0x20000000, 0x08000008, {0xD0, 0xD1, 0xD2, 0xD3}, 4},
    {kLoad, 0x20000004, 0x2000000C, {}, 64},
    {kNote, 0, 0x30000000, {0xEE, 0xEE}, 2},
};

// Built without libelf, kelvo reads no ELF files and says so.
class ReadsElf : public testing::Test {
  protected:
    void SetUp() override {
        if (!ElfReadable())
            GTEST_SKIP() << "this build reads no ELF files";
    }
};

TEST(ElfWithoutLibelf, SaysSo) {
    if (ElfReadable())
        GTEST_SKIP() << "this build reads ELF files";
    try {
        (void)ReadElf(ElfFile(false, false, 0x08000005, kFirmware), "app.elf");
        ADD_FAILURE() << "read without libelf";
    } catch (const ImageError& error) {
        EXPECT_STREQ(error.what(),
                     "app.elf: this kelvo was built without libelf and reads no ELF files");
    }
}

TEST_F(ReadsElf, LoadableSegmentsAtPhysicalAddresses) {
    for (const bool is64 : {false, true}) {
        for (const bool bigEndian : {false, true}) {
            SCOPED_TRACE(std::to_string(is64 ? 64 : 32) + (bigEndian ? " big" : " little"));
            const std::string file = ElfFile(is64, bigEndian, 0x08000005, kFirmware);
            EXPECT_EQ(DetectImageFormat(file), ImageFormat::Elf);
            const Image image = ReadElf(file, "app.elf");
            EXPECT_EQ(Ranges(image), "0x08000000-0x0800000B");
            EXPECT_EQ(image.Segments()[0].bytes[8], 0xD0);
            EXPECT_EQ(image.start, 0x08000005u);
        }
    }
}

TEST_F(ReadsElf, RefusesASegmentPastTheEndOfTheFile) {
    std::string file = ElfFile(false, false, 0, kFirmware);
    file.resize(file.size() - 4);
    try {
        (void)ReadElf(file, "cut.elf");
        FAIL() << "no error";
    } catch (const ImageError& error) {
        EXPECT_STREQ(error.what(), "cut.elf: loadable segment 1 lies past the end of the file");
    }
}

TEST_F(ReadsElf, RefusesOverlappingSegmentsThatDisagree) {
    const std::vector<ProgramHeader> headers{{kLoad, 0, 0x100, {1, 2}, 2},
                                             {kLoad, 0, 0x101, {3}, 1}};
    try {
        (void)ReadElf(ElfFile(false, false, 0, headers), "app.elf");
        FAIL() << "no error";
    } catch (const ImageError& error) {
        EXPECT_STREQ(error.what(), "app.elf: different bytes at 0x00000101-0x00000101");
    }
}

std::string Fixture(const std::string& name) {
    std::ifstream file(std::string(KELVO_IMAGE_DATA) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A linked firmware (tests/image/data/firmware.s) cut short anywhere, in its header, its
// program headers, its sections or the section headers at its end, is refused: never an image
// of what is left.
TEST_F(ReadsElf, RefusesAFileCutShortAnywhere) {
    const std::string whole = Fixture("firmware.elf");
    ASSERT_GT(whole.size(), 4000u);
    const Image image = ReadElf(whole, "firmware.elf");
    EXPECT_EQ(Ranges(image), "0x08000200-0x08000224");
    for (std::size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        EXPECT_THROW((void)ReadElf(std::string_view(whole).substr(0, size), "cut.elf"), ImageError);
    }
}

// The messages name what is missing: the ELF header, the program headers, the section headers.
TEST_F(ReadsElf, NamesWhatACutFileIsMissing) {
    const std::string whole = Fixture("firmware.elf");
    const struct {
        std::size_t size;
        const char* message;
    } rows[] = {
        {20, "cut.elf: the ELF header (52 bytes) lies past the end of the file"},
        {60, "cut.elf: the program headers lie past the end of the file"},
        {whole.size() - 1, "cut.elf: the section headers lie past the end of the file"},
    };
    for (const auto& row : rows) {
        try {
            (void)ReadElf(std::string_view(whole).substr(0, row.size), "cut.elf");
            ADD_FAILURE() << row.size << ": no error";
        } catch (const ImageError& error) {
            EXPECT_STREQ(error.what(), row.message) << row.size;
        }
    }
}

// A file whose loadable segments hold no bytes (all .bss) has nothing to flash.
TEST_F(ReadsElf, RefusesAFileWithoutData) {
    const std::string file =
        ElfFile(false, false, 0x08000005, {{kLoad, 0x20000000, 0x20000000, {}, 64}});
    try {
        (void)ReadImageContent(file, "bss.elf", ImageFormat::Elf, 0, {});
        FAIL() << "no error";
    } catch (const ImageError& error) {
        EXPECT_STREQ(error.what(), "bss.elf: holds no data");
    }
}

TEST_F(ReadsElf, RefusesWhatIsNotElf) {
    for (const char* text : {"",
                             "\x7F"
                             "ELF",
                             "\x7F"
                             "ELF\x01\x01\x01"}) {
        EXPECT_THROW((void)ReadElf(text, "x"), ImageError) << text;
    }
}

// Sections of tests/image/data/firmware.elf kept and removed, as objcopy -j and -R choose them:
// .isr_vector 0x08000200 (8 bytes), .text 0x08000208 (16), .rodata 0x08000218 (5), .data loaded
// at 0x0800021D (8), .bss and the NOLOAD .retained without bytes, .ARM.attributes not allocated.
struct SectionCase {
    const char* name;
    std::vector<std::string> kept;
    std::vector<std::string> removed;
    // The ranges read, or the error's message.
    const char* result;
};

const SectionCase kSectionCases[] = {
    {"KeepOne", {".data"}, {}, "0x0800021D-0x08000224"},
    {"KeepTwoWithAGap",
     {".rodata", ".isr_vector"},
     {},
     "0x08000200-0x08000207 0x08000218-0x0800021C"},
    {"KeepingASectionWithoutBytesAddsNothing", {".data", ".bss"}, {}, "0x0800021D-0x08000224"},
    {"RemoveOne", {}, {".data"}, "0x08000200-0x0800021C"},
    {"RemoveTwo", {}, {".text", ".rodata"}, "0x08000200-0x08000207 0x0800021D-0x08000224"},
    {"KeepAndRemoveAnother", {".text", ".rodata"}, {".data"}, "0x08000208-0x0800021C"},
    {"KeepOnlyWhatIsNotFlashed", {".bss", ".ARM.attributes"}, {}, "firmware.elf: holds no data"},
    {"RemoveEverything",
     {},
     {".isr_vector", ".text", ".rodata", ".data"},
     "firmware.elf: holds no data"},
    {"KeepAMissingOne", {".data", ".eeprom"}, {}, "firmware.elf: has no section '.eeprom'"},
    {"RemoveAMissingOne", {}, {".fuse"}, "firmware.elf: has no section '.fuse'"},
    // Names are whole and of their case: no prefix, no pattern.
    {"APrefixIsNoName", {".dat"}, {}, "firmware.elf: has no section '.dat'"},
    {"ThePatternIsNoName", {".*"}, {}, "firmware.elf: has no section '.*'"},
    {"CaseMatters", {".DATA"}, {}, "firmware.elf: has no section '.DATA'"},
};

class ChoosesSections : public testing::TestWithParam<SectionCase> {
  protected:
    void SetUp() override {
        if (!ElfReadable())
            GTEST_SKIP() << "this build reads no ELF files";
    }
};

TEST_P(ChoosesSections, AsObjcopy) {
    const SectionCase& row = GetParam();
    const std::string path = KELVO_IMAGE_DATA "/firmware.elf";
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    std::string result;
    try {
        const Image image = ReadImageContent(content.str(), "firmware.elf", ImageFormat::Elf, 0, {},
                                             {row.kept, row.removed});
        result = Ranges(image);
        EXPECT_EQ(image.start, 0x08000209u);
    } catch (const ImageError& error) {
        result = error.what();
    }
    EXPECT_EQ(result, row.result);
}

INSTANTIATE_TEST_SUITE_P(Rows, ChoosesSections, testing::ValuesIn(kSectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReadsElf, ChoosesNoSectionsOfAFileWithoutThem) {
    try {
        (void)ReadElf(ElfFile(false, false, 0, kFirmware), "app.elf", {{".text"}, {}});
        FAIL() << "no error";
    } catch (const ImageError& error) {
        EXPECT_STREQ(error.what(),
                     "app.elf: has no section headers, so no section can be kept or removed");
    }
}

// Sections are chosen from ELF files only; another file given them is surely a mistake.
TEST(ChoosesSections, OfNoOtherFormat) {
    for (const ImageFormat format : {ImageFormat::IntelHex, ImageFormat::Binary}) {
        try {
            (void)ReadImageContent(":0100000055AA\n:00000001FF\n", "app", format, 0, {},
                                   {{}, {".data"}});
            ADD_FAILURE() << "no error";
        } catch (const ImageError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "app: is read as " + std::string(ImageFormatName(format)) +
                          ", and sections are kept or removed only in ELF files");
        }
    }
}

} // namespace
} // namespace kelvo
