#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/image/image.h"

namespace kelvo {

// How strictly the text formats are read.
struct ReadOptions {
    // Take records whose checksum is wrong rather than stopping at the first.
    bool ignoreRecordChecksums = false;
};

// Where a reader's text comes from: fills `buffer` with up to `size` bytes and says how many, 0
// at the end of the text; throws ImageError when the text cannot be read.
using TextSource = std::function<std::size_t(char* buffer, std::size_t size)>;

// A reader of a line-based record format (Intel HEX, S-records): the text comes in pieces of
// whole lines so that a file of any size is read through a small buffer.
class RecordReader {
  public:
    virtual ~RecordReader() = default;
    // Whole lines, each ended by a line feed except possibly the input's last. A UTF-8
    // byte-order mark at the start of the text and lines of blanks alone are skipped.
    void Read(std::string_view lines);
    // `first`, the text already read, then all that `source` gives, through a buffer of about a
    // megabyte; a line longer than that is no record and is refused, so that an endless text
    // without line breaks ends with an error. Returns early when `stop` is requested.
    void ReadAll(std::string_view first, const TextSource& source,
                 const std::stop_token& stop = {});
    // The text's size, when known before reading: its data takes at most half as many bytes.
    void ExpectText(std::size_t size) { builder_.Expect(size / 2); }
    // The image read; throws ImageError when the text ended too early.
    [[nodiscard]] virtual Image Finish() = 0;

  protected:
    // `atTextStart`: the text read starts the file, where a byte-order mark may stand.
    RecordReader(std::string name, ReadOptions options, bool atTextStart = true)
        : name_(std::move(name)), options_(options), builder_(name_), markAllowed_(atTextStart) {}
    // One line without its line break; never empty.
    virtual void Record(std::string_view line) = 0;
    // Throws ImageError("NAME:LINE: what").
    [[noreturn]] void Fail(const std::string& what) const;
    // Throws ImageError("NAME: holds no data") when the text held no record at all.
    void RefuseNoRecords() const;
    // The image built, refused as above when it holds no data: not what anyone flashes.
    [[nodiscard]] Image BuildWithData();
    // Whether a line after the end record may be passed over: a DOS end-of-file mark (Ctrl-Z).
    [[nodiscard]] static bool IsEndOfFileMark(std::string_view line);
    // Decodes a record's hex digits, two per byte, into `bytes` and adds the bytes to `sum`;
    // returns how many there are. Fails for more digits than `bytes` holds, a character that is
    // not a hex digit or an odd number of digits.
    [[nodiscard]] std::size_t DecodeDigits(std::string_view digits, std::span<std::uint8_t> bytes,
                                           unsigned& sum) const;

    std::string name_;
    ReadOptions options_;
    ImageBuilder builder_;
    long long line_ = 0;
    long long records_ = 0;

  private:
    bool markAllowed_;
};

// Fills `buffer` from `source` until it is full or the text ends; returns the bytes it holds.
[[nodiscard]] std::size_t FillFrom(const TextSource& source, char* buffer, std::size_t size);

} // namespace kelvo
