#include "core/checksum_panel/checksum_accumulator.h"

#include <string>
#include <utility>

#include "core/checksum/byte_checksums.h"
#include "core/digit_filters.h"
#include "core/errors.h"
#include "core/hex_text.h"
#include "core/number_text.h"

namespace kelvo {
namespace {

// A parameter box's value, or none when its text is malformed.
std::optional<std::uint32_t> BoxValue(const std::string& text) {
    try {
        return static_cast<std::uint32_t>(ParseInteger("$" + text));
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

// Reads a box again where the panel reads it, so that a malformed one throws its own message at
// its own step.
void ReadBoxAgain(const std::string& text) {
    static_cast<void>(ParseInteger("$" + text));
}

// The character codes of a byte's two upper-case hex digits, added.
constexpr std::array<std::uint16_t, 256> kDigitCodeSums = [] {
    std::array<std::uint16_t, 256> sums{};
    for (std::size_t byte = 0; byte < sums.size(); ++byte) {
        const std::array<char, 2> pair = HexPair(static_cast<std::uint8_t>(byte));
        sums[byte] = static_cast<std::uint16_t>(pair[0] + pair[1]);
    }
    return sums;
}();

// A linear map of 8-bit vectors over GF(2), as the images of the eight unit vectors.
struct LinearMap8 {
    std::array<std::uint8_t, 8> images{};

    [[nodiscard]] std::uint8_t operator()(std::uint8_t vector) const {
        std::uint8_t image = 0;
        for (std::size_t bit = 0; bit < images.size(); ++bit)
            if ((vector >> bit) & 1)
                image ^= images[bit];
        return image;
    }
    // This map after `first`.
    [[nodiscard]] LinearMap8 After(const LinearMap8& first) const {
        LinearMap8 composed;
        for (std::size_t bit = 0; bit < images.size(); ++bit)
            composed.images[bit] = (*this)(first.images[bit]);
        return composed;
    }
};

[[nodiscard]] LinearMap8 Power(LinearMap8 map, std::uint64_t exponent) {
    LinearMap8 power;
    for (std::size_t bit = 0; bit < power.images.size(); ++bit)
        power.images[bit] = static_cast<std::uint8_t>(1u << bit);
    for (; exponent != 0; exponent >>= 1, map = map.After(map))
        if (exponent & 1)
            power = map.After(power);
    return power;
}

// One byte through a CRC register whose polynomial box is malformed: the byte passes without
// the polynomial exactly when it equals the register's low byte (every bit step then finds
// register and data bit equal), and shifts that byte out.
void FeedWithoutPolynomial(std::uint32_t& reg, bool& needsPolynomial, std::uint8_t byte) {
    if (needsPolynomial)
        return;
    if (((reg ^ byte) & 0xFF) != 0)
        needsPolynomial = true;
    else
        reg >>= 8;
}

} // namespace

ChecksumAccumulator::ChecksumAccumulator(ChecksumParameters parameters)
    : parameters_(std::move(parameters)), init8_(BoxValue(parameters_.init8)),
      poly8_(BoxValue(parameters_.poly8)), init16_(BoxValue(parameters_.init16)),
      poly16_(BoxValue(parameters_.poly16)) {
    // The bit steps of a byte depend only on register XOR byte, and linearly, so a table of the
    // 256 values of that XOR does a byte at a time what the panel does bit by bit.
    if (poly8_) {
        LazyPolynomial poly([this] { return parameters_.poly8; });
        auto& step = crc8Tables_[0];
        for (std::size_t x = 0; x < step.size(); ++x)
            step[x] = Crc8FeedByte(static_cast<std::uint8_t>(x), 0, poly);
        // The box's polynomial always has its top bit set, which makes each step invertible.
        for (std::size_t x = 0; x < step.size(); ++x)
            crc8InverseTables_[0][step[x]] = static_cast<std::uint8_t>(x);
        for (std::size_t k = 1; k < kBytesAtOnce; ++k) {
            for (std::size_t x = 0; x < step.size(); ++x) {
                crc8Tables_[k][x] = step[crc8Tables_[k - 1][x]];
                crc8InverseTables_[k][x] = crc8InverseTables_[0][crc8InverseTables_[k - 1][x]];
            }
        }
    }
    if (poly16_) {
        LazyPolynomial poly([this] { return parameters_.poly16; });
        auto& step = crc16Tables_[0];
        for (std::size_t x = 0; x < step.size(); ++x)
            step[x] = Crc16FeedByte(static_cast<std::uint32_t>(x), 0, poly);
        for (std::size_t k = 1; k < kBytesAtOnce; ++k) {
            for (std::size_t x = 0; x < step.size(); ++x) {
                const std::uint32_t before = crc16Tables_[k - 1][x];
                crc16Tables_[k][x] = (before >> 8) ^ step[before & 0xFF];
            }
        }
    }
    crc8_.value = init8_.value_or(0) & 0xFF;
    crc16_.value = init16_.value_or(0);
}

void ChecksumAccumulator::AddDigits(std::string_view digits) {
    for (const char digit : digits) {
        ++digits_;
        digitCodeSum_ += static_cast<unsigned char>(digit);
        if (!pendingDigit_) {
            pendingDigit_ = digit;
            continue;
        }
        AddByte(
            static_cast<std::uint8_t>(HexDigitValue(*pendingDigit_) * 16 + HexDigitValue(digit)));
        pendingDigit_.reset();
    }
}

void ChecksumAccumulator::AddBytes(std::span<const std::uint8_t> bytes) {
    if (pendingDigit_) {
        // The bytes' digits pair up across the pending one.
        for (const std::uint8_t byte : bytes) {
            const std::array<char, 2> pair = HexPair(byte);
            AddDigits({pair.data(), pair.size()});
        }
        return;
    }
    if (poly8_ && poly16_) {
        AddBytesWithPolynomials(bytes);
        return;
    }
    for (const std::uint8_t byte : bytes) {
        digits_ += 2;
        digitCodeSum_ += kDigitCodeSums[byte];
        AddByte(byte);
    }
}

void ChecksumAccumulator::AddBytesWithPolynomials(std::span<const std::uint8_t> bytes) {
    // The state lives in locals while the loop runs: a store through a byte may alias any member,
    // which would make the compiler reload them all after every byte.
    std::uint32_t byteSum = byteSum_;
    std::uint32_t digitCodeSum = digitCodeSum_;
    // Reduced modulo 15 once a call: 64 bits hold the sum of any span in memory.
    std::uint64_t contactIdSum = contactIdSumMod15_;
    std::uint8_t xorOfBytes = xor_;
    auto crc8 = static_cast<std::uint8_t>(crc8_.value);
    std::uint8_t crc8ReversedInverse = crc8ReversedInverse_;
    std::uint32_t crc16 = crc16_.value;
    // Four bytes at a time the CRCs take one table lookup per byte, none waiting for another:
    // with L the step of a byte, crc8 becomes L^4(crc8 ^ b0) ^ L^3(b1) ^ L^2(b2) ^ L(b3), and
    // likewise the inverse step's Horner sum and the CRC-16's four low bytes.
    const auto& l = crc8Tables_;
    const auto& r = crc8InverseTables_;
    const auto& f = crc16Tables_;
    std::size_t at = 0;
    for (; at + kBytesAtOnce <= bytes.size(); at += kBytesAtOnce) {
        const std::uint8_t b0 = bytes[at];
        const std::uint8_t b1 = bytes[at + 1];
        const std::uint8_t b2 = bytes[at + 2];
        const std::uint8_t b3 = bytes[at + 3];
        for (const std::uint8_t byte : {b0, b1, b2, b3}) {
            byteSum += byte;
            digitCodeSum += kDigitCodeSums[byte];
            contactIdSum += ContactIdValue(byte);
            xorOfBytes ^= byte;
        }
        crc8 = l[3][crc8 ^ b0] ^ l[2][b1] ^ l[1][b2] ^ l[0][b3];
        crc8ReversedInverse = r[3][crc8ReversedInverse] ^ r[2][b0] ^ r[1][b1] ^ r[0][b2] ^ b3;
        const std::uint32_t x = crc16 ^ (std::uint32_t{b0} | std::uint32_t{b1} << 8 |
                                         std::uint32_t{b2} << 16 | std::uint32_t{b3} << 24);
        crc16 = f[3][x & 0xFF] ^ f[2][(x >> 8) & 0xFF] ^ f[1][(x >> 16) & 0xFF] ^ f[0][x >> 24];
    }
    for (const std::uint8_t byte : bytes.subspan(at)) {
        byteSum += byte;
        digitCodeSum += kDigitCodeSums[byte];
        contactIdSum += ContactIdValue(byte);
        xorOfBytes ^= byte;
        crc8 = l[0][crc8 ^ byte];
        crc8ReversedInverse = r[0][crc8ReversedInverse] ^ byte;
        crc16 = (crc16 >> 8) ^ f[0][(crc16 ^ byte) & 0xFF];
    }
    byteSum_ = byteSum;
    digitCodeSum_ = digitCodeSum;
    contactIdSumMod15_ = static_cast<std::uint32_t>(contactIdSum % 15);
    xor_ = xorOfBytes;
    crc8_.value = crc8;
    crc8ReversedInverse_ = crc8ReversedInverse;
    crc16_.value = crc16;
    bytes_ += bytes.size();
    digits_ += 2 * bytes.size();
}

void ChecksumAccumulator::AddByte(std::uint8_t byte) {
    ++bytes_;
    byteSum_ += byte;
    contactIdSumMod15_ = (contactIdSumMod15_ + ContactIdValue(byte)) % 15;
    xor_ ^= byte;
    if (poly8_) {
        crc8_.value = crc8Tables_[0][(crc8_.value ^ byte) & 0xFF];
        crc8ReversedInverse_ = crc8InverseTables_[0][crc8ReversedInverse_] ^ byte;
    } else {
        FeedWithoutPolynomial(crc8_.value, crc8_.needsPolynomial, byte);
    }
    if (poly16_)
        crc16_.value = (crc16_.value >> 8) ^ crc16Tables_[0][(crc16_.value ^ byte) & 0xFF];
    else
        FeedWithoutPolynomial(crc16_.value, crc16_.needsPolynomial, byte);
}

void ChecksumAccumulator::Finish(bool inverted, ChecksumResults& results) const {
    results = {};
    if (digits_ == 0 || digits_ % 2 != 0)
        return;
    results.sumOfBytes = HexByteText(static_cast<std::uint8_t>(byteSum_));
    results.sumOfHalfBytesAscii = HexByteText(static_cast<std::uint8_t>(digitCodeSum_));
    results.contactId = FormatHex(ContactIdDigitOfSum(contactIdSumMod15_), 1);
    results.intelHex = IntelHexChecksum(results.sumOfBytes);

    ReadBoxAgain(parameters_.init8);
    const auto init8 = static_cast<std::uint8_t>(*init8_);
    if (crc8_.needsPolynomial)
        ReadBoxAgain(parameters_.poly8);
    results.crc8 = FormatHex(static_cast<std::int32_t>(crc8_.value), 2);

    ReadBoxAgain(parameters_.init8);
    std::uint8_t reversed = 0;
    if (poly8_) {
        // With L the CRC step of a byte (linear, register XOR byte), feeding b[n-1] .. b[0]
        // from init gives L^n(init) ^ sum of L^(i+1)(b[i]) = L^n(init ^ v), where v is the
        // forward Horner sum of b[i] under the inverse step: v = L^-1(v) ^ b[i].
        LinearMap8 step;
        for (std::size_t bit = 0; bit < step.images.size(); ++bit)
            step.images[bit] = crc8Tables_[0][std::size_t{1} << bit];
        reversed = Power(step, bytes_)(static_cast<std::uint8_t>(init8 ^ crc8ReversedInverse_));
    } else if (bytes_ > 1 && init8 != 0) {
        // Forwards the bytes passed without the polynomial, so they are the initial value and
        // zeros; backwards the initial value first meets a zero, which needs the polynomial.
        ReadBoxAgain(parameters_.poly8);
    }
    results.crc8Rotated = FormatHex(reversed, 2);

    ReadBoxAgain(parameters_.init16);
    if (crc16_.needsPolynomial)
        ReadBoxAgain(parameters_.poly16);
    results.crc16 = FormatHex(static_cast<std::int32_t>(crc16_.value), 4);

    if (inverted)
        InvertChecksums(results);
    results.xorOfBytes = FormatHex(xor_, 2);
}

} // namespace kelvo
