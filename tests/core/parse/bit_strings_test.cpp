/*
 * Checks ReadBitString against one table. A row with an empty problem must give exactly its bits.
 * Any other row must give no value and exactly its message. The character positions in messages
 * count from 1: in "0102" the '2' is character 4.
 */
#include <gtest/gtest.h>

#include "core/parse/bit_strings.h"

namespace kelvo {
namespace {

struct BitStringCase {
    const char* text;
    BitString bits;
    const char* problem;
};

const BitStringCase kBitStrings[] = {
    {"0", {0}, ""},
    {"10110", {1, 0, 1, 1, 0}, ""},
    // Blanks and '_' group the digits and are nothing else.
    {"01 0_1", {0, 1, 0, 1}, ""},
    {" 1\t", {1}, ""},
    {"", {}, "'' holds no binary digit"},
    {" _ ", {}, "' _ ' holds no binary digit"},
    {"0102", {}, "'0102' is not a bit string: '2' at character 4 is no binary digit"},
    {"0b101", {}, "'0b101' is not a bit string: 'b' at character 2 is no binary digit"},
    {"-1", {}, "'-1' is not a bit string: '-' at character 1 is no binary digit"},
    {"1,0", {}, "'1,0' is not a bit string: ',' at character 2 is no binary digit"},
};

TEST(ReadBitString, ReadsBinaryDigitsOnly) {
    for (const BitStringCase& c : kBitStrings) {
        SCOPED_TRACE(c.text);
        const Parsed<BitString> read = ReadBitString(c.text);
        EXPECT_EQ(read.problem, c.problem);
        // An empty problem string is how a row marks success. Success requires a value, and
        // failure requires none.
        if (std::string_view(c.problem).empty()) {
            ASSERT_TRUE(read.value);
            EXPECT_EQ(*read.value, c.bits);
        } else {
            EXPECT_FALSE(read.value);
        }
    }
}

} // namespace
} // namespace kelvo
