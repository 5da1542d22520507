/*
 * Splits text into lines and hands each line that holds more than blanks to the derived reader's
 * Record, counting every line for error messages and every record for the empty-text check.
 * ReadAll streams a TextSource through one buffer of at least kPiece bytes: it passes Read whole
 * lines only and moves the unfinished last line to the buffer's front to wait for the next fill.
 * Fail, RefuseNoRecords and BuildWithData throw ImageError with the reader's name, and Fail adds
 * the current line number. DecodeDigits is the shared hex check the derived readers use.
 */
#include "core/image/record_reader.h"

#include <algorithm>
#include <cstring>

#include "core/image/hex_digits.h"

namespace kelvo {
namespace {

// The buffer's size, and so the longest line read: a record takes a few hundred characters.
constexpr std::size_t kPiece = std::size_t{1} << 20;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

} // namespace

void RecordReader::Read(std::string_view lines) {
    // The mark is stripped only in the first call, before any line is counted. markAllowed_ is
    // then cleared, so a later piece starting with the same bytes is read as a record.
    if (markAllowed_ && line_ == 0 && lines.starts_with(kByteOrderMark))
        lines.remove_prefix(kByteOrderMark.size());
    markAllowed_ = false;
    const char* at = lines.data();
    const char* const end = at + lines.size();
    while (at < end) {
        // A last line without a line feed runs to the end of the view.
        const auto* feed = static_cast<const char*>(std::memchr(at, '\n', end - at));
        const char* lineEnd = feed ? feed : end;
        // Blank lines are counted too, so the number Fail reports is the line's place in the file.
        ++line_;
        std::string_view line(at, static_cast<std::size_t>(lineEnd - at));
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // Blank lines are never passed on, so Record never gets an empty line; a lone carriage
        // return is empty once stripped.
        if (line.find_first_not_of(" \t") != std::string_view::npos) {
            ++records_;
            Record(line);
        }
        at = feed ? feed + 1 : end;
    }
}

void RecordReader::ReadAll(std::string_view first, const TextSource& source,
                           const std::stop_token& stop) {
    // Text already read that is longer than kPiece still fits whole, because the buffer grows to
    // hold it.
    std::string buffer(std::max(kPiece, first.size()), '\0');
    std::copy(first.begin(), first.end(), buffer.begin());
    std::size_t held = first.size();
    held += FillFrom(source, buffer.data() + held, buffer.size() - held);
    while (held > 0 && !stop.stop_requested()) {
        // A full buffer may have more after it: whole lines only, the unfinished last line waits
        // for the next piece.
        const bool more = held == buffer.size();
        std::size_t whole = held;
        if (more) {
            const char* last = static_cast<const char*>(memrchr(buffer.data(), '\n', held));
            // For example, with a full buffer of 1048576 bytes whose last line feed is at offset
            // 999999, whole is 1000000, and the 48576 bytes after it are carried over.
            whole = last ? static_cast<std::size_t>(last - buffer.data()) + 1 : 0;
            if (whole == 0) {
                // Read has not counted this line, so the line number is raised here to name it.
                ++line_;
                Fail("a line of more than " + std::to_string(buffer.size()) +
                     " characters is no record");
            }
        }
        Read(std::string_view(buffer.data(), whole));
        // The unfinished line is moved to the front; the ranges may overlap, hence memmove.
        std::memmove(buffer.data(), buffer.data() + whole, held - whole);
        held -= whole;
        // A buffer that is not full means the source has ended, so the last line, with or without
        // a line feed, has already been read.
        if (!more)
            break;
        held += FillFrom(source, buffer.data() + held, buffer.size() - held);
    }
}

void RecordReader::Fail(const std::string& what) const {
    throw ImageError(name_ + ":" + std::to_string(line_) + ": " + what);
}

void RecordReader::RefuseNoRecords() const {
    if (records_ == 0)
        throw ImageError(name_ + ": holds no data");
}

Image RecordReader::BuildWithData() {
    Image image = builder_.Build();
    if (image.Empty())
        throw ImageError(name_ + ": holds no data");
    return image;
}

bool RecordReader::IsEndOfFileMark(std::string_view line) {
    return line.find_first_not_of("\x1A \t") == std::string_view::npos;
}

std::size_t RecordReader::DecodeDigits(std::string_view digits, std::span<std::uint8_t> bytes,
                                       unsigned& sum) const {
    // Checked before decoding so that nothing is written past `bytes`; for example, 256 bytes take
    // at most 512 digits.
    if (digits.size() > 2 * bytes.size())
        Fail("a record of " + std::to_string(digits.size()) +
             " hex digits is longer than any record");
    if (!hex_digits::Decode(digits.data(), digits.size(), bytes.data(), sum))
        Fail(hex_digits::Shown(hex_digits::FirstNonHex(digits.data(), digits.size())) +
             " is not a hex digit");
    // Checked after decoding, so a character that is not a hex digit is reported first, even in a
    // record of odd length.
    if (digits.size() % 2 != 0)
        Fail("a record has an odd number of hex digits (" + std::to_string(digits.size()) + ")");
    return digits.size() / 2;
}

std::size_t FillFrom(const TextSource& source, char* buffer, std::size_t size) {
    std::size_t held = 0;
    // A source may give fewer bytes than asked for, so it is called again until the buffer is full
    // or it returns 0.
    while (held < size) {
        const std::size_t got = source(buffer + held, size - held);
        if (got == 0)
            break;
        held += got;
    }
    return held;
}

} // namespace kelvo
