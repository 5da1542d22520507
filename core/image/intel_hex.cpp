#include "core/image/intel_hex.h"

#include <algorithm>
#include <array>

#include "core/image/hex_digits.h"

namespace kelvo {
namespace {

constexpr Address kLargestLinear = 0xFFFFFFFF;
constexpr Address kSegmentLimit = 0x100000;

// The bytes a record spells, its checksum included.
struct RecordBytes {
    std::array<std::uint8_t, 256 + 5> bytes;
    std::size_t size = 0;
};

[[nodiscard]] std::string Hex2(unsigned value) {
    std::string text = "0x00";
    hex_digits::Put(text.data() + 2, static_cast<std::uint8_t>(value));
    return text;
}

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

void PutWordRecord(ChunkedOutput& output, std::uint8_t type, std::uint32_t value, int bytes) {
    std::array<std::uint8_t, 4> data{};
    for (int i = 0; i < bytes; ++i)
        data[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
    char* out = output.Room();
    output.Commit(PutRecord(
        out, type, 0, std::span<const std::uint8_t>(data).first(static_cast<std::size_t>(bytes))));
}

} // namespace

void IntelHexReader::Record(std::string_view line) {
    if (ended_)
        Fail("a record after the end-of-file record");
    if (line[0] != ':')
        Fail("a record starts with ':', not " + hex_digits::Shown(line[0]));
    RecordBytes record;
    const std::size_t digits = line.size() - 1;
    if (digits > 2 * record.bytes.size())
        Fail("a record of " + std::to_string(digits) + " hex digits is longer than any record");
    unsigned sum = 0;
    if (!hex_digits::Decode(line.data() + 1, digits, record.bytes.data(), sum))
        Fail(hex_digits::Shown(hex_digits::FirstNonHex(line.data() + 1, digits)) +
             " is not a hex digit");
    if (digits % 2 != 0)
        Fail("a record has an odd number of hex digits (" + std::to_string(digits) + ")");
    if (digits < 10)
        Fail("a record of " + std::to_string(digits) + " hex digits is shorter than any record");
    record.size = digits / 2;
    const std::size_t count = record.bytes[0];
    if (count != record.size - 5)
        Fail("the record length is " + Hex2(static_cast<unsigned>(count)) +
             " but the record holds " + std::to_string(record.size - 5) + " data bytes");
    const std::uint8_t stored = record.bytes[record.size - 1];
    const auto expected = static_cast<std::uint8_t>(stored - sum);
    if (stored != expected && !options_.ignoreRecordChecksums)
        Fail("the record checksum is " + Hex2(stored) + ", expected " + Hex2(expected));
    const auto offset = static_cast<Address>(record.bytes[1] << 8 | record.bytes[2]);
    const std::uint8_t type = record.bytes[3];
    const std::span<const std::uint8_t> data(record.bytes.data() + 4, count);
    const auto needs = [&](std::size_t size, const char* what) {
        if (count != size)
            Fail("a record of type " + Hex2(type) + " (" + what + ") holds " +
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
        if (baseKnown_)
            builder_.Add(base_ + offset, data);
        else
            awaitingBase_.Add(offset, data);
        return;
    case 0x01:
        needs(0, "end of file");
        ended_ = true;
        return;
    case 0x02:
        needs(2, "extended segment address");
        base_ = value() << 4;
        baseKnown_ = true;
        return;
    case 0x03:
        needs(4, "start segment address");
        builder_.start = (value() >> 16 << 4) + (value() & 0xFFFF);
        return;
    case 0x04:
        needs(2, "extended linear address");
        base_ = value() << 16;
        baseKnown_ = true;
        return;
    case 0x05:
        needs(4, "start linear address");
        builder_.start = value();
        return;
    default:
        Fail("unknown record type " + Hex2(type));
    }
}

Image IntelHexReader::Finish() {
    if (!ended_)
        Fail("the file ends without an end-of-file record (:00000001FF)");
    return builder_.Build();
}

bool IntelHexReader::Continue(IntelHexReader& later) {
    if (ended_)
        return false;
    later.awaitingBase_.Move(base_);
    builder_.Append(std::move(later.awaitingBase_));
    builder_.Append(std::move(later.builder_));
    if (later.baseKnown_)
        base_ = later.base_;
    ended_ = later.ended_;
    line_ += later.line_;
    return true;
}

void WriteIntelHex(const Image& image, int recordSize, const ChunkSink& sink) {
    const auto size = static_cast<Address>(std::clamp(recordSize, 1, 255));
    const bool linear = !image.Empty() && image.Span().last >= kSegmentLimit;
    if (!image.Empty() && image.Span().last > kLargestLinear)
        throw ImageError("Intel HEX holds addresses up to 0xFFFFFFFF, not " +
                         FormatAddress(image.Span().last));
    if (image.start && *image.start > kLargestLinear)
        throw ImageError("Intel HEX holds a start address up to 0xFFFFFFFF, not " +
                         FormatAddress(*image.start));
    ChunkedOutput output(sink);
    Address base = 0;
    for (const Segment& segment : image.Segments()) {
        Address at = segment.address;
        const std::uint8_t* data = segment.bytes.data();
        while (at < segment.End()) {
            const Address window = at & ~Address{0xFFFF};
            if (window != base) {
                base = window;
                if (linear)
                    PutWordRecord(output, 0x04, static_cast<std::uint32_t>(base >> 16), 2);
                else
                    PutWordRecord(output, 0x02, static_cast<std::uint32_t>(base >> 4), 2);
            }
            const Address length = std::min({size, segment.End() - at, window + 0x10000 - at});
            char* out = output.Room();
            output.Commit(PutRecord(out, 0x00, static_cast<std::uint16_t>(at & 0xFFFF),
                                    {data + (at - segment.address), length}));
            at += length;
        }
    }
    if (image.start) {
        const Address start = *image.start;
        if (linear || start >= kSegmentLimit)
            PutWordRecord(output, 0x05, static_cast<std::uint32_t>(start), 4);
        else
            PutWordRecord(output, 0x03,
                          static_cast<std::uint32_t>((start & 0xF0000) << 12 | (start & 0xFFFF)),
                          4);
    }
    char* out = output.Room();
    output.Commit(PutRecord(out, 0x01, 0, {}));
    output.Flush();
}

} // namespace kelvo
