/*
 * Holds the list of non-CRC checksums that identification tries and the table of family names, and
 * turns an ArithmeticChecksum into its name and its value. ChecksumName builds a name from the
 * family's table entry plus width, word and complement suffixes. ComputeChecksum dispatches on the
 * family to the byte checksum functions and masks sums to their width after complementing. The
 * family table and both suffix arrays are indexed by enum value, so their orders must match the
 * enums; a static_assert checks this only for the family table.
 */
#include "core/checksum/families.h"

#include <array>

#include "core/crc/crc_model.h"

namespace kelvo {
namespace {

// Builds a list entry for a plain sum; the width is the mask applied after complementing, not the
// size of the words the sum reads.
constexpr ArithmeticChecksum Sum(int width, DataFeed words, Complement complement) {
    return {ChecksumFamily::Sum, width, words, complement};
}

constexpr ArithmeticChecksum OnesSum(int width, DataFeed words, Complement complement) {
    return {ChecksumFamily::OnesSum, width, words, complement};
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
    // Ones'-complement sums, plain and inverted. A 16-bit one of little-endian words is the byte
    // swap of the big-endian one (a rotation by 8 bits, which end-around carry keeps), so it is
    // that one stored in the other byte order: only big-endian words are tried.
    OnesSum(8, DataFeed::Bytes, Complement::None),
    OnesSum(8, DataFeed::Bytes, Complement::Ones),
    OnesSum(16, DataFeed::Be16, Complement::None),
    OnesSum(16, DataFeed::Be16, Complement::Ones),
    OnesSum(32, DataFeed::Be32, Complement::None),
    OnesSum(32, DataFeed::Be32, Complement::Ones),
    OnesSum(32, DataFeed::Le32, Complement::None),
    OnesSum(32, DataFeed::Le32, Complement::Ones),
    ArithmeticChecksum{ChecksumFamily::Fletcher8, 16, DataFeed::Bytes, Complement::None},
};

// The widths an image check offers for a family; a family given an empty span has none. Fletcher-8
// gets 16 because its two bytes form one 16-bit value.
constexpr int kByteWidths[] = {8, 16, 32};
constexpr int kWidth8[] = {8};
constexpr int kWidth16[] = {16};
constexpr int kWidth32[] = {32};

// The entries follow the order of ChecksumFamily, as the static_assert below demands. Crc has
// names but no widths, and IntelHex and ContactId have an empty check key.
constexpr std::array<FamilyNames, 10> kFamilies = {{
    {ChecksumFamily::Crc, "CRC", "crc", "crc", {}},
    {ChecksumFamily::Sum, "SUM", "sum", "sum", kByteWidths},
    {ChecksumFamily::Xor, "XOR-8", "xor", "xor", kWidth8},
    {ChecksumFamily::Fletcher16, "FLETCHER-16", "fletcher16", "fletcher", kWidth16},
    {ChecksumFamily::Fletcher32, "FLETCHER-32", "fletcher32", "fletcher", kWidth32},
    {ChecksumFamily::Adler32, "ADLER-32", "adler32", "adler", kWidth32},
    {ChecksumFamily::IntelHex, "INTEL-HEX", "intel_hex", "", {}},
    {ChecksumFamily::ContactId, "CONTACT-ID", "contact_id", "", {}},
    {ChecksumFamily::OnesSum, "ONES-SUM", "ones_sum", "ones_sum", kByteWidths},
    {ChecksumFamily::Fletcher8, "FLETCHER-8", "fletcher8", "fletcher8", kWidth16},
}};

std::string_view WordsSuffix(DataFeed words) {
    // Indexed by DataFeed value; Bytes has an empty suffix, so a byte sum's name carries only its
    // width and complement.
    constexpr std::string_view kSuffixes[] = {"", "/LE-WORDS", "/BE-WORDS", "/LE32-WORDS",
                                              "/BE32-WORDS"};
    return kSuffixes[static_cast<std::size_t>(words)];
}

// A ones'-complement sum's ones' complement is its inversion, said so rather than "ONES" twice.
std::string_view ComplementSuffix(ChecksumFamily family, Complement complement) {
    if (family == ChecksumFamily::OnesSum && complement == Complement::Ones)
        return "/INVERTED";
    // Indexed by Complement value in the order None, Ones, Twos, so Twos appends "/TWOS".
    constexpr std::string_view kSuffixes[] = {"", "/ONES", "/TWOS"};
    return kSuffixes[static_cast<std::size_t>(complement)];
}

std::uint64_t Complemented(std::uint64_t sum, Complement complement) {
    // Ones inverts and Twos negates across all 64 bits; the caller's mask then cuts the result to
    // the width, so a 16-bit sum 0x0123 gives 0xFEDC inverted and 0xFEDD negated.
    return complement == Complement::Ones ? ~sum : complement == Complement::Twos ? 0 - sum : sum;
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
    // Only sums and ones'-complement sums take the width and both suffixes, so Sum(16, Be16, Twos)
    // gives "SUM-16/BE-WORDS/TWOS"; Fletcher-32 takes only the word suffix, and every other family
    // keeps its table name as it stands.
    if (checksum.family == ChecksumFamily::Sum || checksum.family == ChecksumFamily::OnesSum)
        name.append("-" + std::to_string(checksum.width))
            .append(WordsSuffix(checksum.words))
            .append(ComplementSuffix(checksum.family, checksum.complement));
    else if (checksum.family == ChecksumFamily::Fletcher32)
        name.append(WordsSuffix(checksum.words));
    return name;
}

std::uint64_t ComputeChecksum(const ArithmeticChecksum& checksum,
                              std::span<const std::uint8_t> message) {
    switch (checksum.family) {
    case ChecksumFamily::Sum:
        // SumOf returns the whole sum, so it is reduced to the width only here, after
        // complementing, because inverting or negating sets the bits above the width.
        return Complemented(SumOf(message, checksum.words), checksum.complement) &
               static_cast<std::uint64_t>(CrcMask(checksum.width));
    case ChecksumFamily::OnesSum:
        // The folded sum already fits the width, but complementing it in 64 bits sets every higher
        // bit, which the mask clears again.
        return Complemented(OnesComplementSum(message, checksum.width, checksum.words),
                            checksum.complement) &
               static_cast<std::uint64_t>(CrcMask(checksum.width));
    case ChecksumFamily::Fletcher8:
        return Fletcher8(message);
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
        // The digit is always 1 to 15 here, since it is 15 less a remainder modulo 15, so both
        // casts keep its value.
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(ContactIdDigit(message)));
    case ChecksumFamily::Crc:
        break;
    }
    // CRCs are not computed here: a Crc entry, and any value outside the enum, yields 0.
    return 0;
}

} // namespace kelvo
