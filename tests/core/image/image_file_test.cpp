#include "core/image/image_file.h"

#include "core/image/file_range.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace kelvo {
namespace {

// A fresh folder under the system's temporary folder, removed at the end.
class TemporaryFolder {
  public:
    TemporaryFolder() {
        std::string name = (std::filesystem::temp_directory_path() / "kelvo-image-XXXXXX").string();
        if (!mkdtemp(name.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = name;
    }
    ~TemporaryFolder() { std::filesystem::remove_all(path_); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    [[nodiscard]] std::string File(const std::string& name) const {
        return (path_ / name).string();
    }
    [[nodiscard]] std::size_t Count() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(path_),
                                                      std::filesystem::directory_iterator()));
    }

  private:
    std::filesystem::path path_;
};

std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

Image Small() {
    std::vector<Segment> segments;
    segments.push_back({0x10, {1, 2, 3}});
    return Image(std::move(segments));
}

TEST(WritesImageFiles, OverItsOwnInput) {
    const TemporaryFolder folder;
    const std::string path = folder.File("app.hex");
    WriteImageFile(Small(), ImageFormat::IntelHex, {}, path);
    Image image = ReadImageFile({path, std::nullopt, 0}, {});
    image.Overwrite(0x13, std::vector<std::uint8_t>{4});
    WriteImageFile(image, ImageFormat::IntelHex, {}, path);
    EXPECT_EQ(Contents(path), ":0400100001020304E2\n:00000001FF\n");
    EXPECT_EQ(folder.Count(), 1u);
}

// A write that fails leaves the file as it was and no temporary file beside it.
TEST(WritesImageFiles, AFailureLeavesTheOldFile) {
    const TemporaryFolder folder;
    const std::string path = folder.File("app.hex");
    WriteImageFile(Small(), ImageFormat::IntelHex, {}, path);
    std::vector<Segment> segments;
    segments.push_back({0x100000000ULL, {1}});
    EXPECT_THROW(WriteImageFile(Image(std::move(segments)), ImageFormat::IntelHex, {}, path),
                 ImageError);
    EXPECT_EQ(Contents(path), ":03001000010203E7\n:00000001FF\n");
    EXPECT_EQ(folder.Count(), 1u);
}

// A pipe (or a device such as /dev/null) is written to, never replaced by a file.
TEST(WritesImageFiles, IntoAPipeAsItIs) {
    const TemporaryFolder folder;
    const std::string path = folder.File("pipe");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = Contents(path); });
    WriteImageFile(Small(), ImageFormat::IntelHex, {}, path);
    reader.join();
    EXPECT_EQ(received, ":03001000010203E7\n:00000001FF\n");
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(folder.Count(), 1u);
}

// Through a symbolic link the file it names is written and the link stays.
TEST(WritesImageFiles, ThroughASymbolicLink) {
    const TemporaryFolder folder;
    const std::string file = folder.File("app.hex");
    const std::string link = folder.File("latest.hex");
    std::ofstream(file) << "old";
    std::filesystem::create_symlink(file, link);
    WriteImageFile(Small(), ImageFormat::IntelHex, {}, link);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(Contents(file), ":03001000010203E7\n:00000001FF\n");
    EXPECT_EQ(folder.Count(), 2u);
}

// Output that does not all go out fails, though the device or pipe takes the first pieces into
// its buffer without a word: written to a full device directly and as standard output.
TEST(WritesImageFilesDeathTest, FullDeviceFails) {
    for (const std::string path : {"/dev/full", "-"}) {
        SCOPED_TRACE(path);
        EXPECT_EXIT(
            {
                if (path == "-" && !std::freopen("/dev/full", "w", stdout))
                    std::_Exit(3);
                try {
                    WriteImageFile(Small(), ImageFormat::IntelHex, {}, path);
                } catch (const ImageError& error) {
                    std::fputs(error.what(), stderr);
                    std::_Exit(1);
                }
                std::_Exit(0);
            },
            testing::ExitedWithCode(1),
            (path == "-" ? "standard output" : path) +
                ": cannot be written: No space left on device");
    }
}

// Text files are read through a buffer far smaller than they are: lines cut by the buffer's end
// read as whole lines.
TEST(ReadsImageFiles, LargerThanTheReadBuffer) {
    const TemporaryFolder folder;
    const std::string path = folder.File("big.srec");
    SegmentBytes bytes(3 << 20);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + (i >> 12));
    std::vector<Segment> segments;
    segments.push_back({0x20000, bytes});
    const Image image(std::move(segments));
    WriteImageFile(image, ImageFormat::SRecord, {32, 0xFF}, path);
    const Image read = ReadImageFile({path, std::nullopt, 0}, {});
    ASSERT_EQ(read.Segments().size(), 1u);
    EXPECT_EQ(read.Segments()[0].address, 0x20000u);
    EXPECT_TRUE(read.Segments()[0].bytes == bytes);
}

// Bytes that differ from their neighbours and from the same place a page or a megabyte away.
std::string Scrambled(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 2463534242u;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state);
    }
    if (size > 0)
        bytes[0] = '\0'; // not taken for a text format
    return bytes;
}

// Binary files are read straight into the image's memory, those of several megabytes on two
// threads: sizes around the first read's megabyte and around the split, the format named or
// found from the content.
TEST(ReadsImageFiles, BinaryFilesWhole) {
    const TemporaryFolder folder;
    const std::string path = folder.File("image.bin");
    constexpr std::size_t kMegabyte = std::size_t{1} << 20;
    for (const std::size_t size : {std::size_t{1}, kMegabyte - 1, kMegabyte, kMegabyte + 1,
                                   5 * kMegabyte - 1, 6 * kMegabyte + 3}) {
        const std::string bytes = Scrambled(size);
        std::ofstream(path, std::ios::binary) << bytes;
        for (const bool named : {false, true}) {
            SCOPED_TRACE(std::to_string(size) + (named ? " bytes, named" : " bytes"));
            const Image read = ReadImageFile(
                {path, named ? std::optional(ImageFormat::Binary) : std::nullopt, 0x1000}, {});
            ASSERT_EQ(read.Segments().size(), 1u);
            EXPECT_EQ(read.Segments()[0].address, 0x1000u);
            const SegmentBytes& held = read.Segments()[0].bytes;
            ASSERT_EQ(held.size(), size);
            EXPECT_TRUE(std::equal(held.begin(), held.end(),
                                   reinterpret_cast<const std::uint8_t*>(bytes.data())));
        }
    }
}

// A file shorter than the memory given, as one that shrank after its size was taken: what it
// holds is read, on both threads' parts, and the count says where it ends.
TEST(ReadsImageFiles, FileShorterThanExpected) {
    const TemporaryFolder folder;
    const std::string path = folder.File("short.bin");
    constexpr std::size_t kMegabyte = std::size_t{1} << 20;
    for (const std::size_t size : {std::size_t{0}, 3 * kMegabyte, 7 * kMegabyte + 5}) {
        SCOPED_TRACE(size);
        const std::string bytes = Scrambled(size);
        std::ofstream(path, std::ios::binary) << bytes;
        const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(descriptor, 0);
        std::vector<std::uint8_t> memory(10 * kMegabyte, 0xEE);
        std::copy(bytes.begin(), bytes.begin() + std::min<std::size_t>(size, 100), memory.begin());
        const std::size_t got = ReadFileInto(descriptor, memory, 100, path);
        close(descriptor);
        EXPECT_EQ(got, std::max<std::size_t>(size, 100));
        EXPECT_TRUE(
            std::equal(bytes.begin(), bytes.end(), memory.begin(),
                       [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
    }
}

} // namespace
} // namespace kelvo
