/*
 * Checks what the formula finder prints for a set of box texts, line by line, and that the matches
 * RunFormulaSearch hands a program are exactly the pairs those lines print. Each row starts from
 * kLayout, which holds two sample frames, their checksums and the two start inits, and With
 * changes one or a few of those boxes. Two tests use all-zero frames with more than a hundred
 * thousand matches, checking the format, the order and the CRC of every printed line.
 */
#include "core/formula_finder/printout.h"

#include <gtest/gtest.h>

#include "agreement.h"

namespace kelvo {
namespace {

struct LinesRow {
    const char* name;
    FormulaFinderBoxes search;
    FormulaFinderPrintout printed;
};

// Boxes in the order sample 1, checksum 1, sample 2, checksum 2, CRC-8 start init, CRC-16 start
// init, as the With lambdas name them.
const FormulaFinderBoxes kLayout{"C10601000169", "86", "C1060100020101", "C7", "00", "3EBB"};

// Takes the boxes by value, so each row changes its own copy and kLayout stays as it is. The
// lambdas capture nothing, so they convert to this function pointer.
FormulaFinderBoxes With(FormulaFinderBoxes search, void (*change)(FormulaFinderBoxes&)) {
    change(search);
    return search;
}

// Two-digit checksums run the CRC-8 and rotated CRC-8 sections; four-digit ones run CRC-16.
// Checksums of unequal length run neither and print only Finish!. With init8 at FF the matches at
// init 00 are skipped, while the rotated ones at 03 still print. A lower-case checksum prints the
// headings but never matches. A sample or init that is not hex ends the printout after the first
// heading, with the error text shown.
const LinesRow kLinesRows[] = {
    {"CRC-8",
     kLayout,
     {{"Found CRC-8:", "Init: 00, Polynom: 18", "Init: 00, Polynom: 19",
       "Found rotated CRC-8:", "Init: 03, Polynom: 84", "Init: 03, Polynom: 85", "Finish!"},
      {}}},
    {"CRC-8 from init FF",
     With(kLayout, [](FormulaFinderBoxes& s) { s.init8 = "FF"; }),
     {{"Found CRC-8:", "Found rotated CRC-8:", "Init: 03, Polynom: 84", "Init: 03, Polynom: 85",
       "Finish!"},
      {}}},
    {"lower-case checksum",
     With(kLayout, [](FormulaFinderBoxes& s) { s.checksum2 = "c7"; }),
     {{"Found CRC-8:", "Found rotated CRC-8:", "Finish!"}, {}}},
    {"CRC-16 from FFFF",
     With(kLayout,
          [](FormulaFinderBoxes& s) {
              s.checksum1 = "8858";
              s.checksum2 = "FA97";
              s.init16 = "FFFF";
          }),
     {{"Found CRC-16:", "Init: FFFF, Polynom: A001", "Finish!"}, {}}},
    {"CRC-16 from 0000",
     With(kLayout,
          [](FormulaFinderBoxes& s) {
              s.checksum1 = "8858";
              s.checksum2 = "FA97";
              // From FFFF only the match at FFFF shows; from 0000 two lower inits appear too, so
              // the start init bounds the search from below.
              s.init16 = "0000";
          }),
     {{"Found CRC-16:", "Init: 7DC0, Polynom: D1FE", "Init: 96F2, Polynom: A467",
       "Init: FFFF, Polynom: A001", "Finish!"},
      {}}},
    {"checksums of different lengths",
     With(kLayout, [](FormulaFinderBoxes& s) { s.checksum2 = "C7A0"; }),
     {{"Finish!"}, {}}},
    {"first sample not hex",
     With(kLayout, [](FormulaFinderBoxes& s) { s.sample1 = "C1 06"; }),
     {{"Found CRC-8:"}, "'$ 0' is not a valid integer value"}},
    {"second sample not hex",
     With(kLayout, [](FormulaFinderBoxes& s) { s.sample2 = "C106010002 101"; }),
     {{"Found CRC-8:"}, "'$ 1' is not a valid integer value"}},
    {"init box empty",
     With(kLayout, [](FormulaFinderBoxes& s) { s.init8 = ""; }),
     {{"Found CRC-8:"}, "'$' is not a valid integer value"}},
};

TEST(FormulaFinderPrintout, PrintsWhatTheFinderPrints) {
    for (const auto& row : kLinesRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RecordFormulaFinder(row.search), row.printed);
    }
}

// A one-byte and a two-byte frame of zeros with checksum 0000 match every init from 8000 on with
// 2^(j-1) polynomials for each j of 1 to 8 low zero bits of x^16 + polynomial: 131,072 lines.
TEST(FormulaFinderPrintout, PrintsEveryOneOfManyMatches) {
    // Four-digit checksums make this a CRC-16 search only, starting at init 8000.
    const FormulaFinderPrintout printed =
        RecordFormulaFinder({"00", "0000", "0000", "0000", "00", "8000"});
    EXPECT_FALSE(printed.error);
    // The heading and Finish! come on top of the matches.
    ASSERT_EQ(printed.lines.size(), 131072u + 2);
    EXPECT_EQ(printed.lines.front(), "Found CRC-16:");
    EXPECT_EQ(printed.lines.back(), "Finish!");
    std::uint32_t previous = 0;
    for (std::size_t n = 1; n + 1 < printed.lines.size(); ++n) {
        const std::string& line = printed.lines[n];
        // A match line is Init: with four hex digits, then , Polynom: with four more: 6 + 4 + 11 +
        // 4 = 25 characters.
        ASSERT_EQ(line.size(), 25u) << line;
        ASSERT_EQ(line.substr(0, 6) + line.substr(10, 11), "Init: , Polynom: ") << line;
        const auto init = static_cast<std::uint32_t>(std::stoul(line.substr(6, 4), nullptr, 16));
        const auto poly = static_cast<std::uint32_t>(std::stoul(line.substr(21), nullptr, 16));
        // Putting init in the high half and poly in the low makes one number, so lines must ascend
        // by init and then by polynomial.
        ASSERT_GE((init << 16) | poly, previous) << line;
        previous = (init << 16) | poly;
        ASSERT_GE(init, 0x8000u) << line;
        // Each printed pair is confirmed directly against the one-byte and the two-byte zero
        // frame.
        ASSERT_EQ(agreement::PlainCrc(FormulaSweep::Crc16, init, poly, {0}), 0u) << line;
        ASSERT_EQ(agreement::PlainCrc(FormulaSweep::Crc16, init, poly, {0, 0}), 0u) << line;
    }
}

// The matches a program reads are those the lines print, with the sweep of their section.
struct MatchesRow {
    const char* name;
    FormulaFinderBoxes search;
    std::vector<FormulaMatch> matches;
};

// Both a checksum that never matches and an error after the first heading leave the match list
// empty.
const MatchesRow kMatchesRows[] = {
    {"CRC-8 and rotated CRC-8",
     kLayout,
     {{FormulaSweep::Crc8, "00", "18"},
      {FormulaSweep::Crc8, "00", "19"},
      {FormulaSweep::RotatedCrc8, "03", "84"},
      {FormulaSweep::RotatedCrc8, "03", "85"}}},
    {"CRC-16 from 0000",
     With(kLayout,
          [](FormulaFinderBoxes& s) {
              s.checksum1 = "8858";
              s.checksum2 = "FA97";
              s.init16 = "0000";
          }),
     {{FormulaSweep::Crc16, "7DC0", "D1FE"},
      {FormulaSweep::Crc16, "96F2", "A467"},
      {FormulaSweep::Crc16, "FFFF", "A001"}}},
    {"none", With(kLayout, [](FormulaFinderBoxes& s) { s.checksum2 = "c7"; }), {}},
    {"second sample not hex",
     With(kLayout, [](FormulaFinderBoxes& s) { s.sample2 = "C106010002 101"; }),
     {}},
};

TEST(FormulaFinderResults, MatchesAreThoseTheLinesPrint) {
    for (const auto& row : kMatchesRows) {
        SCOPED_TRACE(row.name);
        const FormulaFinderResults found = RunFormulaSearch(row.search);
        EXPECT_EQ(found.matches, row.matches);
        // The results carry the same printout RecordFormulaFinder gives, so a program and the pane
        // see the same search.
        EXPECT_EQ(found.printout, RecordFormulaFinder(row.search));
    }
}

TEST(FormulaFinderResults, KeepsEveryOneOfManyMatches) {
    const FormulaFinderResults found =
        RunFormulaSearch({"00", "0000", "0000", "0000", "00", "8000"});
    // Match n is printed on line n + 1, after the heading, and every match is CRC-16 since only
    // that section runs.
    ASSERT_EQ(found.matches.size(), found.printout.lines.size() - 2);
    for (std::size_t n = 0; n < found.matches.size(); ++n) {
        const FormulaMatch& match = found.matches[n];
        ASSERT_EQ("Init: " + match.init + ", Polynom: " + match.poly, found.printout.lines[n + 1]);
        ASSERT_EQ(match.sweep, FormulaSweep::Crc16);
    }
}

} // namespace
} // namespace kelvo
