#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kelvo {

// Checksums of a message's bytes. Sums and Fletcher-32 may read the message as 16-bit words, an
// odd last byte padded with zero.
enum class WordOrder { Bytes, BigEndian, LittleEndian };
// The whole sum, not reduced to any width.
[[nodiscard]] std::uint64_t SumOf(std::span<const std::uint8_t> message, WordOrder words);
[[nodiscard]] std::uint8_t XorOf(std::span<const std::uint8_t> message);
// The Intel HEX record checksum: the two's complement of the byte sum's low byte.
[[nodiscard]] std::uint8_t IntelHexChecksumOf(std::span<const std::uint8_t> message);
[[nodiscard]] std::uint16_t Fletcher16(std::span<const std::uint8_t> message);
[[nodiscard]] std::uint32_t Fletcher32(std::span<const std::uint8_t> message, WordOrder words);
[[nodiscard]] std::uint32_t Adler32(std::span<const std::uint8_t> message);
// The Contact ID check digit, "1" to "F" as 1 to 15 for sums that fit 31 bits; a zero byte
// counts 10. Longer messages wrap as the panel's 32-bit sum does.
[[nodiscard]] std::int32_t ContactIdDigit(std::span<const std::uint8_t> message);

// The checksums below take a data text: hex digits, two per byte, of even non-zero length.
[[nodiscard]] std::uint8_t ByteAt(std::string_view data, std::size_t index);
// Every whole byte of a data text, as characters.
[[nodiscard]] std::string BytesOfDigits(std::string_view data);
[[nodiscard]] std::string SumOfBytes(std::string_view data);
// Sums the digits' character codes, so "a" counts 97 and "A" 65.
[[nodiscard]] std::string SumOfHalfBytesAscii(std::string_view data);
// Contact ID check digit: a zero byte counts 10; "1" to "F".
[[nodiscard]] std::string Mod15ContactId(std::string_view data);
[[nodiscard]] std::string XorOfBytes(std::string_view data);
// Intel HEX record checksum from the two-digit byte-sum text: (256 - sum) mod 256.
[[nodiscard]] std::string IntelHexChecksum(std::string_view sumOfBytes);
// Bitwise NOT of the low 8 bits of a hex text, as two digits; throws ConversionError for a text
// that is not hex.
[[nodiscard]] std::string InvertHexByte(std::string_view hexText);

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
// The panel's results of data that arrive in pieces, in constant memory for data of any length:
// Finish gives exactly what ComputeChecksums gives for the data text of all pieces together,
// errors included. The pieces are hex digits of a data text (a pair may straddle two pieces) or
// bytes, which count as their upper-case digits. The reversed CRC-8 is computed in the same
// forward pass, so data that cannot be read twice (a pipe) need not be kept.
class ChecksumAccumulator {
  public:
    explicit ChecksumAccumulator(ChecksumParameters parameters);

    void AddDigits(std::string_view digits);
    void AddBytes(std::span<const std::uint8_t> bytes);

    [[nodiscard]] std::uint64_t DigitCount() const { return digits_; }
    // As ComputeChecksums: a malformed parameter throws ConversionError at the step that reads
    // it, `results` holding what came before.
    void Finish(bool inverted, ChecksumResults& results) const;

  private:
    // A CRC register and whether the data so far have needed the polynomial, which matters only
    // when the polynomial box is malformed.
    struct Register {
        std::uint32_t value = 0;
        bool needsPolynomial = false;
    };

    void AddByte(std::uint8_t byte);
    void AddBytesWithPolynomials(std::span<const std::uint8_t> bytes);

    ChecksumParameters parameters_;
    std::optional<std::uint32_t> init8_;
    std::optional<std::uint32_t> poly8_;
    std::optional<std::uint32_t> init16_;
    std::optional<std::uint32_t> poly16_;
    // Table k takes a register through k + 1 bytes at once (see AddBytesWithPolynomials).
    static constexpr std::size_t kBytesAtOnce = 4;
    template <typename Value> using Tables = std::array<std::array<Value, 256>, kBytesAtOnce>;
    Tables<std::uint8_t> crc8Tables_{};
    Tables<std::uint8_t> crc8InverseTables_{};
    Tables<std::uint32_t> crc16Tables_{};

    std::uint64_t digits_ = 0;
    std::optional<char> pendingDigit_;
    std::uint64_t bytes_ = 0;
    std::uint32_t byteSum_ = 0;
    std::uint32_t digitCodeSum_ = 0;
    std::uint32_t contactIdSum_ = 0;
    std::uint8_t xor_ = 0;
    Register crc8_;
    Register crc16_;
    // The reversed CRC-8 as the bytes' Horner sum under the inverse of the CRC step (see Finish).
    std::uint8_t crc8ReversedInverse_ = 0;
};

// "not": every result but the XOR as the bitwise NOT of its bytes, the one-digit Contact ID
// becoming two digits, in the order sum of bytes, digit sum, CRC-8, reversed CRC-8, Intel HEX,
// Contact ID, CRC-16. Throws ConversionError at a result that is not hex (an empty one), the
// results before it already inverted.
void InvertChecksums(ChecksumResults& results);

} // namespace kelvo
