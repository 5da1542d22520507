#include "core/checksum/families.h"

#include <array>

#include "core/crc/crc_model.h"

namespace kelvo {
namespace {

constexpr ArithmeticChecksum Sum(int width, DataFeed words, Complement complement) {
    return {ChecksumFamily::Sum, width, words, complement};
}

// Sums of bytes of 8, 16 and 32 bits and sums of 16-bit words of 16 and 32 bits, each plain and
// in ones' and two's complement; the 8-bit two's complement byte sum is the Intel HEX checksum.
constexpr std::array kArithmeticChecksums = {
    Sum(8, DataFeed::Bytes, Complement::None),
    ArithmeticChecksum{ChecksumFamily::IntelHex, 8, DataFeed::Bytes, Complement::Twos},
    Sum(8, DataFeed::Bytes, Complement::Ones),
    Sum(16, DataFeed::Bytes, Complement::None),
    Sum(16, DataFeed::Bytes, Complement::Twos),
    Sum(16, DataFeed::Bytes, Complement::Ones),
    Sum(16, DataFeed::Be16, Complement::None),
    Sum(16, DataFeed::Be16, Complement::Twos),
    Sum(16, DataFeed::Be16, Complement::Ones),
    Sum(16, DataFeed::Le16, Complement::None),
    Sum(16, DataFeed::Le16, Complement::Twos),
    Sum(16, DataFeed::Le16, Complement::Ones),
    Sum(32, DataFeed::Bytes, Complement::None),
    Sum(32, DataFeed::Bytes, Complement::Twos),
    Sum(32, DataFeed::Bytes, Complement::Ones),
    Sum(32, DataFeed::Be16, Complement::None),
    Sum(32, DataFeed::Be16, Complement::Twos),
    Sum(32, DataFeed::Be16, Complement::Ones),
    Sum(32, DataFeed::Le16, Complement::None),
    Sum(32, DataFeed::Le16, Complement::Twos),
    Sum(32, DataFeed::Le16, Complement::Ones),
    ArithmeticChecksum{ChecksumFamily::Xor, 8, DataFeed::Bytes, Complement::None},
    ArithmeticChecksum{ChecksumFamily::Fletcher16, 16, DataFeed::Bytes, Complement::None},
    ArithmeticChecksum{ChecksumFamily::Fletcher32, 32, DataFeed::Be16, Complement::None},
    ArithmeticChecksum{ChecksumFamily::Fletcher32, 32, DataFeed::Le16, Complement::None},
    ArithmeticChecksum{ChecksumFamily::Adler32, 32, DataFeed::Bytes, Complement::None},
    // The checksum panel's Contact ID digit.
    ArithmeticChecksum{ChecksumFamily::ContactId, 4, DataFeed::Bytes, Complement::None},
};

constexpr int kByteWidths[] = {8, 16, 32};
constexpr int kWidth8[] = {8};
constexpr int kWidth16[] = {16};
constexpr int kWidth32[] = {32};

constexpr std::array<FamilyNames, 8> kFamilies = {{
    {ChecksumFamily::Crc, "CRC", "crc", "crc", {}},
    {ChecksumFamily::Sum, "SUM", "sum", "sum", kByteWidths},
    {ChecksumFamily::Xor, "XOR-8", "xor", "xor", kWidth8},
    {ChecksumFamily::Fletcher16, "FLETCHER-16", "fletcher16", "fletcher", kWidth16},
    {ChecksumFamily::Fletcher32, "FLETCHER-32", "fletcher32", "fletcher", kWidth32},
    {ChecksumFamily::Adler32, "ADLER-32", "adler32", "adler", kWidth32},
    {ChecksumFamily::IntelHex, "INTEL-HEX", "intel_hex", "", {}},
    {ChecksumFamily::ContactId, "CONTACT-ID", "contact_id", "", {}},
}};

std::string_view WordsSuffix(DataFeed words) {
    return words == DataFeed::Be16 ? "/BE-WORDS" : words == DataFeed::Le16 ? "/LE-WORDS" : "";
}

std::string_view ComplementSuffix(Complement complement) {
    constexpr std::string_view kSuffixes[] = {"", "/ONES", "/TWOS"};
    return kSuffixes[static_cast<std::size_t>(complement)];
}

// The table is indexed by the family.
static_assert([] {
    for (std::size_t i = 0; i < kFamilies.size(); ++i)
        if (static_cast<std::size_t>(kFamilies[i].family) != i)
            return false;
    return true;
}());

} // namespace

std::span<const ArithmeticChecksum> ArithmeticChecksums() {
    return kArithmeticChecksums;
}

std::span<const FamilyNames> ChecksumFamilies() {
    return kFamilies;
}

const FamilyNames& NamesOf(ChecksumFamily family) {
    return kFamilies[static_cast<std::size_t>(family)];
}

std::string ChecksumName(const ArithmeticChecksum& checksum) {
    std::string name(NamesOf(checksum.family).name);
    if (checksum.family == ChecksumFamily::Sum)
        name.append("-" + std::to_string(checksum.width))
            .append(WordsSuffix(checksum.words))
            .append(ComplementSuffix(checksum.complement));
    else if (checksum.family == ChecksumFamily::Fletcher32)
        name.append(WordsSuffix(checksum.words));
    return name;
}

std::uint64_t ComputeChecksum(const ArithmeticChecksum& checksum,
                              std::span<const std::uint8_t> message) {
    switch (checksum.family) {
    case ChecksumFamily::Sum: {
        const std::uint64_t sum = SumOf(message, checksum.words);
        const std::uint64_t stored = checksum.complement == Complement::Ones   ? ~sum
                                     : checksum.complement == Complement::Twos ? 0 - sum
                                                                               : sum;
        return stored & static_cast<std::uint64_t>(CrcMask(checksum.width));
    }
    case ChecksumFamily::Xor:
        return XorOf(message);
    case ChecksumFamily::Fletcher16:
        return Fletcher16(message);
    case ChecksumFamily::Fletcher32:
        return Fletcher32(message, checksum.words);
    case ChecksumFamily::Adler32:
        return Adler32(message);
    case ChecksumFamily::IntelHex:
        return IntelHexChecksumOf(message);
    case ChecksumFamily::ContactId:
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(ContactIdDigit(message)));
    case ChecksumFamily::Crc:
        break;
    }
    return 0;
}

} // namespace kelvo
