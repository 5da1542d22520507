/*
 * Checks the number readers. ReadNumber takes decimal or 0x hex into 64 bits. ReadNumberIn adds
 * inclusive bounds. ReadOffset adds a '-' sign. ReadRange reads START-END. Each returns a Parsed,
 * whose value is empty whenever problem holds a message.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/parse/numbers.h"
#include "core/parse/ranges.h"

namespace kelvo {
namespace {

struct NumberCase {
    const char* text;
    std::optional<std::uint64_t> value;
    const char* problem;
};

// Hex may use 0x or 0X, digits of either case, and zeros after the prefix. A decimal with a
// leading zero is refused, and the message offers both readings without that zero: "08000000"
// suggests 8000000 or 0x8000000. The largest 64-bit value is accepted in both spellings, and one
// more is refused.
const NumberCase kNumbers[] = {
    {"0", 0, ""},
    {"7", 7, ""},
    {"4096", 4096, ""},
    {"0x08000000", 0x08000000, ""},
    {"0XfF", 255, ""},
    {"0x0012", 0x12, ""},
    {"18446744073709551615", std::numeric_limits<std::uint64_t>::max(), ""},
    {"0xFFFFFFFFFFFFFFFF", std::numeric_limits<std::uint64_t>::max(), ""},
    // Octal to some readers, decimal to others: both readings are offered.
    {"012", std::nullopt, "'012' has a leading zero; write 12 or 0x12"},
    {"00", std::nullopt, "'00' has a leading zero; write 0 or 0x0"},
    {"08000000", std::nullopt, "'08000000' has a leading zero; write 8000000 or 0x8000000"},
    {"", std::nullopt, "the value is empty"},
    {"0x", std::nullopt, "'0x' has no hex digits after 0x"},
    {"18446744073709551616", std::nullopt, "'18446744073709551616' is past 64 bits"},
    {"0x10000000000000000", std::nullopt, "'0x10000000000000000' is past 64 bits"},
};

// Signs, blanks, digit separators, other prefixes, exponents, fractions and non-ASCII bytes all
// get the same generic message.
const char* const kNotNumbers[] = {"12a",  "0b101", "0o17",  "+5",       "-5",
                                   " 5",   "5 ",    "1_000", "1'000",    "1,000",
                                   "0x1G", "1e3",   "5.0",   "\xC3\xA9", "0x-1"};

TEST(ReadsNumbers, DecimalOrHexAfter0x) {
    for (const NumberCase& number : kNumbers) {
        const Parsed<std::uint64_t> parsed = ReadNumber(number.text);
        EXPECT_EQ(parsed.value, number.value) << number.text;
        EXPECT_EQ(parsed.problem, number.problem) << number.text;
    }
}

TEST(ReadsNumbers, RefusesEveryOtherSpelling) {
    for (const char* text : kNotNumbers) {
        const Parsed<std::uint64_t> parsed = ReadNumber(text);
        EXPECT_EQ(parsed.value, std::nullopt) << text;
        EXPECT_EQ(parsed.problem, "'" + std::string(text) +
                                      "' is not a number: write decimal digits, or hex digits "
                                      "after 0x")
            << text;
    }
}

TEST(ReadsNumbers, WithinBounds) {
    // The bounds are inclusive. 0x100 is 256, one past 255. Messages quote the text as written.
    EXPECT_EQ(ReadNumberIn("255", 0, 255).value, 255u);
    EXPECT_EQ(ReadNumberIn("0x100", 0, 255).problem, "'0x100' is not 0 to 255");
    EXPECT_EQ(ReadNumberIn("0", 1, 8).problem, "'0' is not 1 to 8");
    // The leading-zero problem is reported ahead of the bounds, though 1 lies in 1 to 8.
    EXPECT_EQ(ReadNumberIn("01", 1, 8).problem, "'01' has a leading zero; write 1 or 0x1");
}

TEST(ReadsOffsets, SignedWithinSixtyFourBits) {
    // A negative offset can reach magnitude 2^63, so the minimum is accepted while the same digits
    // without '-' are refused. -0x8000000000000001 is one past the minimum. Problems in the number
    // after the sign are prefixed with the whole text, as for "-012".
    EXPECT_EQ(ReadOffset("-0x100").value, -256);
    EXPECT_EQ(ReadOffset("0x100").value, 256);
    EXPECT_EQ(ReadOffset("-0").value, 0);
    EXPECT_EQ(ReadOffset("9223372036854775807").value, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(ReadOffset("-9223372036854775808").value, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(ReadOffset("9223372036854775808").problem,
              "'9223372036854775808' is past 64 bits with its sign");
    EXPECT_EQ(ReadOffset("-0x8000000000000001").problem,
              "'-0x8000000000000001' is past 64 bits with its sign");
    EXPECT_EQ(ReadOffset("-").problem, "'-' is a sign without a number");
    EXPECT_EQ(ReadOffset("-012").problem, "'-012': '012' has a leading zero; write 12 or 0x12");
    EXPECT_EQ(ReadOffset("+5").value, std::nullopt);
    EXPECT_EQ(ReadOffset("--5").value, std::nullopt);
}

TEST(ReadsRanges, StartNotAfterEnd) {
    // A range splits at its first '-', and START may equal END. "1-2-3" therefore reads END as
    // "2-3", which fails as a number. Texts shaped like file names are refused as not START-END.
    // Problems inside a part are prefixed with the whole text.
    EXPECT_EQ(ReadRange("0x08000000-0x0800FFFF").value, (NumberRange{0x08000000, 0x0800FFFF}));
    EXPECT_EQ(ReadRange("16-16").value, (NumberRange{16, 16}));
    EXPECT_EQ(ReadRange("0-0xFFFFFFFFFFFFFFFF").value,
              (NumberRange{0, std::numeric_limits<std::uint64_t>::max()}));
    const std::pair<const char*, const char*> refused[] = {
        {"17-16", "'17-16': START is after END"},
        {"16", "'16' is not START-END"},
        {"", "the value is empty"},
        {"-16", "'-16' is not START-END: START is missing"},
        {"16-", "'16-' is not START-END: END is missing"},
        {"0x10-012", "'0x10-012': '012' has a leading zero; write 12 or 0x12"},
        {"1-2-3", "'1-2-3': '2-3' is not a number: write decimal digits, or hex digits after 0x"},
        {"a.hex", "'a.hex' is not START-END"},
        {"/tmp/a-b.hex", "'/tmp/a-b.hex' is not START-END"},
        {"0x10-x", "'0x10-x' is not START-END"},
    };
    for (const auto& [text, problem] : refused) {
        // ReadRange is called once for each field checked, and both calls must agree with the row.
        EXPECT_EQ(ReadRange(text).value, std::nullopt) << text;
        EXPECT_EQ(ReadRange(text).problem, problem) << text;
    }
}

} // namespace
} // namespace kelvo
