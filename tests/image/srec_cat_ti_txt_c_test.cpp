// TI-TXT and C arrays written by kelvo image and by srec_cat (Debian's srecord) hold the same
// bytes at the same addresses: each reads the other's TI-TXT, and the C arrays of both are
// compiled into programs that print every byte with its address. Skipped without srec_cat or gcc.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

#include "../core/test_seed.h"
#include "core/image/image_file.h"
#include "image_text.h"
#include "run_program.h"

namespace kelvo {
namespace {

// The whole file as one string, used to show a file's text in the message when a step fails.
std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

class TiTxtAndCAgreeWithSrecCat : public testing::Test {
  protected:
    void SetUp() override {
        // The skip comes before the folder is made, so `folder_` stays empty and TearDown removes
        // nothing.
        if (RunProgram({"srec_cat", "-version"}).status != 0)
            GTEST_SKIP() << "srec_cat is not installed (Debian package srecord)";
        std::string name = (std::filesystem::temp_directory_path() / "kelvo-ti-c-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in the buffer of `name` with a unique suffix and
        // creates that directory, returning null on failure, so `name` holds the real path
        // afterwards.
        ASSERT_TRUE(mkdtemp(name.data()));
        folder_ = name;
        // Random bytes in ranges at 16-, 20- and 32-bit addresses, with gaps between them, and a
        // start address; written as Intel HEX for both programs to read.
        std::mt19937_64 random(TestSeed());
        std::vector<Segment> segments;
        // The first two ranges, 0x1000..0x17FF and 0x1900..0x1930, leave the gap 0x1800..0x18FF
        // between them; 0x12340 needs more than 16 bits and 0x08000000 more than 20.
        for (const auto& [address, size] : {std::pair<Address, std::size_t>{0x1000, 0x800},
                                            {0x1900, 0x31},
                                            {0x12340, 0x25},
                                            {0x08000000, 0x100}}) {
            Segment segment{address, {}};
            segment.bytes.resize(size);
            for (std::uint8_t& byte : segment.bytes)
                byte = static_cast<std::uint8_t>(random());
            segments.push_back(std::move(segment));
        }
        image_ = Image(std::move(segments));
        // 0x1001 lies inside the first range; Bytes and BytesOf drop it before any comparison.
        image_.start = 0x1001;
        // Every test starts from this in.hex in its own fresh folder.
        WriteImageFile(image_, ImageFormat::IntelHex, {}, Path("in.hex"));
    }
    void TearDown() override {
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
    }
    [[nodiscard]] std::string Path(const std::string& name) const {
        return (std::filesystem::path(folder_) / name).string();
    }
    // The image's bytes, without its start address, which TI-TXT does not hold.
    [[nodiscard]] std::string Bytes() const {
        // Works on a copy so that `image_` keeps its start address.
        Image copy = image_;
        copy.start.reset();
        return Describe(copy);
    }
    [[nodiscard]] std::string BytesOf(const std::string& path, ImageFormat format) const {
        // Read the same way as Bytes, with the start dropped, so the two descriptions compare
        // equal only on bytes and addresses.
        Image read = ReadImageFile({path, format}, {});
        read.start.reset();
        return Describe(read);
    }

    std::string folder_;
    Image image_;
};

TEST_F(TiTxtAndCAgreeWithSrecCat, ReadsKelvosTiTxt) {
    ASSERT_EQ(RunProgram({KELVO_CLI, "image", "convert", Path("in.hex"), "--to", "ti-txt", "-o",
                          Path("kelvo.txt")})
                  .status,
              0);
    // If srec_cat rejects kelvo's TI-TXT, the failure shows that file.
    ASSERT_EQ(
        RunProgram({"srec_cat", Path("kelvo.txt"), "-ti-txt", "-o", Path("srec_cat.hex"), "-intel"})
            .status,
        0)
        << Contents(Path("kelvo.txt"));
    EXPECT_EQ(BytesOf(Path("srec_cat.hex"), ImageFormat::IntelHex), Bytes());
}

TEST_F(TiTxtAndCAgreeWithSrecCat, WritesTiTxtKelvoReads) {
    ASSERT_EQ(
        RunProgram({"srec_cat", Path("in.hex"), "-intel", "-o", Path("srec_cat.txt"), "-ti-txt"})
            .status,
        0);
    // Found from the content, and named.
    for (const std::vector<std::string>& from :
         {std::vector<std::string>{}, std::vector<std::string>{"--from", "ti-txt"}}) {
        // The first pass gives no `--from`, so kelvo must detect TI-TXT from the content; the
        // second names it. Both passes write kelvo.hex, and the second overwrites the first.
        std::vector<std::string> kelvo{KELVO_CLI, "image", "convert", Path("srec_cat.txt")};
        kelvo.insert(kelvo.end(), from.begin(), from.end());
        kelvo.insert(kelvo.end(), {"-o", Path("kelvo.hex")});
        ASSERT_EQ(RunProgram(kelvo).status, 0) << Contents(Path("srec_cat.txt"));
        EXPECT_EQ(BytesOf(Path("kelvo.hex"), ImageFormat::IntelHex), Bytes());
    }
}

// A program printing every byte of an image's arrays with its address, one a line.
std::string KelvoPrinter(std::size_t count) {
    // `N##_LENGTH` and `N##_ADDRESS` paste the array name, so `PRINT(fw_0)` reads fw_0_LENGTH and
    // fw_0_ADDRESS from kelvo.c. Byte 0xAB at 0x1000 prints as "00001000 AB". The output file is
    // the last argument.
    std::string code = "#include <stdio.h>\n#include \"kelvo.c\"\n#define PRINT(N) "
                       "for (unsigned long i = 0; i < N##_LENGTH; ++i) fprintf(out, "
                       "\"%08lX %02X\\n\", (unsigned long)(N##_ADDRESS + i), N[i]);\n"
                       "int main(int argc, char** argv) {\n"
                       "    FILE* out = fopen(argv[argc - 1], \"w\");\n";
    // One PRINT for each array, fw_0 up to fw_{count-1}.
    for (std::size_t i = 0; i < count; ++i)
        code += "    PRINT(fw_" + std::to_string(i) + ")\n";
    // A different fw_COUNT makes main return 1, so a wrong number of arrays fails the run's status
    // check even if the bytes printed match.
    return code + "    return fw_COUNT == " + std::to_string(count) + " ? fclose(out) : 1;\n}\n";
}

// srec_cat's compressed array keeps every byte in one array `fw`, with a start address and a
// length for each section. `at` therefore runs on across sections. Lines use the same format as
// KelvoPrinter, so the two outputs compare as plain text.
constexpr const char* kSrecCatPrinter = R"(#include <stdio.h>
#include "srec_cat.c"
int main(int argc, char** argv) {
    FILE* out = fopen(argv[argc - 1], "w");
    unsigned long at = 0;
    for (unsigned long s = 0; s < fw_sections; ++s)
        for (unsigned long i = 0; i < fw_length_of_sections[s]; ++i)
            fprintf(out, "%08lX %02X\n", fw_address[s] + i, fw[at++]);
    return fclose(out);
}
)";

TEST_F(TiTxtAndCAgreeWithSrecCat, CArraysOfTheSameBytes) {
    if (RunProgram({"gcc", "--version"}).status != 0)
        GTEST_SKIP() << "gcc is not installed";
    ASSERT_EQ(RunProgram({KELVO_CLI, "image", "convert", Path("in.hex"), "--c-name", "fw", "-o",
                          Path("kelvo.c")})
                  .status,
              0);
    ASSERT_EQ(RunProgram({"srec_cat", Path("in.hex"), "-intel", "-o", Path("srec_cat.c"),
                          "-C-Array", "fw", "-C_COMpressed"})
                  .status,
              0);
    std::ofstream(Path("kelvo_main.c")) << KelvoPrinter(image_.Segments().size());
    std::ofstream(Path("srec_cat_main.c")) << kSrecCatPrinter;
    // Each program is compiled and run in turn; a compile failure shows the generated C file it
    // included.
    for (const char* program : {"kelvo", "srec_cat"}) {
        const std::string name = program;
        ASSERT_EQ(
            RunProgram({"gcc", "-std=c99", "-o", Path(name + "_main"), Path(name + "_main.c")})
                .status,
            0)
            << Contents(Path(name + ".c"));
        // The program writes its lines to the .bytes path passed as its last argument.
        ASSERT_EQ(RunProgram({Path(name + "_main"), Path(name + ".bytes")}).status, 0);
    }
    const std::string bytes = Contents(Path("kelvo.bytes"));
    // One line per byte, so these ranges give 0x800 + 0x31 + 0x25 + 0x100 = 2390 lines.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), static_cast<long>(image_.Size()));
    // Whole-text equality also requires both programs to print the bytes in the same order.
    EXPECT_EQ(bytes, Contents(Path("srec_cat.bytes")));
}

} // namespace
} // namespace kelvo
