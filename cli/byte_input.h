#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cli/command.h"

// The bytes a subcommand reads: files and standard input in pieces, and hex data written on the
// command line.
namespace kelvo::cli {

// A file that cannot be opened or read, with the system's reason: "x.bin: Permission denied",
// "standard input: Is a directory". It ends the run with exit status 1.
class InputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Hands the bytes of a file ("-": standard input, the session's descriptor) to `piece` a piece
// of at most `pieceSize` bytes at a time, so a file of any size is read in constant memory;
// throws InputError when it cannot be read. Larger pieces cost fewer system calls where the
// handler is fast (a folding CRC), smaller ones keep the memory of slow handlers small.
inline constexpr std::size_t kDefaultPieceSize = std::size_t{1} << 16;
void ReadPieces(Session& session, const std::string& path,
                const std::function<void(std::string_view)>& piece,
                std::size_t pieceSize = kDefaultPieceSize);
// As ReadPieces, for handlers much faster than read(2)'s copy (a folding CRC): a regular file of
// kInPlaceThreshold bytes or more (standard input too, from its offset) is handed over straight
// from the page cache, `windowSize` bytes at a time, a multiple of the page size; other files are
// read in pieces of kFilePieceSize. A file that shrinks while it is read throws InputError.
inline constexpr std::size_t kInPlaceThreshold = std::size_t{1} << 20;
inline constexpr std::size_t kFilePieceSize = std::size_t{1} << 20;
void ReadPiecesInPlace(Session& session, const std::string& path,
                       const std::function<void(std::string_view)>& piece,
                       std::size_t windowSize = std::size_t{4} << 20);
// The whole of a file ("-": standard input) as bytes; throws InputError.
[[nodiscard]] std::string ReadWholeFile(Session& session, const std::string& path);

// The bytes hex data spells, as ReadByteList (core/parse/byte_lists.h) reads them: two hex digits
// a byte or "0x" with one or two, blanks, ',', ':' or '-' between whole bytes. Anything else is an
// empty string and the problem; `argument` names the data in the message.
struct HexData {
    std::string bytes;
    std::string problem;
};
[[nodiscard]] HexData ReadHexData(std::string_view text, std::string_view argument);

// The bytes of a hex DATA argument ("-": hex text from standard input); a malformed one throws
// CLI::ValidationError naming `option`, and says to use --file where the argument names a file.
[[nodiscard]] std::string BytesOfStrictHexData(Session& session, const std::string& option,
                                               const std::string& argument);

} // namespace kelvo::cli
