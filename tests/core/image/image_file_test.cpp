#include "core/image/image_file.h"

#include "core/image/file_range.h"
#include "core/image/replaced_file.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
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

// An image without a start address keeps none through S-records: their end record holds address
// 0, which reads as no start address, so Intel HEX written back has no start address record.
TEST(WritesImages, NoStartAddressThroughSRecords) {
    std::string srec;
    WriteImage(Small(), ImageFormat::SRecord, {}, [&](std::string_view piece) { srec += piece; });
    EXPECT_EQ(srec.substr(srec.rfind('S')), "S9030000FC\n");
    const Image back = ReadImageContent(srec, "back.srec", ImageFormat::SRecord, 0, {});
    EXPECT_EQ(back.start, std::nullopt);
    std::string hex;
    WriteImage(back, ImageFormat::IntelHex, {}, [&](std::string_view piece) { hex += piece; });
    EXPECT_EQ(hex, ":03001000010203E7\n:00000001FF\n");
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

// A replaced file keeps its permission bits; a new one gets the usual ones.
class KeepsPermissions : public testing::TestWithParam<mode_t> {};

TEST_P(KeepsPermissions, OfTheFileReplaced) {
    const TemporaryFolder folder;
    const std::string path = folder.File("app.hex");
    std::ofstream(path) << "old";
    ASSERT_EQ(chmod(path.c_str(), GetParam()), 0);
    WriteImageFile(Small(), ImageFormat::IntelHex, {}, path);
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, GetParam());
    EXPECT_EQ(Contents(path), ":03001000010203E7\n:00000001FF\n");
}

INSTANTIATE_TEST_SUITE_P(Modes, KeepsPermissions, testing::Values(0600, 0640, 0444, 0755, 0664));

TEST(WritesImageFiles, ANewFileWithTheUsualPermissions) {
    const TemporaryFolder folder;
    const std::string path = folder.File("app.hex");
    const mode_t mask = umask(027);
    WriteImageFile(Small(), ImageFormat::IntelHex, {}, path);
    umask(mask);
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// Links to a file not yet there, and links to links in other folders, are followed to the file:
// the links stay as they were.
TEST(WritesImageFiles, ThroughLinksToWhatTheyName) {
    const TemporaryFolder folder;
    std::filesystem::create_directory(folder.File("builds"));
    std::filesystem::create_directory(folder.File("out"));
    std::filesystem::create_symlink("../builds/app.hex", folder.File("out/app.hex"));
    std::filesystem::create_symlink("out/app.hex", folder.File("latest.hex"));
    std::filesystem::create_symlink("builds/new.hex", folder.File("dangling.hex"));
    for (const char* link : {"latest.hex", "dangling.hex"}) {
        SCOPED_TRACE(link);
        WriteImageFile(Small(), ImageFormat::IntelHex, {}, folder.File(link));
        EXPECT_TRUE(std::filesystem::is_symlink(folder.File(link)));
        EXPECT_EQ(Contents(folder.File(link)), ":03001000010203E7\n:00000001FF\n");
    }
    EXPECT_TRUE(std::filesystem::is_symlink(folder.File("out/app.hex")));
    EXPECT_EQ(Contents(folder.File("builds/app.hex")), ":03001000010203E7\n:00000001FF\n");
    EXPECT_EQ(Contents(folder.File("builds/new.hex")), ":03001000010203E7\n:00000001FF\n");
    EXPECT_EQ(folder.Count(), 4u);
}

// A child process that is killed at the end unless it was waited for.
struct Child {
    pid_t pid = -1;
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// SIGINT, SIGTERM or SIGHUP in the middle of a write removes the temporary file, leaves the old
// file as it was and ends the program as the signal does by default. The write stops halfway
// until the test has seen the temporary file and sent the signal.
class EndingSignal : public testing::TestWithParam<int> {};

TEST_P(EndingSignal, RemovesTheTemporaryFile) {
    const int signal = GetParam();
    const TemporaryFolder folder;
    const std::string path = folder.File("app.hex");
    std::ofstream(path) << "old";
    int halfway[2];
    ASSERT_EQ(pipe(halfway), 0);
    Child child;
    child.pid = fork();
    ASSERT_GE(child.pid, 0);
    if (child.pid == 0) {
        close(halfway[0]);
        // As a shell starts kelvo; the test's own runner may ignore some of them.
        std::signal(signal, SIG_DFL);
        try {
            ReplaceFile(path, [&](const ChunkSink& sink) {
                sink(":03001000010203E7\n");
                if (write(halfway[1], "h", 1) != 1)
                    std::_Exit(3);
                // Waits for the signal; the test kills the child when it fails before.
                for (;;)
                    pause();
            });
        } catch (...) {
        }
        std::_Exit(4);
    }
    close(halfway[1]);
    char byte = 0;
    ASSERT_EQ(read(halfway[0], &byte, 1), 1);
    close(halfway[0]);
    ASSERT_EQ(folder.Count(), 2u) << "no temporary file beside the old one";
    ASSERT_EQ(kill(child.pid, signal), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child.pid, &status, 0), child.pid);
    child.pid = -1;
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(folder.Count(), 1u);
    EXPECT_EQ(Contents(path), "old");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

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

// How records are written: one image and WriteOptions a row, and the text or the error. Records
// worked out by hand: count, address, type, data, checksum.
struct RecordFormCase {
    const char* name;
    ImageFormat format;
    std::vector<Segment> segments;
    std::optional<Address> start;
    int recordSize;
    int addressBits;
    // The header given to the writer, when `headerGiven`, and the image's own.
    bool headerGiven;
    std::string givenHeader;
    std::string written; // the text, or "error: " and the message
    std::string header = {};
};

std::vector<RecordFormCase> RecordFormCases() {
    const std::vector<Segment> low{{0x10, {1, 2, 3}}};
    return {
        {"Ihex16NoAddressRecords", ImageFormat::IntelHex, low, 0x1234, 16, 16, false, "",
         ":03001000010203E7\n:0400000300001234B3\n:00000001FF\n"},
        {"Ihex16RefusesTheFirstAddressPast64KiB",
         ImageFormat::IntelHex,
         {{0xFFFF, {0xAA, 0xBB}}},
         std::nullopt,
         16,
         16,
         false,
         "",
         "error: Intel HEX of 16-bit addresses holds addresses up to 0x0000FFFF, not 0x00010000"},
        {"Ihex16NamesTheSegmentPast64KiB",
         ImageFormat::IntelHex,
         {{0x10, {1}}, {0x20000, {2}}},
         std::nullopt,
         16,
         16,
         false,
         "",
         "error: Intel HEX of 16-bit addresses holds addresses up to 0x0000FFFF, not 0x00020000"},
        {"Ihex16RefusesAStartPast64KiB", ImageFormat::IntelHex, low, 0x10000, 16, 16, false, "",
         "error: Intel HEX of 16-bit addresses holds a start address up to 0x0000FFFF, not "
         "0x00010000"},
        {"Ihex20SegmentRecordFromTheStart", ImageFormat::IntelHex, low, std::nullopt, 16, 20, false,
         "", ":020000020000FC\n:03001000010203E7\n:00000001FF\n"},
        {"Ihex20AboveTheFirstSegment",
         ImageFormat::IntelHex,
         {{0x12340, {1, 2, 3, 4}}},
         0x12345,
         16,
         20,
         false,
         "",
         ":020000021000EC\n:04234000010203048F\n:040000031000234581\n:00000001FF\n"},
        {"Ihex20RefusesTheFirstAddressPast1MiB",
         ImageFormat::IntelHex,
         {{0xFFFFF, {1, 2}}},
         std::nullopt,
         16,
         20,
         false,
         "",
         "error: Intel HEX of 20-bit addresses holds addresses up to 0x000FFFFF, not 0x00100000"},
        {"Ihex32LinearRecordsBelow1MiB", ImageFormat::IntelHex, low, 0x1234, 16, 32, false, "",
         ":020000040000FA\n:03001000010203E7\n:0400000500001234B1\n:00000001FF\n"},
        {"Ihex32RefusesAStartPast4GiB", ImageFormat::IntelHex, low, 0x100000000, 16, 32, false, "",
         "error: Intel HEX of 32-bit addresses holds a start address up to 0xFFFFFFFF, not "
         "0x100000000"},
        {"Ihex24IsNoAddressSize", ImageFormat::IntelHex, low, std::nullopt, 16, 24, false, "",
         "error: Intel HEX has 16-, 20- or 32-bit addresses, not 24-bit ones"},
        {"IhexRecordsOf255Bytes",
         ImageFormat::IntelHex,
         {{0, SegmentBytes(256, 0)}},
         std::nullopt,
         255,
         0,
         false,
         "",
         ":FF000000" + std::string(510, '0') + "01\n:0100FF000000\n:00000001FF\n"},
        {"IhexRefusesRecordsOf256Bytes", ImageFormat::IntelHex, low, std::nullopt, 256, 0, false,
         "", "error: an Intel HEX record holds 1 to 255 data bytes, not 256"},
        {"IhexRefusesRecordsOf0Bytes", ImageFormat::IntelHex, low, std::nullopt, 0, 0, false, "",
         "error: an Intel HEX record holds 1 to 255 data bytes, not 0"},
        {"Srec16S1AndS9", ImageFormat::SRecord, low, 0x12, 16, 16, false, "",
         "S0030000FC\nS1060010010203E3\nS5030001FB\nS9030012EA\n"},
        {"Srec24S2AndS8", ImageFormat::SRecord, low, std::nullopt, 16, 24, false, "",
         "S0030000FC\nS207000010010203E2\nS5030001FB\nS804000000FB\n"},
        {"Srec32S3AndS7", ImageFormat::SRecord, low, std::nullopt, 16, 32, false, "",
         "S0030000FC\nS30800000010010203E1\nS5030001FB\nS70500000000FA\n"},
        {"Srec16RefusesTheFirstAddressPast64KiB",
         ImageFormat::SRecord,
         {{0x10, {1}}, {0xFFFE, {1, 2, 3}}},
         std::nullopt,
         16,
         16,
         false,
         "",
         "error: S-records of 16-bit addresses hold addresses up to 0x0000FFFF, not 0x00010000"},
        {"Srec24RefusesAStartPast16MiB", ImageFormat::SRecord, low, 0x1000000, 16, 24, false, "",
         "error: S-records of 24-bit addresses hold a start address up to 0x00FFFFFF, not "
         "0x01000000"},
        {"Srec20IsNoAddressSize", ImageFormat::SRecord, low, std::nullopt, 16, 20, false, "",
         "error: S-records have 16-, 24- or 32-bit addresses, not 20-bit ones"},
        {"SrecS1Of252Bytes",
         ImageFormat::SRecord,
         {{0, SegmentBytes(252, 0)}},
         std::nullopt,
         252,
         16,
         false,
         "",
         "S0030000FC\nS1FF0000" + std::string(504, '0') + "00\nS5030001FB\nS9030000FC\n"},
        {"SrecRefusesAnS1Of253Bytes", ImageFormat::SRecord, low, std::nullopt, 253, 16, false, "",
         "error: an S1 record holds 1 to 252 data bytes, not 253"},
        {"SrecRefusesAnS2Of252Bytes", ImageFormat::SRecord, low, std::nullopt, 252, 24, false, "",
         "error: an S2 record holds 1 to 251 data bytes, not 252"},
        {"SrecRefusesAnS3Of251Bytes",
         ImageFormat::SRecord,
         {{0x01000000, {1}}},
         std::nullopt,
         251,
         0,
         false,
         "",
         "error: an S3 record holds 1 to 250 data bytes, not 251"},
        {"SrecHeaderGiven", ImageFormat::SRecord, low, std::nullopt, 16, 0, true, "HDR",
         "S00600004844521B\nS1060010010203E3\nS5030001FB\nS9030000FC\n"},
        {"SrecHeaderOfTheImage", ImageFormat::SRecord, low, std::nullopt, 16, 0, false, "",
         "S00600004844521B\nS1060010010203E3\nS5030001FB\nS9030000FC\n", "HDR"},
        {"SrecHeaderGivenOverTheImages", ImageFormat::SRecord, low, std::nullopt, 16, 0, true, "",
         "S0030000FC\nS1060010010203E3\nS5030001FB\nS9030000FC\n", "HDR"},
        {"SrecHeaderOf252Bytes", ImageFormat::SRecord, low, std::nullopt, 16, 0, true,
         std::string(252, '\0'),
         "S0FF0000" + std::string(504, '0') + "00\nS1060010010203E3\nS5030001FB\nS9030000FC\n"},
        {"SrecRefusesAHeaderOf253Bytes", ImageFormat::SRecord, low, std::nullopt, 16, 0, true,
         std::string(253, 'x'),
         "error: an S0 header record holds up to 252 bytes of text, not 253"},
    };
}

TEST(WritesImages, InTheRecordFormAsked) {
    for (const RecordFormCase& row : RecordFormCases()) {
        SCOPED_TRACE(row.name);
        Image image{std::vector<Segment>(row.segments)};
        image.start = row.start;
        image.header = row.header;
        WriteOptions options;
        options.recordSize = row.recordSize;
        options.addressBits = row.addressBits;
        if (row.headerGiven)
            options.header = row.givenHeader;
        std::string written;
        try {
            WriteImage(image, row.format, options,
                       [&](std::string_view piece) { written += piece; });
        } catch (const ImageError& error) {
            written = std::string("error: ") + error.what();
        }
        EXPECT_EQ(written, row.written);
        // What is written reads back as the image, header and start address included.
        if (!written.starts_with("error: ")) {
            const Image back = ReadImageContent(written, "back", row.format, 0, {});
            EXPECT_EQ(back.Segments().size(), image.Segments().size());
            EXPECT_EQ(back.start, image.start);
            if (row.format == ImageFormat::SRecord) {
                EXPECT_EQ(back.header, row.headerGiven ? row.givenHeader : row.header);
            }
        }
    }
}

} // namespace
} // namespace kelvo
