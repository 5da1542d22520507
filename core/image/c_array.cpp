/*
 * Writes an image as C source: for each segment an address macro, a length macro and a byte array,
 * then a segment count and, where present, a start address macro, streamed to the sink in text
 * pieces near kPiece.
 */
#include "core/image/c_array.h"

#include <algorithm>

#include "core/hex_text.h"
#include "core/image/hex_digits.h"

namespace kelvo {
namespace {

constexpr std::size_t kBytesPerLine = 12;
// Text is handed on in pieces of about this size.
constexpr std::size_t kPiece = std::size_t{1} << 20;

// "0x" and `digits` upper-case hex digits of an address.
[[nodiscard]] std::string Hex(std::uint64_t value, int digits) {
    std::string text = "0x" + std::string(static_cast<std::size_t>(digits), '0');
    // Fills digits from the right; Hex(0x1A2, 8) gives "0x000001A2".
    for (auto at = text.rbegin(); value != 0; ++at, value >>= 4)
        *at = kHexDigits[value & 0xF];
    return text;
}

} // namespace

void WriteCArray(const Image& image, const std::string& name, const ChunkSink& sink) {
    // The image reaching past 32 bits switches all segment addresses to UINT64_C with 16 digits;
    // otherwise UINT32_C with 8.
    const bool wide = !image.Empty() && image.Span().last > 0xFFFFFFFF;
    const std::string constant = wide ? "UINT64_C(" : "UINT32_C(";
    const int digits = wide ? 16 : 8;
    std::string text = "/* Each range of the image's data: " + name + "_N[], " + name +
                       "_N_LENGTH bytes at " + name + "_N_ADDRESS. */\n#include <stdint.h>\n";
    // Room for a full piece plus one more line, so appending lines before a flush rarely
    // reallocates.
    text.reserve(kPiece + 4 + 6 * kBytesPerLine);
    std::size_t index = 0;
    for (const Segment& segment : image.Segments()) {
        const std::string array = name + "_" + std::to_string(index++);
        text += "\n#define " + array + "_ADDRESS " + constant + Hex(segment.address, digits) +
                ")\n#define " + array + "_LENGTH " + constant +
                std::to_string(segment.bytes.size()) + ")\nconst uint8_t " + array + "[] = {\n";
        // A line at a time: "    0xXX, 0xXX, ..., 0xXX,\n", each byte's digits from the table.
        for (std::size_t at = 0; at < segment.bytes.size(); at += kBytesPerLine) {
            const std::size_t count = std::min(kBytesPerLine, segment.bytes.size() - at);
            const std::size_t start = text.size();
            // One resize per line: 4 spaces plus 6 characters a byte ("0xXX, "), the last byte's
            // trailing space then becoming the newline.
            text.resize(start + 4 + 6 * count);
            char* out = text.data() + start;
            out = std::copy_n("    ", 4, out);
            for (std::size_t i = 0; i < count; ++i) {
                *out++ = '0';
                *out++ = 'x';
                out = hex_digits::Put(out, segment.bytes[at + i]);
                *out++ = ',';
                *out++ = ' ';
            }
            out[-1] = '\n';
            // Text is flushed only between lines, so a piece can pass kPiece by up to a line;
            // whatever remains goes out in the final sink call, which happens even for an empty
            // image.
            if (text.size() >= kPiece) {
                sink(text);
                text.clear();
            }
        }
        text += "};\n";
    }
    text += "\n#define " + name + "_COUNT " + std::to_string(image.Segments().size()) + "\n";
    if (image.start) {
        // The start address picks its own width, independent of the segment addresses.
        const bool wideStart = *image.start > 0xFFFFFFFF;
        text += "#define " + name + "_START " + (wideStart ? "UINT64_C(" : "UINT32_C(") +
                Hex(*image.start, wideStart ? 16 : 8) + ")\n";
    }
    sink(text);
}

} // namespace kelvo
