/*
 * Reads and writes Intel HEX text. On reading, Record checks each line's length and checksum and
 * acts on its type, and AddData places data bytes using the base and mode the last address record
 * set. Continue lets a reader take over what a MidFile reader got from the text that follows, and
 * Finish requires the end-of-file record. On writing, WriteIntelHex checks the form and the
 * image's addresses. It then cuts the data into pieces at 64 KiB boundaries, groups them into
 * chunks, and formats each chunk on its own. FormatInOrder hands the chunks to the sink in order,
 * with one extra chunk for the start address and end of file.
 */
#include "core/image/intel_hex.h"

#include <algorithm>
#include <array>
#include <thread>
#include <vector>

#include "core/image/hex_digits.h"
#include "core/image/ordered_output.h"

namespace kelvo {
namespace {

// The highest address 32-bit linear records reach.
constexpr Address kLargestLinear = 0xFFFFFFFF;
// Used as the 20-bit limit, and as the address from which the default form switches to linear
// records.
constexpr Address kSegmentLimit = 0x100000;
constexpr Address kSegmentSize = 0x10000;
// Images from this size on are written on two threads, when there are two cores
// (bench/README.md, "kelvo image against srec_cat").
constexpr std::uint64_t kSharedFrom = std::uint64_t{1} << 20;

// The bytes a record spells, its checksum included.
struct RecordBytes {
    // Room for the count, two offset bytes, the type, up to 255 data bytes and the checksum.
    std::array<std::uint8_t, 256 + 5> bytes;
    std::size_t size = 0;
};

// Writes one record and returns the position just past its line feed; the caller must leave room
// for kLongestRecord characters. sum starts with the four header bytes and goes to Encode with the
// data, and the checksum is 0x100 minus its low byte. Example: an end-of-file record has sum 1, so
// its checksum is 0xFF and it reads ":00000001FF".
char* PutRecord(char* out, std::uint8_t type, std::uint16_t offset,
                std::span<const std::uint8_t> data) {
    *out++ = ':';
    const auto count = static_cast<std::uint8_t>(data.size());
    const auto high = static_cast<std::uint8_t>(offset >> 8);
    const auto low = static_cast<std::uint8_t>(offset);
    unsigned sum = count + high + low + type;
    out = hex_digits::Put(out, count);
    out = hex_digits::Put(out, high);
    out = hex_digits::Put(out, low);
    out = hex_digits::Put(out, type);
    out = hex_digits::Encode(out, data.data(), data.size(), sum);
    out = hex_digits::Put(out, static_cast<std::uint8_t>(0x100 - (sum & 0xFF)));
    *out++ = '\n';
    return out;
}

// Puts the low `bytes` bytes of `value` into a record, high byte first, at offset 0. Example:
// 0x1234 with bytes 2 gives the data 12 34.
char* PutWordRecord(char* out, std::uint8_t type, std::uint32_t value, int bytes) {
    std::array<std::uint8_t, 4> data{};
    for (int i = 0; i < bytes; ++i)
        data[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
    return PutRecord(out, type, 0,
                     std::span<const std::uint8_t>(data).first(static_cast<std::size_t>(bytes)));
}

// The most one record takes: a colon, 255 data bytes and 5 more as digits, a line feed.
constexpr std::size_t kLongestRecord = 1 + 2 * (255 + 5) + 1;

// Data of one segment within one chunk; it starts where a record starts: at the segment's start
// or at a 64 KiB boundary.
struct Piece {
    const Segment* segment;
    Address from;
    Address to;
};

// The data cut into pieces at 64 KiB boundaries, and the pieces into chunks of at least
// `chunkBytes` data bytes: chunk k holds pieces[starts[k]] up to pieces[starts[k + 1]].
struct Chunks {
    std::vector<Piece> pieces;
    std::vector<std::size_t> starts;
};

// held starts at chunkBytes, so the first piece opens a chunk. A new chunk opens only before a
// piece, so a chunk can exceed chunkBytes by up to one piece. Example: a segment from 0x1FFF0 to
// 0x20010 gives the pieces [0x1FFF0, 0x20000) and [0x20000, 0x20010).
[[nodiscard]] Chunks CutIntoChunks(const Image& image, std::size_t chunkBytes) {
    Chunks chunks;
    std::size_t held = chunkBytes;
    for (const Segment& segment : image.Segments()) {
        for (Address at = segment.address; at < segment.End();) {
            const Address to = std::min(segment.End(), (at & ~Address{0xFFFF}) + 0x10000);
            if (held >= chunkBytes) {
                chunks.starts.push_back(chunks.pieces.size());
                held = 0;
            }
            chunks.pieces.push_back({&segment, at, to});
            held += to - at;
            at = to;
        }
    }
    // The closing entry, so chunk k always ends at starts[k + 1]; an empty image gives {0} and no
    // data chunks.
    chunks.starts.push_back(chunks.pieces.size());
    return chunks;
}

} // namespace

void IntelHexReader::Record(std::string_view line) {
    if (ended_ && IsEndOfFileMark(line))
        return;
    if (ended_)
        Fail("a record after the end-of-file record");
    if (line[0] != ':')
        Fail("a record starts with ':', not " + hex_digits::Shown(line[0]));
    RecordBytes record;
    unsigned sum = 0;
    // DecodeDigits returns how many bytes the digits after the colon spell, and leaves their sum
    // in sum.
    record.size = DecodeDigits(line.substr(1), record.bytes, sum);
    if (record.size < 5)
        Fail("a record of " + std::to_string(2 * record.size) +
             " hex digits is shorter than any record");
    const std::size_t count = record.bytes[0];
    if (count != record.size - 5)
        Fail("the record length is " + hex_digits::ShownByte(record.bytes[0]) +
             " but the record holds " + std::to_string(record.size - 5) + " data bytes");
    const std::uint8_t stored = record.bytes[record.size - 1];
    // stored equals expected exactly when the low byte of sum is 0.
    const auto expected = static_cast<std::uint8_t>(stored - sum);
    if (stored != expected && !options_.ignoreRecordChecksums)
        Fail("the record checksum is " + hex_digits::ShownByte(stored) + ", expected " +
             hex_digits::ShownByte(expected));
    // The offset is bytes 1 and 2, high byte first.
    const auto offset = static_cast<Address>(record.bytes[1] << 8 | record.bytes[2]);
    const std::uint8_t type = record.bytes[3];
    const std::span<const std::uint8_t> data(record.bytes.data() + 4, count);
    const auto needs = [&](std::size_t size, const char* what) {
        if (count != size)
            Fail("a record of type " + hex_digits::ShownByte(type) + " (" + what + ") holds " +
                 std::to_string(size) + " data bytes, not " + std::to_string(count));
    };
    const auto value = [&] {
        Address word = 0;
        for (const std::uint8_t byte : data)
            word = word << 8 | byte;
        return word;
    };
    switch (type) {
    case 0x00:
        AddData(offset, data);
        return;
    case 0x01:
        needs(0, "end of file");
        ended_ = true;
        return;
    case 0x02:
        needs(2, "extended segment address");
        // Example: 0x1234 gives the base 0x12340.
        base_ = value() << 4;
        segmented_ = true;
        baseKnown_ = true;
        return;
    case 0x03:
        needs(4, "start segment address");
        // Segment times 16 plus offset. Example: 0x12340010 gives 0x12340 + 0x10 = 0x12350.
        builder_.start = (value() >> 16 << 4) + (value() & 0xFFFF);
        return;
    case 0x04:
        needs(2, "extended linear address");
        // Example: 0x0800 gives the base 0x08000000.
        base_ = value() << 16;
        segmented_ = false;
        baseKnown_ = true;
        return;
    case 0x05:
        needs(4, "start linear address");
        builder_.start = value();
        return;
    default:
        Fail("unknown record type " + hex_digits::ShownByte(type));
    }
}

void IntelHexReader::AddData(Address offset, std::span<const std::uint8_t> data) {
    const Address end = offset + data.size();
    if (!baseKnown_) {
        // Whether the data wraps depends on the address record the earlier text ends with: the
        // reader of that text reads this one again.
        if (end > kSegmentSize)
            Fail("a record crossing 64 KiB before any address record");
        awaitingBase_.Add(offset, data);
        return;
    }
    if (segmented_) {
        // Data past the segment's end goes on at the segment's start. Example: offset 0xFFF8 with
        // 16 bytes puts 8 bytes at base + 0xFFF8 and 8 at base.
        const std::size_t first = std::min<std::size_t>(data.size(), kSegmentSize - offset);
        builder_.Add(base_ + offset, data.first(first));
        if (first < data.size())
            builder_.Add(base_, data.subspan(first));
        return;
    }
    // Checked on the last byte. Example: base 0xFFFF0000, offset 0xFFF8 and 16 bytes end at
    // 0x100000007, past the limit.
    if (!data.empty() && base_ + end - 1 > kLargestLinear)
        Fail("the record's data runs from " + FormatAddress(base_ + offset) + " past 0xFFFFFFFF");
    builder_.Add(base_ + offset, data);
}

Image IntelHexReader::Finish() {
    RefuseNoRecords();
    if (!ended_)
        Fail("the file ends without an end-of-file record (:00000001FF)");
    return BuildWithData();
}

bool IntelHexReader::Continue(IntelHexReader& later) {
    if (ended_)
        return false;
    // The data read before any address record of its own is placed under this reader's last base.
    // It goes in before the later reader's other data, which followed it in the text.
    later.awaitingBase_.Move(base_);
    builder_.Append(std::move(later.awaitingBase_));
    builder_.Append(std::move(later.builder_));
    // Without an address record of its own, the later reader's text went on under this reader's
    // base, so that base stays.
    if (later.baseKnown_) {
        base_ = later.base_;
        segmented_ = later.segmented_;
    }
    ended_ = later.ended_;
    // Summed so that line numbers in later errors count from the start of the file.
    line_ += later.line_;
    records_ += later.records_;
    return true;
}

WriteSharing WriteSharing::For(const Image& image) {
    WriteSharing sharing;
    if (image.Size() >= kSharedFrom && std::thread::hardware_concurrency() >= 2)
        sharing.threads = 2;
    return sharing;
}

void WriteIntelHex(const Image& image, const IntelHexForm& form, const ChunkSink& sink,
                   std::optional<WriteSharing> sharing) {
    const int bits = form.addressBits;
    if (bits != 0 && bits != 16 && bits != 20 && bits != 32)
        throw ImageError("Intel HEX has 16-, 20- or 32-bit addresses, not " + std::to_string(bits) +
                         "-bit ones");
    if (form.recordSize < 1 || form.recordSize > 255)
        throw ImageError("an Intel HEX record holds 1 to 255 data bytes, not " +
                         std::to_string(form.recordSize));
    // 0 takes the 32-bit limit.
    const Address limit = bits == 16   ? kSegmentSize - 1
                          : bits == 20 ? kSegmentLimit - 1
                                       : kLargestLinear;
    const std::string holding =
        bits == 0 ? "Intel HEX holds"
                  : "Intel HEX of " + std::to_string(bits) + "-bit addresses holds";
    if (!image.Empty() && image.Span().last > limit) {
        // The first address that does not fit: in the first segment reaching past the limit.
        const auto past = std::find_if(image.Segments().begin(), image.Segments().end(),
                                       [&](const Segment& s) { return s.End() - 1 > limit; });
        throw ImageError(holding + " addresses up to " + FormatAddress(limit) + ", not " +
                         FormatAddress(std::max(past->address, limit + 1)));
    }
    if (image.start && *image.start > limit)
        throw ImageError(holding + " a start address up to " + FormatAddress(limit) + ", not " +
                         FormatAddress(*image.start));
    const auto size = static_cast<Address>(form.recordSize);
    const bool linear =
        bits == 32 || (bits == 0 && !image.Empty() && image.Span().last >= kSegmentLimit);
    const WriteSharing share = sharing.value_or(WriteSharing::For(image));
    const Chunks chunks = CutIntoChunks(image, share.chunkBytes);
    const std::size_t dataChunks = chunks.starts.size() - 1;
    const auto format = [&](std::size_t chunk, std::string& text) {
        // Index dataChunks is the extra chunk after all the data.
        if (chunk == dataChunks) {
            // The start address and the end of file.
            text.resize(std::max(text.size(), 2 * kLongestRecord));
            char* out = text.data();
            if (image.start) {
                const Address start = *image.start;
                if (linear || (bits == 0 && start >= kSegmentLimit))
                    out = PutWordRecord(out, 0x05, static_cast<std::uint32_t>(start), 4);
                else
                    out = PutWordRecord(
                        out, 0x03,
                        static_cast<std::uint32_t>((start & 0xF0000) << 12 | (start & 0xFFFF)), 4);
            }
            out = PutRecord(out, 0x01, 0, {});
            return static_cast<std::size_t>(out - text.data());
        }
        const std::size_t first = chunks.starts[chunk];
        const std::size_t last = chunks.starts[chunk + 1];
        // The window of the data written last: none before the first chunk, where the records
        // start from address 0 or, when the address size is asked for, with an extended address
        // record as srec_cat writes it; the last window of the chunk before otherwise.
        constexpr Address kNoWindow = ~Address{0};
        // Each chunk starts in the window the chunk before ended in, so the text does not depend
        // on how the chunks are cut or shared. kNoWindow forces an address record before the first
        // data. Base 0 lets data in the first 64 KiB go without one.
        Address base = first != 0 ? (chunks.pieces[first - 1].to - 1) & ~Address{0xFFFF}
                       : bits == 20 || bits == 32 ? kNoWindow
                                                  : 0;
        std::size_t used = 0;
        for (std::size_t i = first; i < last; ++i) {
            const Piece& piece = chunks.pieces[i];
            const Segment& segment = *piece.segment;
            for (Address at = piece.from; at < piece.to;) {
                // Room for an address record and a data record.
                if (text.size() - used < 2 * kLongestRecord)
                    text.resize(std::max(2 * text.size(), used + 4 * kLongestRecord));
                char* out = text.data() + used;
                const Address window = at & ~Address{0xFFFF};
                // A window is 64 KiB aligned. Example: 0x20000 gives 0x0002 in an 04 record, or
                // 0x2000 in an 02 record.
                if (window != base) {
                    base = window;
                    if (linear)
                        out = PutWordRecord(out, 0x04, static_cast<std::uint32_t>(base >> 16), 2);
                    else
                        out = PutWordRecord(out, 0x02, static_cast<std::uint32_t>(base >> 4), 2);
                }
                // A record stops at the record size, the piece's end or the window's end,
                // whichever comes first.
                const Address length = std::min({size, piece.to - at, window + 0x10000 - at});
                out = PutRecord(out, 0x00, static_cast<std::uint16_t>(at & 0xFFFF),
                                {segment.bytes.data() + (at - segment.address),
                                 static_cast<std::size_t>(length)});
                used = static_cast<std::size_t>(out - text.data());
                at += length;
            }
        }
        return used;
    };
    // dataChunks data chunks, then the one for the start address and end of file.
    FormatInOrder(dataChunks + 1, share.threads, format, sink);
}

} // namespace kelvo
