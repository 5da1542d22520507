// kelvo image and arm-none-eabi-objcopy (Debian's binutils-arm-none-eabi) make Intel HEX of the
// same Cortex-M ELF files, linked here with arm-none-eabi-as and -ld from firmware.s in
// tests/image/data and a linker script of each row: both outputs are read back and must hold the
// same bytes at the same addresses and the same start address. Skipped without the tools.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

#include "core/image/elf_reader.h"
#include "core/image/image_file.h"
#include "image_text.h"
#include "run_program.h"

namespace kelvo {
namespace {

bool ToolsInstalled() {
    for (const char* tool : {"arm-none-eabi-as", "arm-none-eabi-ld", "arm-none-eabi-objcopy"})
        if (RunProgram({tool, "--version"}).status != 0)
            return false;
    return true;
}

std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

struct Firmware {
    const char* name;
    // Arguments of the assembler and the linker besides their files.
    std::vector<std::string> assemble;
    std::vector<std::string> link;
    // The linker script; empty for tests/image/data/firmware.ld.
    const char* script;
};

// Flash from 0x08000000, so that the headers are in no loadable segment; the constants aligned
// to 256 bytes, leaving a gap inside the segment that the file fills and no section covers; .data
// loaded at a place of its own, after a gap.
constexpr const char* kAlignedScript = R"(
MEMORY { FLASH (rx) : ORIGIN = 0x08000000, LENGTH = 0x1000
         RAM (rwx) : ORIGIN = 0x20000000, LENGTH = 0x1000 }
ENTRY(reset)
SECTIONS {
    .isr_vector : { KEEP(*(.isr_vector)) } > FLASH
    .text : { *(.text*) } > FLASH
    .rodata : ALIGN(0x100) { *(.rodata*) } > FLASH
    .data : AT(0x08000800) { *(.data*) } > RAM
    .bss : { *(.bss*) } > RAM
    .retained (NOLOAD) : { *(.retained) } > RAM
})";

// The sections of firmware.s, flash and RAM placed by each row.
const Firmware kFirmware[] = {
    // The ELF header and program headers in the first loadable segment, below the flash origin.
    {"HeadersInTheFirstSegment", {}, {}, ""},
    {"BigEndian", {"-mbig-endian"}, {"-EB"}, ""},
    {"GapsBetweenSections", {}, {}, kAlignedScript},
    // One segment for all (-N): code, constants and data, run where they are loaded.
    {"GapsInOneSegment", {}, {"-N"}, kAlignedScript},
};

// Skips without the tools; a folder of its own for the files made.
class WithArmTools : public testing::Test {
  protected:
    void SetUp() override {
        if (!ElfReadable())
            GTEST_SKIP() << "this build reads no ELF files";
        if (!ToolsInstalled())
            GTEST_SKIP() << "arm-none-eabi-as, -ld or -objcopy is not installed (Debian package "
                            "binutils-arm-none-eabi; scripts/install-deps installs it)";
        std::string name =
            (std::filesystem::temp_directory_path() / "kelvo-objcopy-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(name.data()));
        folder_ = name;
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

class AgreesWithObjcopy : public WithArmTools, public testing::WithParamInterface<Firmware> {};

TEST_P(AgreesWithObjcopy, TheSameBytesAtTheSameAddresses) {
    const Firmware& firmware = GetParam();
    const std::string data = KELVO_IMAGE_DATA;
    std::string script = data + "/firmware.ld";
    if (*firmware.script != '\0') {
        script = Path("firmware.ld");
        std::ofstream(script) << firmware.script;
    }
    std::vector<std::string> assemble{"arm-none-eabi-as", "-mcpu=cortex-m0"};
    assemble.insert(assemble.end(), firmware.assemble.begin(), firmware.assemble.end());
    assemble.insert(assemble.end(), {"-o", Path("firmware.o"), data + "/firmware.s"});
    ASSERT_EQ(RunProgram(assemble).status, 0);
    std::vector<std::string> link{"arm-none-eabi-ld", "-T", script};
    link.insert(link.end(), firmware.link.begin(), firmware.link.end());
    link.insert(link.end(), {"-o", Path("firmware.elf"), Path("firmware.o")});
    ASSERT_EQ(RunProgram(link).status, 0);
    ASSERT_EQ(RunProgram({"arm-none-eabi-objcopy", "-O", "ihex", Path("firmware.elf"),
                          Path("objcopy.hex")})
                  .status,
              0);
    ASSERT_EQ(
        RunProgram({KELVO_CLI, "image", "convert", Path("firmware.elf"), "-o", Path("kelvo.hex")})
            .status,
        0);
    const std::string ours =
        Describe(ReadImageFile({Path("kelvo.hex"), ImageFormat::IntelHex}, {}));
    EXPECT_EQ(ours, Describe(ReadImageFile({Path("objcopy.hex"), ImageFormat::IntelHex}, {})));
    // The firmware's code, not the ELF header, comes first.
    EXPECT_EQ(ours.find("7F 45 4C 46"), std::string::npos) << Contents(Path("kelvo.hex"));
}

INSTANTIATE_TEST_SUITE_P(Rows, AgreesWithObjcopy, testing::ValuesIn(kFirmware),
                         [](const auto& info) { return std::string(info.param.name); });

// AVR-like memories besides flash, as avr-gcc's linker script places them: EEPROM contents and
// fuse bytes in sections of their own at addresses of their own, which a programmer writes apart
// from flash and so are kept (-j) or removed (-R) by name.
constexpr const char* kMemories = R"(
    .section .eeprom, "aw"
    .byte 0xEE, 0x01, 0x02, 0x03
    .section .fuse, "aw"
    .byte 0xE2, 0xD9, 0xFF
)";

constexpr const char* kMemoriesScript = R"(
MEMORY { FLASH (rx) : ORIGIN = 0x08000000, LENGTH = 0x1000
         RAM (rwx) : ORIGIN = 0x20000000, LENGTH = 0x1000
         EEPROM (rw) : ORIGIN = 0x00810000, LENGTH = 0x100
         FUSE (rw) : ORIGIN = 0x00820000, LENGTH = 3 }
ENTRY(reset)
SECTIONS {
    .isr_vector : { KEEP(*(.isr_vector)) } > FLASH
    .text : { *(.text*) } > FLASH
    .rodata : { *(.rodata*) } > FLASH
    .data : { *(.data*) } > RAM AT > FLASH
    .bss : { *(.bss*) } > RAM
    .eeprom : { KEEP(*(.eeprom)) } > EEPROM
    .fuse : { KEEP(*(.fuse)) } > FUSE
})";

// objcopy's -j and -R and kelvo's --section and --remove-section, NAME after each.
struct SectionChoice {
    const char* name;
    std::vector<std::string> keep;
    std::vector<std::string> remove;
};

const SectionChoice kChoices[] = {
    {"FlashAlone", {}, {".eeprom", ".fuse"}},
    {"EepromAlone", {".eeprom"}, {}},
    {"FuseAlone", {".fuse"}, {}},
    {"CodeAndInitialisedData", {".text", ".data"}, {}},
    {"KeptAndAnotherRemoved", {".eeprom", ".text"}, {".fuse"}},
    {"AllButTheVectorTable", {}, {".isr_vector"}},
    // Sections without bytes in the file or not allocated add nothing.
    {"ZeroedDataKept", {".bss", ".eeprom"}, {}},
    {"AttributesKept", {".ARM.attributes", ".fuse"}, {}},
};

class ChoosesSectionsAsObjcopy : public WithArmTools,
                                 public testing::WithParamInterface<SectionChoice> {};

TEST_P(ChoosesSectionsAsObjcopy, TheSameBytesAtTheSameAddresses) {
    const SectionChoice& choice = GetParam();
    const std::string data = KELVO_IMAGE_DATA;
    std::ofstream(Path("memories.s")) << kMemories;
    std::ofstream(Path("firmware.ld")) << kMemoriesScript;
    ASSERT_EQ(RunProgram({"arm-none-eabi-as", "-mcpu=cortex-m0", "-o", Path("firmware.o"),
                          data + "/firmware.s"})
                  .status,
              0);
    ASSERT_EQ(RunProgram({"arm-none-eabi-as", "-mcpu=cortex-m0", "-o", Path("memories.o"),
                          Path("memories.s")})
                  .status,
              0);
    ASSERT_EQ(RunProgram({"arm-none-eabi-ld", "-T", Path("firmware.ld"), "-o", Path("firmware.elf"),
                          Path("firmware.o"), Path("memories.o")})
                  .status,
              0);
    std::vector<std::string> objcopy{"arm-none-eabi-objcopy", "-O", "ihex"};
    std::vector<std::string> kelvo{KELVO_CLI, "image", "convert", Path("firmware.elf")};
    for (const std::string& name : choice.keep) {
        objcopy.insert(objcopy.end(), {"-j", name});
        kelvo.insert(kelvo.end(), {"--section", name});
    }
    for (const std::string& name : choice.remove) {
        objcopy.insert(objcopy.end(), {"-R", name});
        kelvo.insert(kelvo.end(), {"--remove-section", name});
    }
    objcopy.insert(objcopy.end(), {Path("firmware.elf"), Path("objcopy.hex")});
    kelvo.insert(kelvo.end(), {"-o", Path("kelvo.hex")});
    ASSERT_EQ(RunProgram(objcopy).status, 0);
    ASSERT_EQ(RunProgram(kelvo).status, 0);
    EXPECT_EQ(Describe(ReadImageFile({Path("kelvo.hex"), ImageFormat::IntelHex}, {})),
              Describe(ReadImageFile({Path("objcopy.hex"), ImageFormat::IntelHex}, {})))
        << Contents(Path("kelvo.hex"));
}

INSTANTIATE_TEST_SUITE_P(Rows, ChoosesSectionsAsObjcopy, testing::ValuesIn(kChoices),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelvo
