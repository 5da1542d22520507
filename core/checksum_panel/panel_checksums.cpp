/*
 * Gives the checksum panel's text results for a data text of hex digits. The one-byte sums and
 * check digits read the text's bytes directly. The CRC steps feed one byte at a time and fetch
 * their polynomial only when a bit needs it. ComputeChecksums hands the whole text to a
 * ChecksumAccumulator, which produces every result. InvertChecksums then complements finished
 * results in place.
 */
#include "core/checksum_panel/panel_checksums.h"

#include <vector>

#include "core/checksum/byte_checksums.h"
#include "core/checksum_panel/checksum_accumulator.h"
#include "core/errors.h"
#include "core/hex_text.h"
#include "core/number_text.h"

namespace kelvo {
namespace {

// The bytes of a data text of hex digits, two per byte.
std::vector<std::uint8_t> BytesOf(std::string_view data) {
    // The count rounds down, so an odd trailing digit is dropped.
    std::vector<std::uint8_t> bytes(data.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = ByteAt(data, i);
    return bytes;
}

} // namespace

std::string SumOfBytes(std::string_view data) {
    return HexByteText(static_cast<std::uint8_t>(SumOf(BytesOf(data), DataFeed::Bytes)));
}

// Only the low byte of the sum is kept, so long texts wrap around.
std::string SumOfHalfBytesAscii(std::string_view data) {
    std::uint32_t sum = 0;
    for (char c : data)
        sum += static_cast<unsigned char>(c);
    return HexByteText(static_cast<std::uint8_t>(sum));
}

std::string Mod15ContactId(std::string_view data) {
    return FormatHex(ContactIdDigit(BytesOf(data)), 1);
}

std::string XorOfBytes(std::string_view data) {
    return FormatHex(XorOf(BytesOf(data)), 2);
}

std::string IntelHexChecksum(std::string_view sumOfBytes) {
    const auto sum = static_cast<std::uint8_t>(ParseInteger("$" + std::string(sumOfBytes)));
    // ~(sum - 1) equals -sum mod 256: sum 0x37 gives ~0x36 = 0xC9, and sum 00 gives 00.
    const auto check = static_cast<std::uint8_t>(~static_cast<std::uint8_t>(sum - 1));
    return FormatHex(check, 2);
}

std::uint32_t LazyPolynomial::value() {
    // A parse that throws leaves value_ empty, so a later call reads the box again.
    if (!value_)
        value_ = static_cast<std::uint32_t>(ParseInteger("$" + readBoxText_()));
    return *value_;
}

std::uint8_t Crc8FeedByte(std::uint8_t reg, std::uint8_t byte, LazyPolynomial& poly) {
    for (int bit = 0; bit < 8; ++bit) {
        // Since reg >> 1 always has bit 7 clear, this XORs in 0x80 | (box >> 1), with the box's
        // bit 0 shifted out. A zero feedback bit never reads the box.
        if ((reg ^ byte) & 1)
            reg = static_cast<std::uint8_t>(((poly.value() ^ reg) >> 1) | 0x80);
        else
            reg = static_cast<std::uint8_t>(reg >> 1);
        byte = static_cast<std::uint8_t>(byte >> 1);
    }
    return reg;
}

std::uint32_t Crc16FeedByte(std::uint32_t reg, std::uint8_t byte, LazyPolynomial& poly) {
    for (int bit = 0; bit < 8; ++bit) {
        // The feedback bit is taken before the shift, and the polynomial is XORed in after it.
        const bool apply = (reg ^ byte) & 1;
        reg >>= 1;
        byte = static_cast<std::uint8_t>(byte >> 1);
        if (apply)
            reg ^= poly.value();
    }
    return reg;
}

std::uint8_t Crc8OfData(std::string_view data, std::uint8_t init, LazyPolynomial& poly,
                        bool reversed) {
    const std::size_t count = data.size() / 2;
    for (std::size_t i = 0; i < count; ++i)
        init = Crc8FeedByte(init, ByteAt(data, reversed ? count - 1 - i : i), poly);
    return init;
}

std::uint32_t Crc16OfData(std::string_view data, std::uint32_t init, LazyPolynomial& poly) {
    for (std::size_t i = 0; i < data.size() / 2; ++i)
        init = Crc16FeedByte(init, ByteAt(data, i), poly);
    return init;
}

void ComputeChecksums(std::string_view data, const ChecksumParameters& parameters, bool inverted,
                      ChecksumResults& results) {
    // One pass over the data for every result, with the CRCs a byte a table lookup.
    ChecksumAccumulator accumulator(parameters);
    accumulator.AddDigits(data);
    accumulator.Finish(inverted, results);
}

void InvertChecksums(ChecksumResults& results) {
    for (std::string* result : {&results.sumOfBytes, &results.sumOfHalfBytesAscii, &results.crc8,
                                &results.crc8Rotated, &results.intelHex, &results.contactId})
        *result = InvertHexByte(*result);
    // The 16-bit complement, high pair first.
    const std::string& crc16 = results.crc16;
    // For "3EBB" the halves become "C1" and "44", giving "C144".
    const std::string high = InvertHexByte(crc16.substr(0, 2));
    const std::string low = InvertHexByte(crc16.size() > 2 ? crc16.substr(2, 2) : std::string());
    results.crc16 = high + low;
}

} // namespace kelvo
