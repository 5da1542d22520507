#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <stdexcept>
#include <string>

#include "cli/byte_input.h"
#include "cli/command.h"

namespace kelvo::cli {
namespace {

std::size_t OpenDescriptors() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                      std::filesystem::directory_iterator{}));
}

class ReadingFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = std::filesystem::temp_directory_path() /
                ("kelvo-byte-input-" + std::to_string(getpid()) + ".bin");
        // Longer than one piece, with every byte value.
        for (int i = 0; i < 200'000; ++i)
            content_ += static_cast<char>((i * 7 + i / 256) & 0xFF);
        std::ofstream(path_, std::ios::binary) << content_;
    }
    void TearDown() override { std::filesystem::remove(path_); }

    std::filesystem::path path_;
    std::string content_;
    std::ostringstream out_;
    std::ostringstream err_;
    Session session_{STDIN_FILENO, out_, err_};
};

TEST_F(ReadingFiles, PiecesJoinToTheFile) {
    std::size_t pieces = 0;
    std::string joined;
    ReadPieces(session_, path_.string(), [&](std::string_view piece) {
        ++pieces;
        joined += piece;
    });
    EXPECT_EQ(joined, content_);
    EXPECT_GT(pieces, 1U);
    EXPECT_EQ(ReadWholeFile(session_, path_.string()), content_);
}

// A handler that throws leaves no descriptor open behind it.
TEST_F(ReadingFiles, AThrowingHandlerLeavesNoDescriptorOpen) {
    const std::size_t before = OpenDescriptors();
    for (int round = 0; round < 3; ++round) {
        EXPECT_THROW(ReadPieces(session_, path_.string(),
                                [](std::string_view) { throw std::runtime_error("full"); }),
                     std::runtime_error);
    }
    EXPECT_EQ(OpenDescriptors(), before);
}

// Standard input is the session's descriptor, read as a file is and left open.
TEST_F(ReadingFiles, StandardInputIsTheSessionsDescriptor) {
    session_.in = open(path_.c_str(), O_RDONLY);
    ASSERT_GE(session_.in, 0);
    EXPECT_EQ(ReadWholeFile(session_, "-"), content_);
    EXPECT_EQ(ReadWholeFile(session_, "-"), "");
    EXPECT_EQ(close(session_.in), 0);
}

// Standard input that cannot be read is an error with the system's reason, whoever reads it.
TEST_F(ReadingFiles, UnreadableStandardInputSaysWhy) {
    session_.in = open("/", O_RDONLY);
    ASSERT_GE(session_.in, 0);
    for (const auto& read : std::initializer_list<std::function<void()>>{
             [&] { (void)ReadWholeFile(session_, "-"); }, [&] { (void)ReadText(session_, "-"); },
             [&] { (void)BytesOfStrictHexData(session_, "DATA", "-"); }}) {
        try {
            read();
            ADD_FAILURE() << "no error";
        } catch (const InputError& error) {
            EXPECT_EQ(std::string(error.what()), "standard input: Is a directory");
        }
    }
    close(session_.in);
}

// Read in place, windows of 64 KiB: the file's bytes from the descriptor's offset on, whole
// and in order, and the offset left at the end, as a read loop leaves it.
TEST_F(ReadingFiles, InPlaceGivesTheBytesFromTheOffsetOn) {
    std::string big;
    for (int i = 0; i < 1'400'007; ++i)
        big += static_cast<char>((i * 131 + i / 4099) & 0xFF);
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << big;
    const std::size_t window = 1 << 16;
    for (const off_t offset : {off_t{0}, off_t{1}, off_t{4095}, off_t{65537}, off_t{300'001}}) {
        session_.in = open(path_.c_str(), O_RDONLY);
        ASSERT_GE(session_.in, 0);
        ASSERT_EQ(lseek(session_.in, offset, SEEK_SET), offset);
        std::string joined;
        std::size_t largest = 0;
        ReadPiecesInPlace(
            session_, "-",
            [&](std::string_view piece) {
                joined += piece;
                largest = std::max(largest, piece.size());
            },
            window);
        EXPECT_TRUE(joined == big.substr(static_cast<std::size_t>(offset))) << offset;
        EXPECT_LE(largest, window) << offset;
        EXPECT_EQ(ReadWholeFile(session_, "-"), "") << offset;
        close(session_.in);
    }
    // By name, in the default windows; and a file below the threshold, which is read.
    for (const std::string& bytes : {big, content_}) {
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes;
        std::string joined;
        ReadPiecesInPlace(session_, path_.string(),
                          [&](std::string_view piece) { joined += piece; });
        EXPECT_TRUE(joined == bytes) << bytes.size();
    }
}

// A file that shrinks under the mapping is an error, not the end of the program by SIGBUS; the
// handler's own reads of the lost pages finish, and read zeros.
TEST_F(ReadingFiles, InPlaceSaysWhenTheFileShrinks) {
    for (const off_t keep : {off_t{0}, off_t{1 << 20}, off_t{(1 << 20) + 100}}) {
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << std::string(3 << 20, 'x');
        std::size_t pieces = 0;
        std::size_t xs = 0;
        try {
            ReadPiecesInPlace(
                session_, path_.string(),
                [&](std::string_view piece) {
                    if (pieces++ == 0) {
                        ASSERT_EQ(truncate(path_.c_str(), keep), 0);
                    }
                    xs += static_cast<std::size_t>(std::count(piece.begin(), piece.end(), 'x'));
                },
                1 << 16);
            ADD_FAILURE() << "no error for " << keep;
        } catch (const InputError& error) {
            EXPECT_EQ(std::string(error.what()),
                      path_.string() + ": the file shrank while it was read");
        }
        // The lost pages read as zeros, never as the file's bytes.
        EXPECT_EQ(xs, static_cast<std::size_t>(keep)) << keep;
    }
}

TEST_F(ReadingFiles, AMissingFileSaysWhy) {
    const std::string missing = path_.string() + ".missing";
    try {
        (void)ReadWholeFile(session_, missing);
        FAIL() << "no error";
    } catch (const InputError& error) {
        EXPECT_EQ(std::string(error.what()), missing + ": No such file or directory");
    }
}

// The message names the argument, and then the first part that is not whole bytes; a part that
// is the whole argument is named once.
TEST(ReadingHexData, NamesTheArgumentAndThePartThatIsNotWholeBytes) {
    const struct {
        const char* text;
        const char* argument;
        const char* problem;
    } cases[] = {
        {"1,2,3,4", "1,2,3,4",
         "'1,2,3,4' is not hex bytes: '1' is not a whole byte: write two hex digits, or 0x and "
         "one or two"},
        {"31 32 3 34\n", "standard input",
         "'standard input' is not hex bytes: '3' is not a whole byte: write two hex digits, or 0x "
         "and one or two"},
        {"123", "123", "'123' has an odd number of hex digits"},
        {"zz", "zz", "'zz' is not hex bytes: 'z' is not a hex digit"},
    };
    for (const auto& hex : cases) {
        const HexData data = ReadHexData(hex.text, hex.argument);
        EXPECT_EQ(data.bytes, "") << hex.text;
        EXPECT_EQ(data.problem, hex.problem) << hex.text;
    }
    EXPECT_EQ(ReadHexData("0x1,0x2 0304\n", "-").bytes, "\x01\x02\x03\x04");
}

} // namespace
} // namespace kelvo::cli
