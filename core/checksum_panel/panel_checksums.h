#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kelvo {

// The checksum panel's results. They take a data text: hex digits, two per byte, of even
// non-zero length.
[[nodiscard]] std::string SumOfBytes(std::string_view data);
// Sums the digits' character codes, so "a" counts 97 and "A" 65.
[[nodiscard]] std::string SumOfHalfBytesAscii(std::string_view data);
// Contact ID check digit: a zero byte counts 10; "1" to "F".
[[nodiscard]] std::string Mod15ContactId(std::string_view data);
[[nodiscard]] std::string XorOfBytes(std::string_view data);
// Intel HEX record checksum from the two-digit byte-sum text: (256 - sum) mod 256.
[[nodiscard]] std::string IntelHexChecksum(std::string_view sumOfBytes);

// A CRC polynomial read from its box as "$" + text. The box is read at the first bit step that
// applies the polynomial and kept for the rest of that computation, so a malformed box fails
// exactly when the polynomial is first needed and not at all when no step needs it.
class LazyPolynomial {
  public:
    explicit LazyPolynomial(std::function<std::string()> readBoxText)
        : readBoxText_(std::move(readBoxText)) {}
    [[nodiscard]] std::uint32_t value();

  private:
    std::function<std::string()> readBoxText_;
    std::optional<std::uint32_t> value_;
};

// One byte, least significant bit first. The CRC-8 box holds the reflected polynomial shifted
// left by one (bit 0 unused, bit 7 always applied); the CRC-16 box holds the reflected
// polynomial itself.
[[nodiscard]] std::uint8_t Crc8FeedByte(std::uint8_t reg, std::uint8_t byte, LazyPolynomial& poly);
[[nodiscard]] std::uint32_t Crc16FeedByte(std::uint32_t reg, std::uint8_t byte,
                                          LazyPolynomial& poly);

// Whole data texts fed byte by byte from the initial value; the reversed CRC-8 feeds the bytes
// from last to first.
[[nodiscard]] std::uint8_t Crc8OfData(std::string_view data, std::uint8_t init,
                                      LazyPolynomial& poly, bool reversed);
[[nodiscard]] std::uint32_t Crc16OfData(std::string_view data, std::uint32_t init,
                                        LazyPolynomial& poly);

// The texts of the checksum panel's four parameter boxes, each read as "$" + text when needed;
// the defaults are the boxes' texts at start.
struct ChecksumParameters {
    std::string init8 = "00";
    std::string poly8 = "18";
    std::string init16 = "3EBB";
    std::string poly16 = "A001";
};

// The eight result boxes of the checksum panel; an empty text is an empty box.
struct ChecksumResults {
    std::string sumOfBytes;
    std::string sumOfHalfBytesAscii;
    std::string xorOfBytes;
    std::string crc8;
    std::string crc8Rotated;
    std::string intelHex;
    std::string crc16;
    std::string contactId;
};

// The panel's results for a cleaned data text, computed in the panel's order: the sums, Contact
// ID, Intel HEX, CRC-8, the reversed CRC-8 and CRC-16, then the inversion when `inverted`, then
// the XOR (never inverted). An odd or zero digit count leaves every result empty. A malformed
// parameter throws ConversionError; `results` then holds the results computed before it,
// uninverted.
void ComputeChecksums(std::string_view data, const ChecksumParameters& parameters, bool inverted,
                      ChecksumResults& results);
// "not": every result but the XOR as the bitwise NOT of its bytes, the one-digit Contact ID
// becoming two digits, in the order sum of bytes, digit sum, CRC-8, reversed CRC-8, Intel HEX,
// Contact ID, CRC-16. Throws ConversionError at a result that is not hex (an empty one), the
// results before it already inverted.
void InvertChecksums(ChecksumResults& results);

} // namespace kelvo
