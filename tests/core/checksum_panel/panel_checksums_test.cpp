/*
 * Tests the panel's checksum functions, each of which takes a whole hex data text, against worked
 * and published values, and tests how often a LazyPolynomial's box text is read. Then tests
 * ComputeChecksums as one sequence: which results it leaves set when a box text fails to parse,
 * and how InvertChecksums changes them. Results are upper-case hex texts, and malformed box texts
 * surface as a ConversionError quoting the text behind a "$".
 */
#include "core/checksum_panel/panel_checksums.h"
#include "core/hex_text.h"

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/number_text.h"

namespace kelvo {
namespace {

// The text is captured by value, so the callable stays valid after the argument is gone.
LazyPolynomial Poly(std::string text) {
    return LazyPolynomial([text] { return text; });
}

struct ChecksumRow {
    const char* data;
    const char* sum;
    const char* halfBytes;
    const char* xorValue;
    const char* crc8;
    const char* crc8Reversed;
    const char* intelHex;
    const char* crc16;
    const char* contactId;
};

// Default parameters: CRC-8 init 00, box "18" (1-Wire); CRC-16 init 3EBB, box "A001".
constexpr ChecksumRow kChecksums[] = {
    {"313233343536373839", "DD", "A8", "31", "A1", "76", "23", "D4F9", "3"},
    {"c106", "C7", "FA", "C7", "AD", "3E", "39", "B222", "B"},
    {"C106", "C7", "DA", "C7", "AD", "3E", "39", "B222", "B"},
    {"00", "00", "60", "00", "00", "00", "00", "737E", "5"},
    {"0000", "00", "C0", "00", "00", "00", "00", "20F3", "A"},
    {"0F", "0F", "76", "0F", "41", "41", "F1", "773E", "F"},
    {"ffff", "FE", "98", "00", "B4", "B4", "02", "90F2", "F"},
};

// Worked numbers: the Intel HEX checksum is 100 less the byte sum, so DD gives 23 and 00 stays 00.
// A sum keeps its low byte, so "ffff" sums to 1FE, shown as FE. Only the half-byte ASCII sum
// differs between "c106" and "C106" (FA against DA).
TEST(Checksums, EightResultsOfADataText) {
    for (const auto& row : kChecksums) {
        SCOPED_TRACE(row.data);
        EXPECT_EQ(SumOfBytes(row.data), row.sum);
        EXPECT_EQ(SumOfHalfBytesAscii(row.data), row.halfBytes);
        EXPECT_EQ(XorOfBytes(row.data), row.xorValue);
        auto crc8Poly = Poly("18");
        EXPECT_EQ(FormatHex(Crc8OfData(row.data, 0, crc8Poly, false), 2), row.crc8);
        EXPECT_EQ(FormatHex(Crc8OfData(row.data, 0, crc8Poly, true), 2), row.crc8Reversed);
        EXPECT_EQ(IntelHexChecksum(SumOfBytes(row.data)), row.intelHex);
        auto crc16Poly = Poly("A001");
        // The CRC-16 is cast to a signed 32-bit value for FormatHex, which pads it to four digits.
        EXPECT_EQ(FormatHex(static_cast<std::int32_t>(Crc16OfData(row.data, 0x3EBB, crc16Poly)), 4),
                  row.crc16);
        EXPECT_EQ(Mod15ContactId(row.data), row.contactId);
    }
}

// Published check values of "123456789" for the parameter sets the box hints name.
struct Crc16Row {
    std::uint32_t init;
    const char* poly;
    std::uint32_t check;
};
// The data text spells "123456789" in ASCII hex.
constexpr Crc16Row kCrc16Standards[] = {
    {0x0000, "A001", 0xBB3D}, // CRC-16/ARC
    {0xFFFF, "A001", 0x4B37}, // CRC-16/MODBUS
    {0x0000, "8408", 0x2189}, // CRC-16/KERMIT
};

TEST(Checksums, Crc16MatchesPublishedCheckValues) {
    for (const auto& row : kCrc16Standards) {
        SCOPED_TRACE(row.poly);
        auto poly = Poly(row.poly);
        EXPECT_EQ(Crc16OfData("313233343536373839", row.init, poly), row.check);
    }
}

// A zero byte counts as 10, so "00" gives 15 - 10 = 5. 0F gives 15 % 15 = 0, and 1E gives 30 % 15
// = 0; both yield F, so the digit is never 0.
TEST(Checksums, ContactIdOfAMultipleOfFifteenIsF) {
    EXPECT_EQ(Mod15ContactId("0505"), "5"); // 10
    EXPECT_EQ(Mod15ContactId("0F"), "F");
    EXPECT_EQ(Mod15ContactId("1E"), "F");
}

// A one-digit input comes back with two digits: "B" gives F4, and F4 gives "0B".
TEST(Checksums, InvertingTwiceRestoresAByte) {
    EXPECT_EQ(InvertHexByte("DD"), "22");
    EXPECT_EQ(InvertHexByte("22"), "DD");
    EXPECT_EQ(InvertHexByte("B"), "F4");
    EXPECT_EQ(InvertHexByte("F4"), "0B");
}

// An empty box makes the parsed text "$" alone.
TEST(Checksums, MalformedBoxesFailWithTheBoxText) {
    try {
        (void)InvertHexByte("");
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'$' is not a valid integer value");
    }
}

// A zero register over zero bits never applies the polynomial, so the "zz" text is never read. A
// set bit forces a read, and the read fails.
TEST(Checksums, PolynomialIsReadOnlyWhenABitStepAppliesIt) {
    int reads = 0;
    LazyPolynomial unused([&] {
        ++reads;
        return std::string("zz");
    });
    EXPECT_EQ(Crc8OfData("0000", 0, unused, false), 0);
    EXPECT_EQ(Crc16OfData("0000", 0, unused), 0u);
    EXPECT_EQ(reads, 0);

    LazyPolynomial malformed([&] {
        ++reads;
        return std::string("zz");
    });
    try {
        (void)Crc8OfData("01", 0, malformed, false);
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'$zz' is not a valid integer value");
    }

    LazyPolynomial counted([&] {
        ++reads;
        return std::string("18");
    });
    // The malformed read above also incremented the counter.
    reads = 0;
    (void)Crc8OfData("313233343536373839", 0, counted, false);
    // Nine bytes need many polynomial steps, yet the text is read once, so LazyPolynomial keeps
    // what it first read.
    EXPECT_EQ(reads, 1);
}

} // namespace
} // namespace kelvo

namespace kelvo {
namespace {

// The panel's whole computation: the worked example's results with and without "not", and the
// results that stay when a parameter box is malformed (computed before the failing step,
// uninverted).
struct PanelRow {
    const char* name;
    const char* data;
    ChecksumParameters parameters;
    bool inverted;
    ChecksumResults results;
    // A null error means the computation must not throw.
    const char* error;
};

// On failure, results computed before the failing step stay uninverted even when "not" is set. XOR
// stays empty because it is set after the CRCs. With a bad CRC-8 init, the CRC-16 stays empty too,
// so the sums, Contact ID and Intel HEX come before the CRC-8, and the CRC-8 comes before the
// CRC-16. An odd digit count or empty data gives all-empty results and no error.
const PanelRow kPanelRows[] = {
    {"worked example",
     "313233343536373839",
     {},
     false,
     {"DD", "A8", "31", "A1", "76", "23", "D4F9", "3"},
     nullptr},
    {"inverted",
     "313233343536373839",
     {},
     true,
     {"22", "57", "31", "5E", "89", "DC", "2B06", "FC"},
     nullptr},
    {"odd count", "c10", {}, false, {}, nullptr},
    {"no digits", "", {}, false, {}, nullptr},
    {"bad CRC-8 init",
     "313233343536373839",
     {"", "18", "3EBB", "A001"},
     true,
     {"DD", "A8", "", "", "", "23", "", "3"},
     "'$' is not a valid integer value"},
    {"bad CRC-16 init",
     "313233343536373839",
     {"00", "18", "G", "A001"},
     true,
     {"DD", "A8", "", "A1", "76", "23", "", "3"},
     "'$G' is not a valid integer value"},
    {"bad CRC-16 polynomial",
     "c106",
     {"00", "18", "3EBB", "x"},
     false,
     {"C7", "FA", "", "AD", "3E", "39", "", "B"},
     "'$x' is not a valid integer value"},
};

TEST(ChecksumPanel, ComputesInThePanelsOrder) {
    for (const PanelRow& row : kPanelRows) {
        SCOPED_TRACE(row.name);
        ChecksumResults results;
        std::string error;
        try {
            ComputeChecksums(row.data, row.parameters, row.inverted, results);
        } catch (const ConversionError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, row.error ? row.error : "");
        EXPECT_EQ(results.sumOfBytes, row.results.sumOfBytes);
        EXPECT_EQ(results.sumOfHalfBytesAscii, row.results.sumOfHalfBytesAscii);
        EXPECT_EQ(results.xorOfBytes, row.results.xorOfBytes);
        EXPECT_EQ(results.crc8, row.results.crc8);
        EXPECT_EQ(results.crc8Rotated, row.results.crc8Rotated);
        EXPECT_EQ(results.intelHex, row.results.intelHex);
        EXPECT_EQ(results.crc16, row.results.crc16);
        EXPECT_EQ(results.contactId, row.results.contactId);
    }
}

// The XOR result is not inverted. The one-digit Contact ID gains a leading zero after two
// inversions.
TEST(ChecksumPanel, InvertingTwiceGivesTheContactIdALeadingZero) {
    ChecksumResults results{"C7", "FA", "C7", "AD", "3E", "39", "B222", "B"};
    InvertChecksums(results);
    EXPECT_EQ(results.crc16, "4DDD");
    EXPECT_EQ(results.contactId, "F4");
    EXPECT_EQ(results.xorOfBytes, "C7");
    InvertChecksums(results);
    EXPECT_EQ(results.sumOfBytes, "C7");
    EXPECT_EQ(results.crc16, "B222");
    EXPECT_EQ(results.contactId, "0B");
}

} // namespace
} // namespace kelvo

namespace kelvo {
namespace {

// Inversion proceeds in a fixed order and throws at the first empty result, here the CRC-8 after
// both sums; the XOR result is skipped. The Intel HEX and Contact ID results, which come later,
// stay as they were.
TEST(ChecksumPanel, InversionStopsAtAnEmptyResult) {
    ChecksumResults results{"00", "60", "", "", "", "00", "", "5"};
    try {
        InvertChecksums(results);
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_STREQ(e.what(), "'$' is not a valid integer value");
    }
    EXPECT_EQ(results.sumOfBytes, "FF");
    EXPECT_EQ(results.sumOfHalfBytesAscii, "9F");
    EXPECT_EQ(results.intelHex, "00");
    EXPECT_EQ(results.contactId, "5");
}

} // namespace
} // namespace kelvo
