/*
 * Reads and writes Motorola S-records. SRecordReader gets each nonblank line from RecordReader,
 * decodes the type digit and the hex bytes, and checks the length byte and the checksum. It then
 * adds data records to builder_, compares count records with the data records read so far, and
 * takes the start address from an end record; ended_ and counted_ let Finish accept a file that
 * closes with either kind. WriteSRecords picks the narrowest data record that holds both the
 * highest address and the start address, unless the form fixes the width, and checks all sizes. It
 * then writes the header, data, count and end records through ChunkedOutput, with PutRecord
 * formatting each line.
 */
#include "core/image/s_record.h"

#include <algorithm>
#include <array>

#include "core/image/hex_digits.h"

namespace kelvo {
namespace {

// The address bytes of each record type, S0 to S9; 0 for S4, which does not exist.
constexpr std::array<std::size_t, 10> kAddressBytes{2, 2, 3, 4, 0, 2, 3, 4, 3, 2};
// The bytes a record holds after its length byte but for the checksum: its address and data.
constexpr std::size_t kLongestData = 254;

// Writes one record line at `out` and returns the position after it; the caller gets the room from
// ChunkedOutput::Room.
char* PutRecord(char* out, int type, Address address, std::size_t addressBytes,
                std::span<const std::uint8_t> data) {
    *out++ = 'S';
    *out++ = static_cast<char>('0' + type);
    // The length byte counts the address, the data and the checksum: an S1 record of 16 data bytes
    // has 2 + 16 + 1 = 19.
    const auto count = static_cast<std::uint8_t>(addressBytes + data.size() + 1);
    unsigned sum = count;
    out = hex_digits::Put(out, count);
    // Address bytes are written most significant first; i runs from addressBytes - 1 down to 0.
    for (std::size_t i = addressBytes; i-- > 0;) {
        const auto byte = static_cast<std::uint8_t>(address >> (8 * i));
        sum += byte;
        out = hex_digits::Put(out, byte);
    }
    // The data bytes are added to sum as they are written, so sum then covers the length, the
    // address and the data.
    out = hex_digits::Encode(out, data.data(), data.size(), sum);
    // The checksum is the ones' complement of the sum's low byte.
    out = hex_digits::Put(out, static_cast<std::uint8_t>(~sum));
    *out++ = '\n';
    return out;
}

} // namespace

void SRecordReader::Record(std::string_view line) {
    if (ended_ && IsEndOfFileMark(line))
        return;
    if (ended_)
        Fail("a record after the end record");
    // line[0] can be read because Record never gets an empty line.
    if (line[0] != 'S' && line[0] != 's')
        Fail("a record starts with 'S', not " + hex_digits::Shown(line[0]));
    if (line.size() < 2 || line[1] < '0' || line[1] > '9' || line[1] == '4')
        Fail("unknown record type " +
             (line.size() < 2 ? std::string("(none)") : hex_digits::Shown(line[1])));
    const int type = line[1] - '0';
    std::array<std::uint8_t, 256> bytes;
    unsigned sum = 0;
    // The decoded bytes are the length byte, the address, the data and the checksum, in that
    // order.
    const std::size_t size = DecodeDigits(line.substr(2), bytes, sum);
    const std::size_t addressBytes = kAddressBytes[static_cast<std::size_t>(type)];
    // A record needs at least a length byte, its address and a checksum: 4 bytes (8 digits) for
    // S1, and 6 bytes for S3.
    if (size < addressBytes + 2)
        Fail("an S" + std::to_string(type) + " record of " + std::to_string(2 * size) +
             " hex digits is shorter than its address and checksum");
    // With the checksum byte removed, sum covers exactly the bytes that the checksum guards.
    sum -= bytes[size - 1];
    // The length byte counts every byte after it, so it must equal size - 1.
    if (bytes[0] != size - 1)
        Fail("the record length is " + hex_digits::ShownByte(bytes[0]) + " but the record holds " +
             std::to_string(size - 1) + " bytes after it");
    const auto expected = static_cast<std::uint8_t>(~sum);
    // With ignoreRecordChecksums, a wrong checksum is accepted, but the length check above still
    // applies.
    if (bytes[size - 1] != expected && !options_.ignoreRecordChecksums)
        Fail("the record checksum is " + hex_digits::ShownByte(bytes[size - 1]) + ", expected " +
             hex_digits::ShownByte(expected));
    Address address = 0;
    for (std::size_t i = 1; i <= addressBytes; ++i)
        address = address << 8 | bytes[i];
    const std::span<const std::uint8_t> data(bytes.data() + 1 + addressBytes,
                                             size - 2 - addressBytes);
    switch (type) {
    case 1:
    case 2:
    case 3:
        // The record's last byte is at address + size - 1. An S3 record of 16 bytes at 0xFFFFFFF0
        // ends at 0xFFFFFFFF and is taken; one of 17 bytes is refused.
        if (!data.empty() && address + data.size() - 1 > 0xFFFFFFFF)
            Fail("the record's data runs from " + FormatAddress(address) + " past 0xFFFFFFFF");
        builder_.Add(address, data);
        ++dataRecords_;
        // Data after a count record means the count no longer closes the file.
        counted_ = false;
        return;
    case 5:
    case 6:
        if (!data.empty())
            Fail("a count record holds no data");
        // The count field wraps at its width: S5 holds 16 bits, so 70000 data records match a
        // count of 70000 mod 65536 = 4464.
        if (static_cast<long long>(address) != dataRecords_ % (1LL << (8 * addressBytes)))
            Fail("the count record says " + std::to_string(address) + " data records, not " +
                 std::to_string(dataRecords_));
        counted_ = true;
        return;
    case 7:
    case 8:
    case 9:
        if (!data.empty())
            Fail("an end record holds no data");
        // Writers put 0 in the end record of a file without a start address.
        if (address != 0)
            builder_.start = address;
        ended_ = true;
        return;
    // Only S0 reaches here, because S4 is refused above.
    default:
        // S0: the header, free text; the first is kept, as srec_cat keeps it.
        if (!headerRead_)
            builder_.header.assign(data.begin(), data.end());
        headerRead_ = true;
        return;
    }
}

Image SRecordReader::Finish() {
    // Runs before the end check, so a text without records is reported as holding no data.
    RefuseNoRecords();
    // Files without a start address often end with the count record: it shows that nothing was
    // cut off just as well.
    if (!ended_ && !counted_)
        Fail("the file ends without an end record (S7, S8 or S9) or a count record (S5, S6)");
    return BuildWithData();
}

void WriteSRecords(const Image& image, const SRecordForm& form, const ChunkSink& sink) {
    // An empty image counts as highest address 0, so the 16-bit form is chosen.
    const Address highest = image.Empty() ? 0 : image.Span().last;
    const Address start = image.start.value_or(0);
    const int bits = form.addressBits;
    if (bits != 0 && bits != 16 && bits != 24 && bits != 32)
        throw ImageError("S-records have 16-, 24- or 32-bit addresses, not " +
                         std::to_string(bits) + "-bit ones");
    // With no width given, the limit is 0xFFFFFFFF, the most an S3 address holds.
    const Address limit = bits == 0 ? 0xFFFFFFFF : (Address{1} << bits) - 1;
    const std::string holding =
        bits == 0 ? "S-records hold"
                  : "S-records of " + std::to_string(bits) + "-bit addresses hold";
    if (highest > limit) {
        // The first address that does not fit: in the first segment reaching past the limit.
        const auto past = std::find_if(image.Segments().begin(), image.Segments().end(),
                                       [&](const Segment& s) { return s.End() - 1 > limit; });
        // A segment that starts inside the limit is reported at limit + 1. With limit 0xFFFF and a
        // segment from 0xFFF0 to 0x1000F, the error names 0x10000.
        throw ImageError(holding + " addresses up to " + FormatAddress(limit) + ", not " +
                         FormatAddress(std::max(past->address, limit + 1)));
    }
    if (start > limit)
        throw ImageError(holding + " a start address up to " + FormatAddress(limit) + ", not " +
                         FormatAddress(start));
    const Address top = std::max(highest, start);
    // For example, a highest address of 0x1FFFF with no start address exceeds 0xFFFF, so S2
    // records are used.
    const int type = bits == 16 || (bits == 0 && top <= 0xFFFF)     ? 1
                     : bits == 24 || (bits == 0 && top <= 0xFFFFFF) ? 2
                                                                    : 3;
    const std::size_t addressBytes = kAddressBytes[static_cast<std::size_t>(type)];
    // 254 less the address bytes: 252 for S1, 251 for S2 and 250 for S3.
    const int largest = static_cast<int>(kLongestData - addressBytes);
    if (form.recordSize < 1 || form.recordSize > largest)
        throw ImageError("an S" + std::to_string(type) + " record holds 1 to " +
                         std::to_string(largest) + " data bytes, not " +
                         std::to_string(form.recordSize));
    // S0 has a 2-byte address, which leaves 252 bytes for the text.
    if (form.header.size() > kLongestData - 2)
        throw ImageError("an S0 header record holds up to " + std::to_string(kLongestData - 2) +
                         " bytes of text, not " + std::to_string(form.header.size()));
    const auto size = static_cast<Address>(form.recordSize);
    ChunkedOutput output(sink);
    output.Commit(
        PutRecord(output.Room(), 0, 0, 2,
                  {reinterpret_cast<const std::uint8_t*>(form.header.data()), form.header.size()}));
    long long records = 0;
    for (const Segment& segment : image.Segments()) {
        // Records never span two segments: a 40-byte segment with a record size of 16 gives
        // records of 16, 16 and 8 bytes.
        for (Address at = segment.address; at < segment.End(); at += size) {
            const Address length = std::min(size, segment.End() - at);
            char* out = output.Room();
            output.Commit(PutRecord(out, type, at, addressBytes,
                                    {segment.bytes.data() + (at - segment.address), length}));
            ++records;
        }
    }
    // When the count does not fit in 16 bits, no count record is written.
    if (records <= 0xFFFF)
        output.Commit(PutRecord(output.Room(), 5, static_cast<Address>(records), 2, {}));
    // 10 - type gives the end record of the same address width: S9 for S1, S8 for S2 and S7 for
    // S3.
    output.Commit(PutRecord(output.Room(), 10 - type, start, addressBytes, {}));
    output.Flush();
}

} // namespace kelvo
