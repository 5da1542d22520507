#include "core/image/image_file.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>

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

// Text files are read through a buffer far smaller than they are: lines cut by the buffer's end
// read as whole lines.
TEST(ReadsImageFiles, LargerThanTheReadBuffer) {
    const TemporaryFolder folder;
    const std::string path = folder.File("big.srec");
    std::vector<std::uint8_t> bytes(3 << 20);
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

} // namespace
} // namespace kelvo
