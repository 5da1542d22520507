/*
 * Computes checksums of byte messages and, on top of them, the checksum panel's text results for a
 * data text of hex digits. The panel path reads each byte from the text with ByteAt and forms the
 * one-byte results. It then runs the CRCs a bit at a time, with LazyPolynomial reading a
 * polynomial box only once a bit step needs it. ComputeChecksums fixes the order of these steps,
 * and InvertChecksums complements finished result texts in place.
 */
#include "core/checksums.h"

#include <vector>

#include "core/digit_filters.h"
#include "core/number_text.h"

namespace kelvo {
namespace {

std::string LastTwoHexDigits(std::uint64_t sum) {
    return FormatHex(static_cast<std::int32_t>(sum & 0xFF), 2);
}

// The bytes of a data text of hex digits, two per byte.
std::vector<std::uint8_t> BytesOf(std::string_view data) {
    std::vector<std::uint8_t> bytes(data.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = ByteAt(data, i);
    return bytes;
}

template <typename Visit>
void ForEachWord(std::span<const std::uint8_t> message, WordOrder words, Visit visit) {
    // Each step takes two bytes, and an odd last byte pairs with a zero: bytes 12 34 56 give
    // 0x1234, 0x5600 big-endian and 0x3412, 0x0056 little-endian.
    for (std::size_t i = 0; i < message.size(); i += 2) {
        const std::uint32_t first = message[i];
        const std::uint32_t second = i + 1 < message.size() ? message[i + 1] : 0;
        visit(words == WordOrder::BigEndian ? (first << 8) | second : (second << 8) | first);
    }
}

} // namespace

std::uint64_t SumOf(std::span<const std::uint8_t> message, WordOrder words) {
    // 64 bits keep the sum exact; the callers shown here take only its low byte.
    std::uint64_t sum = 0;
    if (words == WordOrder::Bytes) {
        for (const std::uint8_t byte : message)
            sum += byte;
    } else {
        ForEachWord(message, words, [&](std::uint32_t word) { sum += word; });
    }
    return sum;
}

std::uint8_t XorOf(std::span<const std::uint8_t> message) {
    std::uint8_t value = 0;
    for (const std::uint8_t byte : message)
        value ^= byte;
    return value;
}

std::uint8_t IntelHexChecksumOf(std::span<const std::uint8_t> message) {
    // Unsigned wraparound of 0 - sum leaves the low byte of the two's complement: bytes 01 02 sum
    // to 3, giving 0xFD.
    return static_cast<std::uint8_t>(0 - SumOf(message, WordOrder::Bytes));
}

std::uint16_t Fletcher16(std::span<const std::uint8_t> message) {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    for (const std::uint8_t byte : message) {
        // Reducing at every step keeps both sums below 255, so each fits in 8 bits. Bytes 01 02
        // give low 1 then 3 and high 1 then 4, so 0x0403.
        low = (low + byte) % 255;
        high = (high + low) % 255;
    }
    return static_cast<std::uint16_t>((high << 8) | low);
}

std::uint32_t Fletcher32(std::span<const std::uint8_t> message, WordOrder words) {
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    ForEachWord(message, words, [&](std::uint32_t word) {
        // Words reduce modulo 65535, so each half fits in 16 bits.
        low = (low + word) % 65535;
        high = (high + low) % 65535;
    });
    return (high << 16) | low;
}

std::uint32_t Adler32(std::span<const std::uint8_t> message) {
    // a starts at 1, so the single byte 0x61 gives a = b = 0x62 and the result 0x00620062.
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const std::uint8_t byte : message) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

std::int32_t ContactIdDigit(std::span<const std::uint8_t> message) {
    std::uint32_t sum = 0;
    for (const std::uint8_t byte : message)
        sum += byte == 0 ? 10 : byte;
    // Subtracting 15 until the sum turns negative and negating leaves 15 - sum mod 15.
    const auto signedSum = static_cast<std::int32_t>(sum);
    // For a non-negative sum the digit is 1 to 15, with a multiple of 15 giving 15: bytes 01 02
    // sum to 3, giving 12, shown as "C".
    return signedSum >= 0 ? 15 - signedSum % 15 : static_cast<std::int32_t>(0u - sum);
}

std::uint8_t ByteAt(std::string_view data, std::size_t index) {
    // The even-indexed digit is the high nibble, so "A5" gives 10 * 16 + 5. The caller must keep 2
    // * index + 1 below data.size(), since nothing here checks it.
    return static_cast<std::uint8_t>(HexDigitValue(data[2 * index]) * 16 +
                                     HexDigitValue(data[2 * index + 1]));
}

std::string SumOfBytes(std::string_view data) {
    return LastTwoHexDigits(SumOf(BytesOf(data), WordOrder::Bytes));
}

std::string SumOfHalfBytesAscii(std::string_view data) {
    std::uint32_t sum = 0;
    for (char c : data)
        sum += static_cast<unsigned char>(c);
    return LastTwoHexDigits(sum);
}

std::string Mod15ContactId(std::string_view data) {
    return FormatHex(ContactIdDigit(BytesOf(data)), 1);
}

std::string XorOfBytes(std::string_view data) {
    return FormatHex(XorOf(BytesOf(data)), 2);
}

std::string IntelHexChecksum(std::string_view sumOfBytes) {
    const auto sum = static_cast<std::uint8_t>(ParseInteger("$" + std::string(sumOfBytes)));
    const auto check = static_cast<std::uint8_t>(~static_cast<std::uint8_t>(sum - 1));
    return FormatHex(check, 2);
}

std::string InvertHexByte(std::string_view hexText) {
    // Only the low 8 bits survive the cast, so the one-digit Contact ID "C" becomes "F3".
    const auto value = static_cast<std::uint8_t>(ParseInteger("$" + std::string(hexText)));
    return FormatHex(static_cast<std::uint8_t>(~value), 2);
}

std::uint32_t LazyPolynomial::value() {
    if (!value_)
        value_ = static_cast<std::uint32_t>(ParseInteger("$" + readBoxText_()));
    return *value_;
}

std::uint8_t Crc8FeedByte(std::uint8_t reg, std::uint8_t byte, LazyPolynomial& poly) {
    for (int bit = 0; bit < 8; ++bit) {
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
    // Clearing first makes an odd or empty text leave every box empty, and drops the results of an
    // earlier call.
    results = {};
    if (data.empty() || data.size() % 2 != 0)
        return;
    results.sumOfBytes = SumOfBytes(data);
    results.sumOfHalfBytesAscii = SumOfHalfBytesAscii(data);
    results.contactId = Mod15ContactId(data);
    // Intel HEX is derived from the sum-of-bytes text, so it must come after it.
    results.intelHex = IntelHexChecksum(results.sumOfBytes);

    const auto parseInit = [](const std::string& text) {
        return static_cast<std::uint32_t>(ParseInteger("$" + text));
    };
    // One LazyPolynomial serves both CRC-8 passes, so a successful parse of the box happens at
    // most once for the two.
    LazyPolynomial crc8Poly([&parameters] { return parameters.poly8; });
    // The initial value is read again for the reversed CRC, as the panel reads its box twice.
    results.crc8 = FormatHex(
        Crc8OfData(data, static_cast<std::uint8_t>(parseInit(parameters.init8)), crc8Poly, false),
        2);
    results.crc8Rotated = FormatHex(
        Crc8OfData(data, static_cast<std::uint8_t>(parseInit(parameters.init8)), crc8Poly, true),
        2);
    LazyPolynomial crc16Poly([&parameters] { return parameters.poly16; });
    results.crc16 = FormatHex(
        static_cast<std::int32_t>(Crc16OfData(data, parseInit(parameters.init16), crc16Poly)), 4);

    // Inversion runs before the XOR is set, so the XOR is never inverted, and a throw during
    // inversion leaves the XOR empty.
    if (inverted)
        InvertChecksums(results);
    results.xorOfBytes = XorOfBytes(data);
}

void InvertChecksums(ChecksumResults& results) {
    for (std::string* result : {&results.sumOfBytes, &results.sumOfHalfBytesAscii, &results.crc8,
                                &results.crc8Rotated, &results.intelHex, &results.contactId})
        *result = InvertHexByte(*result);
    // The 16-bit complement, high pair first.
    const std::string& crc16 = results.crc16;
    // The high pair is inverted before the low, and crc16 is assigned only at the end, so a throw
    // on either half leaves crc16 unchanged.
    const std::string high = InvertHexByte(crc16.substr(0, 2));
    const std::string low = InvertHexByte(crc16.size() > 2 ? crc16.substr(2, 2) : std::string());
    results.crc16 = high + low;
}

} // namespace kelvo
