#include "cli/byte_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include "cli/mapped_window.h"
#include "core/digit_filters.h"
#include "core/hex_text.h"
#include "core/parse/byte_lists.h"

namespace kelvo::cli {
namespace {

[[nodiscard]] InputError SystemError(const std::string& path, int error) {
    return InputError(path + ": " + std::strerror(error));
}

// The argument as the message quotes it: at most 40 characters.
[[nodiscard]] std::string Quoted(std::string_view argument) {
    std::string shown;
    for (const char c : argument.substr(0, 40))
        shown += ShownCharacter(c);
    return "'" + shown + (argument.size() > 40 ? "...'" : "'");
}

[[nodiscard]] bool IsExistingFile(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

// A file open for reading ("-": the session's standard input, left open), closed however the
// reading ends, a piece's handler throwing included.
class InputFile {
  public:
    InputFile(Session& session, const std::string& path)
        : standardInput_(path == "-"), name_(standardInput_ ? "standard input" : path),
          file_(standardInput_ ? session.in : open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        if (file_ < 0)
            throw SystemError(name_, errno);
    }
    ~InputFile() {
        if (!standardInput_)
            close(file_);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    [[nodiscard]] int Descriptor() const { return file_; }
    [[nodiscard]] const std::string& Name() const { return name_; }

    // The rest of the file, read(2) a piece at a time.
    void ReadRest(const std::function<void(std::string_view)>& piece, std::size_t pieceSize) {
        const auto buffer = std::make_unique_for_overwrite<char[]>(pieceSize);
        for (;;) {
            const ssize_t count = read(file_, buffer.get(), pieceSize);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                throw SystemError(name_, errno);
            if (count == 0)
                break;
            piece({buffer.get(), static_cast<std::size_t>(count)});
        }
    }

  private:
    bool standardInput_;
    std::string name_;
    int file_;
};

} // namespace

void ReadPieces(Session& session, const std::string& path,
                const std::function<void(std::string_view)>& piece, std::size_t pieceSize) {
    InputFile(session, path).ReadRest(piece, pieceSize);
}

void ReadPiecesInPlace(Session& session, const std::string& path,
                       const std::function<void(std::string_view)>& piece, std::size_t windowSize) {
    InputFile input(session, path);
    const int file = input.Descriptor();
    struct stat status {};
    off_t at = lseek(file, 0, SEEK_CUR);
    const std::size_t pageSize = MappedWindow::PageSize();
    // Short files, pipes and devices are read: mapping costs more than one read's copy, or the
    // size is not the file's.
    if (at >= 0 && fstat(file, &status) == 0 && S_ISREG(status.st_mode) &&
        status.st_size - at >= static_cast<off_t>(kInPlaceThreshold)) {
        const off_t end = status.st_size;
        while (at < end) {
            // A window starts on a page; its first bytes may be before the file's offset.
            const off_t start = at - static_cast<off_t>(static_cast<std::size_t>(at) % pageSize);
            const std::size_t size = std::min(windowSize, static_cast<std::size_t>(end - start));
            const std::unique_ptr<MappedWindow> window = MappedWindow::Map(file, start, size);
            if (!window)
                break;
            const auto skipped = static_cast<std::size_t>(at - start);
            window->Read([&](std::string_view bytes) { piece(bytes.substr(skipped)); });
            if (window->Shrank())
                throw InputError(input.Name() + ": the file shrank while it was read");
            at = start + static_cast<off_t>(size);
        }
        // What is left, bytes written since the size was taken or a file that cannot be mapped,
        // is read; so is the file's offset left at its end, as a read loop leaves it.
        if (lseek(file, at, SEEK_SET) < 0)
            throw SystemError(input.Name(), errno);
    }
    input.ReadRest(piece, kFilePieceSize);
}

std::string ReadWholeFile(Session& session, const std::string& path) {
    std::string bytes;
    ReadPieces(session, path, [&](std::string_view part) { bytes += part; });
    return bytes;
}

HexData ReadHexData(std::string_view text, std::string_view argument) {
    ByteList list = ReadByteList(text);
    if (list.problem.empty())
        return {std::move(list.bytes), {}};
    // A word that is the whole argument is named once.
    if (list.part == text && list.quotesPart)
        return {{}, std::move(list.problem)};
    return {{}, Quoted(argument) + " is not hex bytes: " + list.problem};
}

std::string BytesOfStrictHexData(Session& session, const std::string& option,
                                 const std::string& argument) {
    const std::string text = argument == "-" ? ReadWholeFile(session, "-") : argument;
    HexData data = ReadHexData(text, argument == "-" ? "standard input" : argument);
    if (data.problem.empty())
        return std::move(data.bytes);
    if (argument != "-" && IsExistingFile(argument))
        data.problem = "'" + argument + "' is a file, not hex bytes; to read it, use --file";
    throw CLI::ValidationError(option, data.problem);
}

} // namespace kelvo::cli
