/*
 * Reads images from files, standard input or text already in memory, and writes them to any format
 * but ELF through a ChunkSink. ReadImageFile opens a descriptor, and when the format is not given
 * as binary or ELF it reads a start of up to 1 MiB that both detects the format and feeds the
 * record readers. From there a large Intel HEX file goes to two threads, the three record formats
 * go through a RecordReader fed the start and then the rest, and binary or ELF input is read whole
 * into one buffer. Every image read passes RefuseEmpty, and an allocation failure becomes an
 * ImageError naming the input. WriteImageFile points WriteImage either at standard output or at
 * the sink ReplaceFile hands over.
 */
#include "core/image/image_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/image/c_array.h"
#include "core/image/elf_reader.h"
#include "core/image/file_range.h"
#include "core/image/intel_hex.h"
#include "core/image/intel_hex_halves.h"
#include "core/image/replaced_file.h"
#include "core/image/s_record.h"
#include "core/image/ti_txt.h"

namespace kelvo {
namespace {

// The order must follow the ImageFormat enumerators, because ParseImageFormat turns an index into
// an enumerator and ImageFormatName indexes by the enumerator's value: "ihex" is 0, IntelHex, and
// "c" is 5, CArray.
constexpr std::array<std::string_view, 6> kFormatNames{"ihex", "srec", "bin", "elf", "ti-txt", "c"};
// 1 MiB: the most read up front to detect a format, and also the spare capacity reserved for a
// binary file that grows while it is read.
constexpr std::size_t kReadPiece = std::size_t{1} << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Intel HEX files from this size on are read on two threads, when there are two cores
// (bench/README.md, "kelvo image against srec_cat").
constexpr std::size_t kHalvesFrom = std::size_t{4} << 20;

// Reads errno, so it must be called straight after the failing call, before anything else can
// change errno.
[[nodiscard]] std::string SystemError() {
    return std::strerror(errno);
}

// Any format other than IntelHex or TiTxt gets the S-record reader, so callers pass only the three
// record formats.
[[nodiscard]] std::unique_ptr<RecordReader>
RecordReaderFor(ImageFormat format, const std::string& name, const ReadOptions& options) {
    if (format == ImageFormat::IntelHex)
        return std::make_unique<IntelHexReader>(name, options);
    if (format == ImageFormat::TiTxt)
        return std::make_unique<TiTxtReader>(name, options);
    return std::make_unique<SRecordReader>(name, options);
}

[[nodiscard]] Image BinaryImage(SegmentBytes bytes, Address address) {
    std::vector<Segment> segments;
    segments.push_back({address, std::move(bytes)});
    return Image(std::move(segments));
}

// A file descriptor, closed at the end; standard input is not.
struct Descriptor {
    // -1 marks a failed open; operator bool reports it.
    int value = -1;
    // False for standard input, which the destructor leaves open.
    bool owned = true;
    Descriptor(int descriptor, bool own) : value(descriptor), owned(own) {}
    ~Descriptor() {
        if (owned && value >= 0)
            close(value);
    }
    // Copying is refused so that a descriptor is closed once; OpenInput returns a braced prvalue,
    // so no move constructor is needed.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    explicit operator bool() const { return value >= 0; }
};

// O_CLOEXEC keeps the descriptor from passing into processes started later. A failed open leaves
// -1, which the caller turns into an error using errno.
[[nodiscard]] Descriptor OpenInput(const std::string& path) {
    if (path == "-")
        return {STDIN_FILENO, false};
    return {open(path.c_str(), O_RDONLY | O_CLOEXEC), true};
}

// The rest of a binary or ELF file read after `bytes`, its start.
[[nodiscard]] Image ReadBinaryRest(SegmentBytes bytes, const TextSource& text,
                                   const ImageSource& source, ImageFormat format,
                                   const ElfSections& sections, const std::string& name) {
    ReadRest(bytes, text, kMaxInputBytes, name);
    const Address address = source.binaryAddress;
    // An ELF file is parsed from the whole buffer, and binaryAddress is not used for it.
    if (format == ImageFormat::Elf)
        return ReadElf({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, name, sections);
    return BinaryImage(std::move(bytes), address);
}

void WriteBinary(const Image& image, std::uint8_t fill, const ChunkSink& sink) {
    // An empty image writes nothing, not even fill.
    if (image.Empty())
        return;
    const AddressRange span = image.Span();
    // Refused before anything is written, so the sink never receives a partial file.
    if (span.Size() > kMaxFilledBytes)
        throw ImageError("a binary file from " + FormatAddress(span.first) + " to " +
                         FormatAddress(span.last) + " would be " + std::to_string(span.Size()) +
                         " bytes, more than kelvo writes (" + std::to_string(kMaxFilledBytes) +
                         "); crop the image or write Intel HEX or S-records");
    // Gaps are written from this 64 KiB run of fill bytes, a slice at a time. Example: after a
    // segment ending at 0x10F and before one at 0x20000, the gap of 130800 bytes goes out as 65536
    // bytes and then 65264.
    const std::string gap(65536, static_cast<char>(fill));
    Address at = span.first;
    for (const Segment& segment : image.Segments()) {
        for (; at < segment.address; at += std::min<Address>(gap.size(), segment.address - at))
            sink(std::string_view(gap).substr(0,
                                              std::min<Address>(gap.size(), segment.address - at)));
        sink({reinterpret_cast<const char*>(segment.bytes.data()), segment.bytes.size()});
        // Relies on the segments being in ascending address order; End() wraps to 0 only for a
        // segment reaching the last address, which is then the last segment.
        at = segment.End();
    }
}

} // namespace

std::optional<ImageFormat> ParseImageFormat(std::string_view name) {
    for (std::size_t i = 0; i < kFormatNames.size(); ++i)
        if (name == kFormatNames[i])
            return static_cast<ImageFormat>(i);
    return std::nullopt;
}

std::string_view ImageFormatName(ImageFormat format) {
    // Indexes by the enumerator's value.
    return kFormatNames[static_cast<std::size_t>(format)];
}

namespace {

// An input without data is surely not what was meant to be flashed.
[[nodiscard]] Image RefuseEmpty(Image image, const std::string& name) {
    if (image.Empty())
        throw ImageError(name + ": holds no data");
    return image;
}

// Sections are chosen from ELF files only: another file is surely not the input meant.
void RefuseSections(const ElfSections& sections, ImageFormat format, const std::string& name) {
    if (!sections.Empty())
        throw ImageError(name + ": is read as " + std::string(ImageFormatName(format)) +
                         ", and sections are kept or removed only in ELF files");
}

// The start of a text file past a UTF-8 byte-order mark and blanks.
[[nodiscard]] std::string_view TextStart(std::string_view start) {
    // The mark is removed before blanks are skipped, so a mark followed by blanks is passed over
    // too; input of blanks alone gives an empty view.
    if (start.starts_with(kByteOrderMark))
        start.remove_prefix(kByteOrderMark.size());
    const std::size_t first = start.find_first_not_of(" \t\r\n");
    return first == std::string_view::npos ? std::string_view() : start.substr(first);
}

} // namespace

ImageFormat DetectImageFormat(std::string_view start) {
    // The ELF magic is compared on the raw bytes, before any byte-order mark or blank is skipped.
    if (start.substr(0, 4) == "\x7F"
                              "ELF")
        return ImageFormat::Elf;
    const std::string_view text = TextStart(start);
    if (text.empty())
        return ImageFormat::Binary;
    if (text[0] == ':')
        return ImageFormat::IntelHex;
    // Examples: "S1..." or "s3..." is read as S-records, while "Sx" falls through to binary.
    if ((text[0] == 'S' || text[0] == 's') && text.size() > 1 && text[1] >= '0' && text[1] <= '9')
        return ImageFormat::SRecord;
    if (text[0] == '@' && text.size() > 1 && std::isxdigit(static_cast<unsigned char>(text[1])))
        return ImageFormat::TiTxt;
    return ImageFormat::Binary;
}

Image ReadImageContent(std::string_view content, const std::string& name, ImageFormat format,
                       Address binaryAddress, const ReadOptions& options,
                       const ElfSections& sections) {
    // Sections given for another format are refused first, so that message comes before the one
    // about C source.
    if (format != ImageFormat::Elf)
        RefuseSections(sections, format, name);
    switch (format) {
    case ImageFormat::Binary:
        return RefuseEmpty(BinaryImage({content.begin(), content.end()}, binaryAddress), name);
    case ImageFormat::Elf:
        return RefuseEmpty(ReadElf(content, name, sections), name);
    case ImageFormat::CArray:
        throw ImageError(name + ": kelvo does not read C source");
    case ImageFormat::IntelHex:
    case ImageFormat::SRecord:
    case ImageFormat::TiTxt:
        break;
    }
    // The reader gets the whole content in one call, then Finish builds the image.
    const std::unique_ptr<RecordReader> reader = RecordReaderFor(format, name, options);
    reader->Read(content);
    return RefuseEmpty(reader->Finish(), name);
}

namespace {

[[nodiscard]] Image ReadInput(const ImageSource& source, const std::string& name,
                              const ReadOptions& options, const ElfSections& sections) {
    const Descriptor file = OpenInput(source.path);
    if (!file)
        throw ImageError(name + ": cannot be opened: " + SystemError());
    // read is retried when a signal interrupts it; 0 means the end of the input.
    const TextSource text = [&](char* buffer, std::size_t size) {
        for (;;) {
            const ssize_t got = read(file.value, buffer, size);
            if (got >= 0)
                return static_cast<std::size_t>(got);
            if (errno != EINTR)
                throw ImageError(name + ": cannot be read: " + SystemError());
        }
    };
    struct stat status {};
    // Only a regular file's size is used; a pipe or terminal gives 0, which turns off the
    // two-thread path and the sized read below.
    const bool regular = fstat(file.value, &status) == 0 && S_ISREG(status.st_mode);
    const auto size = regular ? static_cast<std::size_t>(status.st_size) : std::size_t{0};
    // The start tells the format when none is given; binary and ELF files are read whole anyway.
    std::string start;
    // Binary or ELF given explicitly skips the start, so the file can go straight into the image's
    // memory.
    if (source.format != ImageFormat::Binary && source.format != ImageFormat::Elf) {
        start.resize(kReadPiece);
        // Shrinks the buffer to the count FillFrom returns.
        start.resize(FillFrom(text, start.data(), start.size()));
    }
    // Nothing, or blanks alone: no format to find and surely no data.
    if (!source.format && start.size() < kReadPiece && TextStart(start).empty())
        throw ImageError(name + ": holds no data");
    // Without a given format, only the start of up to 1 MiB decides it.
    const ImageFormat format = source.format ? *source.format : DetectImageFormat(start);
    if (format != ImageFormat::Elf)
        RefuseSections(sections, format, name);
    if (format == ImageFormat::CArray)
        throw ImageError(name + ": kelvo does not read C source");
    // Only a named regular file of at least 4 MiB is split, at size / 2; standard input keeps the
    // one-reader path, which reads through `text`.
    if (format == ImageFormat::IntelHex && source.path != "-" && size >= kHalvesFrom &&
        std::thread::hardware_concurrency() >= 2)
        return ReadIntelHexInHalves(file.value, size, size / 2, name, options);
    if (format == ImageFormat::IntelHex || format == ImageFormat::SRecord ||
        format == ImageFormat::TiTxt) {
        const std::unique_ptr<RecordReader> reader = RecordReaderFor(format, name, options);
        // The size hint is given only when the size is known.
        if (regular)
            reader->ExpectText(size);
        // The reader takes the start already read, then continues through `text`.
        reader->ReadAll(start, text);
        return reader->Finish();
    }
    // Read straight into the image's memory, sized from the file when it has a size; what the
    // file holds past that size, when it has grown, is read after it.
    if (size > kMaxInputBytes)
        throw TooLarge(name, kMaxInputBytes);
    SegmentBytes bytes;
    // The reserve leaves 1 MiB past the file's size for growth: a 3 MiB file reserves 4 MiB.
    bytes.reserve(std::max(size, start.size()) + kReadPiece);
    bytes.assign(start.begin(), start.end());
    // Standard input skips the sized read even when it is a regular file, and is read only through
    // `text`.
    if (source.path != "-" && size > bytes.size()) {
        const std::size_t from = bytes.size();
        bytes.resize(size);
        // The new size is what ReadFileInto returns, so a file that shrank leaves no stale bytes
        // at the end.
        bytes.resize(ReadFileInto(file.value, bytes, from, name));
        // Sets the descriptor's offset just past the bytes held, so the reads through `text` that
        // follow pick up any growth from there.
        if (lseek(file.value, static_cast<off_t>(bytes.size()), SEEK_SET) < 0)
            throw ImageError(name + ": cannot be read: " + SystemError());
    }
    return ReadBinaryRest(std::move(bytes), text, source, format, sections, name);
}

} // namespace

Image ReadImageFile(const ImageSource& source, const ReadOptions& options,
                    const ElfSections& sections) {
    // The conditional yields a new string that the reference keeps alive for the whole call.
    const std::string& name = source.path == "-" ? std::string("standard input") : source.path;
    try {
        return RefuseEmpty(ReadInput(source, name, options, sections), name);
    } catch (const std::bad_alloc&) {
        throw ImageError(name + ": does not fit in memory");
    }
}

void WriteImage(const Image& image, ImageFormat format, const WriteOptions& options,
                const ChunkSink& sink) {
    switch (format) {
    case ImageFormat::IntelHex:
        WriteIntelHex(image, {options.recordSize, options.addressBits}, sink);
        return;
    case ImageFormat::SRecord:
        // A header given in the options replaces the image's own.
        WriteSRecords(
            image, {options.recordSize, options.addressBits, options.header.value_or(image.header)},
            sink);
        return;
    case ImageFormat::Binary:
        WriteBinary(image, options.fill, sink);
        return;
    case ImageFormat::TiTxt:
        WriteTiTxt(image, options.recordSize, sink);
        return;
    case ImageFormat::CArray:
        WriteCArray(image, options.cName, sink);
        return;
    case ImageFormat::Elf:
        break;
    }
    // ELF leaves the switch and ends here, since no writer exists for it.
    throw ImageError("kelvo does not write ELF files");
}

void WriteImageFile(const Image& image, ImageFormat format, const WriteOptions& options,
                    const std::string& path) {
    if (path == "-") {
        WriteImage(image, format, options, [](std::string_view piece) {
            // Each piece is checked, so the first failed write stops the output.
            if (std::fwrite(piece.data(), 1, piece.size(), stdout) != piece.size())
                throw ImageError("standard output: cannot be written: " + SystemError());
        });
        // A full disk or a closed pipe may only show when the buffer goes out.
        if (std::fflush(stdout) != 0)
            throw ImageError("standard output: cannot be written: " + SystemError());
        return;
    }
    // ReplaceFile supplies the sink; WriteImage writes through it as for standard output.
    ReplaceFile(path, [&](const ChunkSink& sink) { WriteImage(image, format, options, sink); });
}

} // namespace kelvo
