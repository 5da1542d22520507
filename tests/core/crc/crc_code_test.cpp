/*
 * Checks the C source the CRC code generator writes by compiling and running it. The main test
 * puts the generated functions of many models and a generated main into one file, builds it with
 * KELVO_C_COMPILER in a scratch directory, runs it on inputs of several lengths and compares each
 * printed line with ComputeCrc. The other tests check the header comment, names and table of the
 * code, and which function names CFunctionNameProblem refuses and why. Commands go through
 * std::system, so a shell and that compiler must be present.
 */
#include "core/crc/crc_code.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/crc/crc_engine.h"
#include "test_seed.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Binary mode writes the bytes unchanged, so random data containing 0x0A is not altered on
// platforms with text-mode newlines.
void WriteFile(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

// std::system gives the command's status. Anything but 0, such as a failed compile or run, fails
// the test without stopping it.
void Run(const std::string& command) {
    SCOPED_TRACE(command);
    EXPECT_EQ(std::system(command.c_str()), 0);
}

// A scratch directory removed with the test.
class ScratchDirectory {
  public:
    // A random number in the name keeps separate runs from sharing one directory.
    ScratchDirectory() {
        path_ = fs::temp_directory_path() /
                ("kelvo-crc-code-" + std::to_string(std::random_device{}()));
        fs::create_directories(path_);
    }
    ~ScratchDirectory() {
        // The error_code form of remove_all reports failure instead of throwing, which matters in
        // a destructor.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    [[nodiscard]] const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

CrcValue RandomBits(std::mt19937_64& rng, int width) {
    const CrcValue value = (static_cast<CrcValue>(rng()) << 64) | rng();
    // Width 128 is returned unmasked because shifting 1 by 128 is undefined for a 128-bit value.
    return width == 128 ? value : value & ((CrcValue{1} << width) - 1);
}

// Compiles the generated functions of `models` with a main that prints each one's CRC of the
// file named on its command line, one hex line per model, and compares with the engine.
void CompileAndCompare(const std::vector<CrcModel>& models, const std::string& flags,
                       std::mt19937_64& rng) {
    ScratchDirectory scratch;
    std::string source;
    std::string calls;
    for (std::size_t i = 0; i < models.size(); ++i) {
        // Functions are named crc0, crc1 and so on, and are called in model order, which the
        // reading loop below relies on to pair lines with models.
        const std::string name = "crc" + std::to_string(i);
        source += GenerateCCode(models[i], name) + "\n";
        // printf has no 128-bit conversion, so a wider result is printed as two 16-digit halves,
        // high first. Narrower results are widened to unsigned long long, matching FormatCrcHex at
        // 128 or 64 bits.
        calls +=
            models[i].width > 64
                ? "    { unsigned __int128 v = " + name +
                      "(data, size); printf(\"%016llX%016llX\\n\", (unsigned long "
                      "long)(v >> 64), (unsigned long long)v); }\n"
                : "    printf(\"%016llX\\n\", (unsigned long long)" + name + "(data, size));\n";
    }
    // The main reads at most 65536 bytes of the file named last on its command line; the inputs
    // here stay below 3000 bytes.
    source += "#include <stdio.h>\n#include <stdlib.h>\n"
              "int main(int argc, char **argv) {\n"
              "    static unsigned char data[1 << 16];\n"
              "    FILE *file = fopen(argv[argc - 1], \"rb\");\n"
              "    size_t size = fread(data, 1, sizeof data, file);\n"
              "    fclose(file);\n" +
              calls + "    return 0;\n}\n";
    const fs::path c = scratch.path() / "crc.c";
    const fs::path program = scratch.path() / "crc";
    WriteFile(c, source);
    Run(std::string(KELVO_C_COMPILER) + " " + flags + " -o " + program.string() + " " + c.string());
    ASSERT_TRUE(fs::exists(program));

    // The lengths are 0, 1, 9 and a random one below 3000. The 9-byte input is replaced by
    // "123456789", the input of the check value that the generated comment states.
    for (std::size_t length :
         {std::size_t{0}, std::size_t{1}, std::size_t{9}, static_cast<std::size_t>(rng() % 3000)}) {
        std::vector<std::uint8_t> data(length);
        for (auto& byte : data)
            byte = static_cast<std::uint8_t>(rng());
        if (length == 9)
            data.assign({'1', '2', '3', '4', '5', '6', '7', '8', '9'});
        const fs::path input = scratch.path() / "data";
        WriteFile(input, std::string(data.begin(), data.end()));
        const fs::path output = scratch.path() / "out";
        Run(program.string() + " " + input.string() + " > " + output.string());
        std::istringstream lines(ReadFile(output));
        for (const CrcModel& model : models) {
            SCOPED_TRACE("width " + std::to_string(model.width) + " " + model.name + ", " +
                         std::to_string(length) + " bytes");
            std::string line;
            // ASSERT in this helper returns from it, so a missing line ends the comparison instead
            // of reading past the output.
            ASSERT_TRUE(std::getline(lines, line));
            const std::string expected =
                FormatCrcHex(model.width > 64 ? 128 : 64, ComputeCrc(model, data));
            EXPECT_EQ(line, expected);
        }
    }
}

// Every catalogue model and a random model of every width, compiled as strict C99.
TEST(CrcCode, GeneratedCodeComputesWhatTheEngineComputes) {
    std::mt19937_64 rng(TestSeed());
    std::vector<CrcModel> narrow;
    std::vector<CrcModel> wide;
    for (const CrcModel& model : Catalogue())
        (model.width <= 64 ? narrow : wide).push_back(model);
    for (int width = 1; width <= kMaxCrcWidth; ++width) {
        const CrcModel model = MakeCrcModel(width, RandomBits(rng, width), RandomBits(rng, width),
                                            rng() & 1, rng() & 1, RandomBits(rng, width));
        // Every random width up to 64 is kept; above 64, only multiples of 7 and widths from 120
        // join the wide program.
        if (width <= 64 || width % 7 == 0 || width >= 120)
            (width <= 64 ? narrow : wide).push_back(model);
    }
    // Wide models need unsigned __int128, which is not C99, so only the narrow program is built
    // with -pedantic-errors.
    CompileAndCompare(narrow, "-std=c99 -pedantic-errors -Wall -Wextra -Werror", rng);
    CompileAndCompare(wide, "-std=c99 -Wall -Wextra -Werror", rng);
}

TEST(CrcCode, NamesTheFunctionAndStatesTheCheck) {
    const std::string code = GenerateCCode(*FindModel("CRC-16/XMODEM"));
    EXPECT_NE(code.find("/* CRC-16/XMODEM: width 16, poly 0x1021, init 0x0000,\n"
                        " * refin false, refout false, xorout 0x0000.\n"
                        " * Check: crc_16_xmodem(\"123456789\", 9) == 0x31C3. */\n"),
              std::string::npos)
        << code;
    EXPECT_NE(code.find("uint16_t crc_16_xmodem(const void *data, size_t length) {"),
              std::string::npos);
    EXPECT_NE(code.find("static const uint16_t crc_16_xmodem_table[256] = {\n"
                        "    0x0000, 0x1021, 0x2042, 0x3063,"),
              std::string::npos);
    // A model made with MakeCrcModel gets a name built from width, poly, init, r or n for refin
    // then refout, and xorout, in lower-case hex, as crc5_05_1f_nr_00 shows.
    const CrcModel custom = MakeCrcModel(32, 0x04C11DB7, 0xFFFFFFFF, true, true, 0xFFFFFFFF);
    EXPECT_NE(GenerateCCode(custom).find(
                  "uint32_t crc32_04c11db7_ffffffff_rr_ffffffff(const void *data, size_t length)"),
              std::string::npos);
    EXPECT_NE(GenerateCCode(custom).find("crc32_04c11db7_ffffffff_rr_ffffffff_table[256]"),
              std::string::npos);
    // Models that differ only in init or bit order get functions of different names.
    EXPECT_EQ(CFunctionName(MakeCrcModel(5, 0x05, 0x1F, false, true, 0)), "crc5_05_1f_nr_00");
    EXPECT_NE(CFunctionName(MakeCrcModel(16, 0x8005, 0, true, true, 0)),
              CFunctionName(MakeCrcModel(16, 0x8005, 0, false, false, 0)));
    EXPECT_NE(GenerateCCode(custom).find("== 0xCBF43926. */"), std::string::npos);
    EXPECT_EQ(CFunctionName(*FindModel("CRC-32/ISO-HDLC")), "crc_32_iso_hdlc");
}

struct FunctionNameRow {
    const char* name;
    const char* problem;
};

// An empty problem marks a name as accepted. The others name the rule they break: not an
// identifier, a C keyword (including later ones such as bool), reserved (two underscores, or one
// and a capital), or declared by the included headers.
constexpr FunctionNameRow kFunctionNames[] = {
    {"modbus_crc", ""},
    {"_crc", ""}, // reserved at file scope, compiles
    {"Int", ""},
    {"crc", ""}, // its register variable hides it inside the function
    {"uint16", ""},
    {"", "'' is not a C identifier"},
    {"9crc", "'9crc' is not a C identifier"},
    {"crc-16", "'crc-16' is not a C identifier"},
    {"cr\xC3\xA9", "'cr\xC3\xA9' is not a C identifier"},
    {"int", "'int' is a C keyword"},
    {"for", "'for' is a C keyword"},
    {"_Bool", "'_Bool' is a C keyword"},
    {"_Thread_local", "'_Thread_local' is a C keyword"},
    {"bool", "'bool' is a C keyword"},
    {"true", "'true' is a C keyword"},
    {"typeof_unqual", "'typeof_unqual' is a C keyword"},
    {"__crc", "'__crc' is reserved to the C compiler and library"},
    {"_Crc", "'_Crc' is reserved to the C compiler and library"},
    {"_Pragma", "'_Pragma' is reserved to the C compiler and library"},
    {"size_t", "'size_t' is a name of <stddef.h> or <stdint.h>, which the code includes"},
    {"NULL", "'NULL' is a name of <stddef.h> or <stdint.h>, which the code includes"},
    {"offsetof", "'offsetof' is a name of <stddef.h> or <stdint.h>, which the code includes"},
    {"uint8_t", "'uint8_t' is a name of <stddef.h> or <stdint.h>, which the code includes"},
    {"int_least16_t",
     "'int_least16_t' is a name of <stddef.h> or <stdint.h>, which the code includes"},
    {"UINT64_C", "'UINT64_C' is a name of <stddef.h> or <stdint.h>, which the code includes"},
    {"INTMAX_MAX", "'INTMAX_MAX' is a name of <stddef.h> or <stdint.h>, which the code includes"},
    {"SIZE_MAX", "'SIZE_MAX' is a name of <stddef.h> or <stdint.h>, which the code includes"},
};

// Every name refused is refused with its reason; the names accepted compile, each the name of a
// model's function, in one file.
TEST(CrcCode, FunctionNamesTheCodeCompilesWith) {
    const CrcModel model = *FindModel("CRC-16/MODBUS");
    std::string source;
    for (const FunctionNameRow& row : kFunctionNames) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CFunctionNameProblem(row.name), row.problem);
        // Only accepted names are compiled, so the build below fails if one of them clashes with
        // the code generated around it.
        if (std::string_view(row.problem).empty())
            source += GenerateCCode(model, row.name) + "\n";
    }
    // The names given by default are accepted too, as `kelvo crc find --code c` prints them.
    for (const CrcModel& catalogued : Catalogue())
        EXPECT_EQ(CFunctionNameProblem(CFunctionName(catalogued)), "") << catalogued.name;
    EXPECT_EQ(CFunctionNameProblem(CFunctionName(MakeCrcModel(5, 0x05, 0x1F, false, true, 0))), "");
    ScratchDirectory scratch;
    const fs::path c = scratch.path() / "names.c";
    WriteFile(c, source);
    // -c compiles without linking, as the file has no main, and -Werror makes any warning these
    // names cause a failure.
    kelvo::Run(std::string(KELVO_C_COMPILER) +
               " -std=c99 -pedantic-errors -Wall -Wextra -Werror -c -o " +
               (scratch.path() / "names.o").string() + " " + c.string());
}

} // namespace
} // namespace kelvo
