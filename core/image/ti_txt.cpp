/*
 * Reads and writes TI-TXT. An "@ADDR" line sets the current address, and data lines of two-digit
 * hex bytes separated by blanks add bytes at that address and advance it; a lone "q" ends the
 * text. TiTxtReader gets nonblank lines from RecordReader; at_ stays empty until the first address
 * line, and ended_ is set by the q line. Finish requires that line and some data. WriteTiTxt
 * writes each segment as an address line followed by rows of bytes, and hands the text to the sink
 * in pieces of about kPiece.
 */
#include "core/image/ti_txt.h"

#include <algorithm>
#include <array>

#include "core/hex_text.h"
#include "core/image/hex_digits.h"

namespace kelvo {
namespace {

constexpr kelvo::Address kLastAddress = 0xFFFFFFFF;
constexpr std::string_view kBlanks = " \t";
// Text is handed on in pieces of about this size.
constexpr std::size_t kPiece = std::size_t{1} << 20;

} // namespace

void TiTxtReader::ReadAddress(std::string_view digits) {
    // For a string of blanks alone, find_last_not_of gives npos, and npos + 1 wraps to 0, leaving
    // an empty view.
    digits = digits.substr(0, digits.find_last_not_of(kBlanks) + 1);
    if (digits.empty())
        Fail("'@' without an address");
    // At most 8 digits keeps the address within 0xFFFFFFFF, so the loop below cannot run past 32
    // bits.
    if (digits.size() > 8)
        Fail("the address " + std::string(digits) + " is longer than 8 hex digits");
    kelvo::Address address = 0;
    for (const char c : digits) {
        const int value = hex_digits::kValues[static_cast<unsigned char>(c)];
        if (value < 0)
            Fail(hex_digits::Shown(c) + " in the address is not a hex digit");
        address = address * 16 + static_cast<unsigned>(value);
    }
    at_ = address;
}

void TiTxtReader::Record(std::string_view line) {
    // Record never gets a blank line, so a non-blank character exists and front() below is valid.
    line.remove_prefix(line.find_first_not_of(kBlanks));
    if (ended_) {
        if (IsEndOfFileMark(line))
            return;
        Fail("a line after the end line 'q'");
    }
    if (line.front() == '@')
        return ReadAddress(line.substr(1));
    if ((line.front() == 'q' || line.front() == 'Q') &&
        line.find_first_not_of(kBlanks, 1) == std::string_view::npos) {
        ended_ = true;
        return;
    }
    if (!at_)
        Fail("data before the first address line '@ADDR'");
    std::array<std::uint8_t, 256> bytes{};
    std::size_t count = 0;
    while (!line.empty()) {
        const std::size_t end = std::min(line.find_first_of(kBlanks), line.size());
        const std::string_view word = line.substr(0, end);
        // Characters are checked first, so a stray character such as the G in "1G" gets its own
        // message before the two-digit rule is checked.
        for (const char c : word)
            if (hex_digits::kValues[static_cast<unsigned char>(c)] < 0)
                Fail(hex_digits::Shown(c) + " is not a hex digit");
        unsigned sum = 0;
        if (word.size() != 2 || !hex_digits::Decode(word.data(), 2, &bytes[count], sum))
            Fail("'" + std::string(word) + "' is not a byte of two hex digits");
        // *at_ + count is this byte's address. With at_ at 0xFFFFFFFF, the second byte on the line
        // makes it 0x100000000 and fails.
        if (*at_ + count > kLastAddress)
            Fail("data past the last address of TI-TXT, 0xFFFFFFFF");
        // Every 256 bytes are handed to the builder and at_ is advanced, so a data line of any
        // length fits the fixed array.
        if (++count == bytes.size()) {
            builder_.Add(*at_, {bytes.data(), count});
            *at_ += count;
            count = 0;
        }
        line.remove_prefix(end);
        const std::size_t next = line.find_first_not_of(kBlanks);
        line.remove_prefix(next == std::string_view::npos ? line.size() : next);
    }
    // The rest of the line is handed on, and at_ moves past it so that the next data line
    // continues right after.
    builder_.Add(*at_, {bytes.data(), count});
    *at_ += count;
}

Image TiTxtReader::Finish() {
    RefuseNoRecords();
    if (!ended_) {
        // The error names the line after the last one read.
        ++line_;
        Fail("the file ends without the end line 'q'");
    }
    return BuildWithData();
}

void WriteTiTxt(const Image& image, int bytesPerLine, const ChunkSink& sink) {
    if (!image.Empty() && image.Span().last > kLastAddress)
        throw ImageError("TI-TXT holds addresses up to 0xFFFFFFFF; the image reaches " +
                         FormatAddress(image.Span().last));
    const auto perLine = static_cast<std::size_t>(bytesPerLine);
    std::string text;
    // Sized for a piece just under kPiece plus one more row and an address line, so the text is
    // not reallocated before it is handed on.
    text.reserve(kPiece + 3 * perLine + 16);
    for (const Segment& segment : image.Segments()) {
        // The address in at least four digits.
        std::string address;
        // Digits are built least significant first and inserted at the front, padded to four:
        // 0x120 gives "0120" and 0x12345 gives "12345".
        for (Address rest = segment.address; rest != 0 || address.size() < 4; rest /= 16)
            address.insert(address.begin(), kHexDigits[rest % 16]);
        text += "@" + address + "\n";
        // A line at a time: "XX XX ... XX\n", each byte's digits and the blank or line end after.
        for (std::size_t at = 0; at < segment.bytes.size(); at += perLine) {
            const std::size_t count = std::min(perLine, segment.bytes.size() - at);
            const std::size_t start = text.size();
            // Three characters per byte: two digits and a blank; the last blank becomes the line
            // feed.
            text.resize(start + 3 * count);
            char* out = text.data() + start;
            for (std::size_t i = 0; i < count; ++i) {
                out = hex_digits::Put(out, segment.bytes[at + i]);
                *out++ = ' ';
            }
            out[-1] = '\n';
            // Text is handed on only after whole rows, so each piece ends at a line break.
            if (text.size() >= kPiece) {
                sink(text);
                text.clear();
            }
        }
    }
    text += "q\n";
    // The last piece, ending with the q line, is always handed on, even when it holds nothing
    // else.
    sink(text);
}

} // namespace kelvo
