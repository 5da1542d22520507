#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/checksum/byte_checksums.h"

namespace kelvo {

// The kinds of checksum the program computes over a message and identification tries.
enum class ChecksumFamily {
    Crc,
    Sum,
    Xor,
    Fletcher16,
    Fletcher32,
    Adler32,
    IntelHex,
    ContactId,
    // The ones'-complement sum, with end-around carry (RFC 1071's Internet checksum, LIN's).
    OnesSum,
    Fletcher8,
};

// How a sum's result is stored: as it is, inverted (Ones), or negated (Twos).
enum class Complement { None, Ones, Twos };

// A checksum other than a CRC: its family and, for sums and Fletcher-32, how it reads the
// message and stores the result. Only the combinations ArithmeticChecksums lists are meaningful.
struct ArithmeticChecksum {
    ChecksumFamily family = ChecksumFamily::Sum;
    int width = 8;
    DataFeed words = DataFeed::Bytes;
    Complement complement = Complement::None;
    friend bool operator==(const ArithmeticChecksum&, const ArithmeticChecksum&) = default;
};

// How a family is named: `name` in checksum names ("FLETCHER-16"; a sum's adds its width),
// `key` in kelvo's answers ("fletcher16"), `checkKey` and `checkWidths` in an image check
// ("fletcher=16"), empty where the family has no image check.
struct FamilyNames {
    ChecksumFamily family;
    std::string_view name;
    std::string_view key;
    std::string_view checkKey;
    std::span<const int> checkWidths;
};
// Every family, in the order of ChecksumFamily.
[[nodiscard]] std::span<const FamilyNames> ChecksumFamilies();
[[nodiscard]] const FamilyNames& NamesOf(ChecksumFamily family);

// Every checksum other than a CRC that identification tries.
[[nodiscard]] std::span<const ArithmeticChecksum> ArithmeticChecksums();

// Its name: "SUM-16/BE-WORDS/TWOS", "XOR-8", "FLETCHER-32/LE-WORDS", "INTEL-HEX",
// "ONES-SUM-16/BE-WORDS/INVERTED" (the Internet checksum), ...
[[nodiscard]] std::string ChecksumName(const ArithmeticChecksum& checksum);

// The value over a message, as the checksum field holds it.
[[nodiscard]] std::uint64_t ComputeChecksum(const ArithmeticChecksum& checksum,
                                            std::span<const std::uint8_t> message);

} // namespace kelvo
