#include "cli/byte_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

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

} // namespace

void ReadPieces(Session& session, const std::string& path,
                const std::function<void(std::string_view)>& piece, std::size_t pieceSize) {
    const bool standardInput = path == "-";
    const std::string name = standardInput ? "standard input" : path;
    const int file = standardInput ? session.in : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        throw SystemError(name, errno);
    // Closed however the reading ends, the piece's handler throwing included; standard input is
    // left open.
    const std::unique_ptr<const int, void (*)(const int*)> closer(standardInput ? nullptr : &file,
                                                                  [](const int* f) { close(*f); });
    const auto buffer = std::make_unique_for_overwrite<char[]>(pieceSize);
    for (;;) {
        const ssize_t count = read(file, buffer.get(), pieceSize);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw SystemError(name, errno);
        if (count == 0)
            break;
        piece({buffer.get(), static_cast<std::size_t>(count)});
    }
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
