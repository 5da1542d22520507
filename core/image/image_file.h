#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/image/chunk_sink.h"
#include "core/image/elf_reader.h"
#include "core/image/record_reader.h"

namespace kelvo {

// TiTxt is read and written; Elf only read; CArray (C99 source) only written.
enum class ImageFormat { IntelHex, SRecord, Binary, Elf, TiTxt, CArray };

// "ihex", "srec", "bin", "elf", "ti-txt", "c"; nullopt for another text.
[[nodiscard]] std::optional<ImageFormat> ParseImageFormat(std::string_view name);
[[nodiscard]] std::string_view ImageFormatName(ImageFormat format);
// From the first bytes of a file: the ELF magic, a ':', an 'S' (either case) and a digit, or an
// '@' and a hex digit (TI-TXT) after a UTF-8 byte-order mark and leading blanks, else raw binary.
[[nodiscard]] ImageFormat DetectImageFormat(std::string_view start);

// The most bytes a fill or a binary output may make: more is surely a mistaken range, and would
// exhaust memory or disk.
inline constexpr std::uint64_t kMaxFilledBytes = std::uint64_t{1} << 29;

// One input: a file (or "-" for standard input), its format when given, and the address a raw
// binary is placed at.
struct ImageSource {
    std::string path;
    std::optional<ImageFormat> format;
    Address binaryAddress = 0;
};

// An image from text or bytes held whole; `name` is what the messages call it.
[[nodiscard]] Image ReadImageContent(std::string_view content, const std::string& name,
                                     ImageFormat format, Address binaryAddress,
                                     const ReadOptions& options, const ElfSections& sections = {});
// An image from a file; the text formats are read through a small buffer. `sections` are kept
// or removed from an ELF file; given for a file of another format, they are an error.
[[nodiscard]] Image ReadImageFile(const ImageSource& source, const ReadOptions& options,
                                  const ElfSections& sections = {});

struct WriteOptions {
    // Data bytes a record: 1 to 255 for Intel HEX, at most 250 to 252 for S-records as their
    // address size leaves room.
    int recordSize = 16;
    // What a binary output holds in the gaps.
    std::uint8_t fill = 0xFF;
    // The records' address size in bits (Intel HEX 16, 20 or 32; S-records 16, 24 or 32); 0: as
    // the highest address needs.
    int addressBits = 0;
    // The S-records' header text; by default the image's own.
    std::optional<std::string> header = std::nullopt;
    // The prefix of a C output's names, a C identifier.
    std::string cName = "image";
};

// Throws ImageError when the format cannot hold the image.
void WriteImage(const Image& image, ImageFormat format, const WriteOptions& options,
                const ChunkSink& sink);
// Writes `path` as ReplaceFile does (core/image/replaced_file.h), so that a failure or an ending
// signal leaves no half-written file and `path` may be one of the inputs; "-" writes to standard
// output.
void WriteImageFile(const Image& image, ImageFormat format, const WriteOptions& options,
                    const std::string& path);

} // namespace kelvo
