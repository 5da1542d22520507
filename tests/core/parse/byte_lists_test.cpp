/*
 * Checks ReadByteList three ways: texts it accepts, texts it refuses along with the offending
 * part, and random lists it must read back. A ByteList carries the bytes as a std::string, the
 * part named in a refusal, and the problem text. On refusal, bytes is empty.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "core/parse/byte_lists.h"
#include "test_seed.h"

namespace kelvo {
namespace {

struct ListCase {
    const char* text;
    const char* bytes;
};

// Expected bytes are written as characters: "313233" gives "123" because 0x31 is '1'. Digit runs
// split into pairs, so "4142" is two bytes. After 0x, one digit is enough ("0x3"). The empty text
// gives no bytes and no problem.
const ListCase kLists[] = {
    {"", ""},
    {"313233", "123"},
    {"31 32,33:34-35\t36\r\n", "123456"},
    {"0x31,0x3,0xA", "1\x03\x0A"},
    {"0X41 4142", "AAB"},
    {" 31 , 32 ", "12"},
};

TEST(ReadsByteLists, WholeBytesBetweenSeparators) {
    for (const ListCase& list : kLists) {
        const ByteList read = ReadByteList(list.text);
        EXPECT_EQ(read.problem, "") << list.text;
        EXPECT_EQ(read.bytes, list.bytes) << list.text;
    }
}

struct RefusedCase {
    const char* text;
    const char* part;
    const char* problem;
};

// "0x0103" fails because 0x takes at most two digits: 0x01 is read, and the '0' that follows is
// left over.
const RefusedCase kRefused[] = {
    // A separator inside a byte: the first part that is not whole bytes is named.
    {"1,2,3,4", "1", "'1' is not a whole byte: write two hex digits, or 0x and one or two"},
    {"A-B", "A", "'A' is not a whole byte: write two hex digits, or 0x and one or two"},
    {"0x1 2", "2", "'2' is not a whole byte: write two hex digits, or 0x and one or two"},
    {"12 345", "345", "'345' has an odd number of hex digits"},
    {"0x0103", "0x0103", "'0x' gives one byte, 0x01 is followed by '0'"},
    {"31 0x", "0x", "'0x' without a hex digit"},
    {"zz", "zz", "'z' is not a hex digit"},
    {"31 3\x80", "3\x80", "'\\x80' is not a hex digit"},
    // A ',', ':' or '-' is no blank: one stands between two bytes, nowhere else ("-31" is no
    // byte 31).
    {"-31", "-",
     "'-' before the first byte: one ',', ':' or '-' may stand between two bytes, "
     "nowhere else"},
    {"31,", ",",
     "',' after the last byte: one ',', ':' or '-' may stand between two bytes, "
     "nowhere else"},
    {"31, :32", ", :",
     "', :' between two bytes: one ',', ':' or '-' may stand between two "
     "bytes, nowhere else"},
};

TEST(ReadsByteLists, RefusesPartsThatAreNotWholeBytes) {
    for (const RefusedCase& refused : kRefused) {
        const ByteList read = ReadByteList(refused.text);
        EXPECT_EQ(read.bytes, "") << refused.text;
        EXPECT_EQ(read.part, refused.part) << refused.text;
        EXPECT_EQ(read.problem, refused.problem) << refused.text;
    }
}

// Any bytes, written with random separators and prefixes, read back to themselves, and their
// canonical list reads back to them too.
TEST(ReadsByteLists, RandomListsReadBack) {
    const std::uint64_t seed = TestSeed();
    // The seed is printed with every failure, so the same lists can be generated again.
    std::mt19937_64 random(seed);
    const char* const separators[] = {" ", ",", ":", "-", "\t", ", ", ""};
    for (int round = 0; round < 500; ++round) {
        std::string bytes;
        std::string text;
        bool lastPrefixed = false;
        // count runs from 0 to 11, so empty lists are tried too.
        const int count = static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) {
            const auto byte = static_cast<std::uint8_t>(random());
            bytes += static_cast<char>(byte);
            const bool prefixed = random() % 3 == 0;
            // Plain bytes are always two upper-case digits. Prefixed bytes below 16 get one digit
            // ("0x3"), and the rest get two lower-case digits. Eight chars hold "0x" plus two
            // digits and the terminator.
            const char* format = !prefixed ? "%02X" : byte < 16 ? "0x%X" : "0x%02x";
            char digits[8];
            std::snprintf(digits, sizeof digits, format, byte);
            // A prefixed byte and its neighbours need a separator between them.
            const char* separator = separators[random() % std::size(separators)];
            // Two plain two-digit bytes may touch, since pairs split evenly. A prefixed byte
            // cannot: "0x12" then "34" would read as "0x1234", which is refused as in "0x0103".
            if (*separator == '\0' && (prefixed || lastPrefixed))
                separator = " ";
            // No separator goes before the first byte, because a leading ',', ':' or '-' is
            // refused.
            text += (i == 0 ? "" : separator) + std::string(digits);
            lastPrefixed = prefixed;
        }
        const ByteList read = ReadByteList(text);
        ASSERT_EQ(read.problem, "") << "seed " << seed << ": " << text;
        ASSERT_EQ(read.bytes, bytes) << "seed " << seed << ": " << text;
        // Whatever FormatByteList writes must read back to the same bytes.
        EXPECT_EQ(ReadByteList(FormatByteList(bytes)).bytes, bytes) << "seed " << seed;
    }
}

} // namespace
} // namespace kelvo
