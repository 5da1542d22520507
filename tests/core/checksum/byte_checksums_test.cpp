#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/checksum/bit_crc.h"
#include "core/checksum/byte_checksums.h"
#include "core/crc/crc_arith.h"

namespace kelvo {
namespace {

struct ContactIdRow {
    std::uint8_t byte;
    std::size_t count;
};

// The digit of a message is 15 less its whole sum modulo 15, also where the sum no longer fits
// 31 bits (a signed 32-bit sum turns negative) or 32 bits (an unsigned one wraps).
TEST(ContactIdDigit, IsThatOfTheWholeSum) {
    constexpr ContactIdRow kRows[] = {
        {0x31, 9}, {0x00, 3}, {0x0F, 1}, {0xFE, 10'000'000}, {0xFE, 20'000'000}};
    for (const ContactIdRow& row : kRows) {
        SCOPED_TRACE(std::to_string(row.count) + " bytes " + std::to_string(row.byte));
        const std::vector<std::uint8_t> message(row.count, row.byte);
        const std::uint64_t sum = std::uint64_t{ContactIdValue(row.byte)} * row.count;
        EXPECT_EQ(ContactIdDigit(message), static_cast<std::int32_t>(15 - sum % 15));
    }
}

// Known answers: RFC 1071's numerical example (section 3: the words 0001 F203 F4F5 F6F7 sum to
// 2DDF0, DDF2 with the carry added back; the byte-swapped sum of little-endian words, F2DD), an
// IPv4 header (its checksum B1E6 is the inverse), a LIN frame's protected identifier and data
// (worked by hand: 4A+55 = 9F, +93 = 133 -> 33, +E5 = 118 -> 19, inverted E6), and 32-bit words.
struct OnesSumRow {
    const char* name;
    std::vector<std::uint8_t> message;
    int width;
    DataFeed words;
    std::uint32_t sum;
};

TEST(OnesComplementSum, AddsTheCarriesBackIn) {
    const OnesSumRow kRows[] = {
        {"RFC 1071", {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7}, 16, DataFeed::Be16, 0xDDF2},
        {"RFC 1071, little-endian words",
         {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7},
         16,
         DataFeed::Le16,
         0xF2DD},
        {"IPv4 header",
         {0x45, 0x00, 0x00, 0x3C, 0x1C, 0x46, 0x40, 0x00, 0x40, 0x06,
          0x00, 0x00, 0xAC, 0x10, 0x0A, 0x63, 0xAC, 0x10, 0x0A, 0x0C},
         16,
         DataFeed::Be16,
         0xFFFF - 0xB1E6},
        {"odd length, padded", {0x01, 0x02, 0x03}, 16, DataFeed::Be16, 0x0402},
        {"LIN", {0x4A, 0x55, 0x93, 0xE5}, 8, DataFeed::Bytes, 0xFF - 0xE6},
        {"32-bit words", {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x02}, 32, DataFeed::Be32, 2},
        {"32-bit little-endian words",
         {0xFE, 0xFF, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00},
         32,
         DataFeed::Le32,
         2},
        {"all ones stays all ones", {0xFF, 0xFF, 0xFF}, 8, DataFeed::Bytes, 0xFF},
    };
    for (const OnesSumRow& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(OnesComplementSum(row.message, row.width, row.words), row.sum);
    }
}

// u-blox UBX messages' checksums over class, id, length and payload: UBX-CFG-RATE polled
// (B5 62 06 08 00 00 0E 30) and set to 1 Hz (... E8 03 01 00 01 00 01 39).
TEST(Fletcher8, GivesUbxChecksums) {
    EXPECT_EQ(Fletcher8(std::vector<std::uint8_t>{0x06, 0x08, 0x00, 0x00}), 0x0E30);
    EXPECT_EQ(Fletcher8(std::vector<std::uint8_t>{0x06, 0x08, 0x06, 0x00, 0xE8, 0x03, 0x01, 0x00,
                                                  0x01, 0x00}),
              0x0139);
}

// The bits of bytes, each byte's most or least significant bit first.
std::vector<std::uint8_t> BitsOf(std::string_view bytes, bool mostFirst) {
    std::vector<std::uint8_t> bits;
    for (const char c : bytes)
        for (int i = 0; i < 8; ++i)
            bits.push_back(static_cast<std::uint8_t>(
                (static_cast<unsigned char>(c) >> (mostFirst ? 7 - i : i)) & 1));
    return bits;
}

CrcModel Catalogued(int width, std::uint64_t poly, std::uint64_t init, bool reflected,
                    std::uint64_t xorout) {
    return MakeCrcModel(width, poly, init, reflected, reflected, xorout);
}

// Known answers: the published check values (the CRC of "123456789") of CRC-15/CAN (059E) and
// CRC-5/USB (19, its register reflected: 13), the bytes sent as a serial line sends them (CAN
// most significant bit first, USB least); and a USB SETUP token to address 0, endpoint 0, sent
// as 2D 00 10: its 11 zero bits, then the CRC field 01000 as the bytes carry it.
TEST(CrcOfBits, IsTheSerialRegister) {
    const CrcModel can = Catalogued(15, 0x4599, 0, false, 0);
    const CrcModel usb = Catalogued(5, 0x05, 0x1F, true, 0x1F);
    EXPECT_EQ(CrcOfBits(can, BitsOf("123456789", true)), CrcValue{0x059E});
    EXPECT_EQ(CrcOfBits(usb, BitsOf("123456789", false)), ReflectBits(CrcValue{0x19}, 5));
    EXPECT_EQ(CrcOfBits(usb, std::vector<std::uint8_t>(11, 0)), CrcValue{0b01000});
}

} // namespace
} // namespace kelvo
