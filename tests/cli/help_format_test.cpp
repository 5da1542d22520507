/*
 * Checks FoldHelp, called with a width of 30 columns and descriptions from column 12, against a
 * table of texts and their folded forms. The single test runs every row and names the row that
 * fails.
 */
#include "cli/help_format.h"

#include <gtest/gtest.h>

namespace kelvo::cli {
namespace {

// The folded text is compared whole, so the first row also shows that a final line break is kept.
struct FoldCase {
    const char* name;
    const char* text;
    const char* folded;
};

// Folded at 30 columns with descriptions from column 12.
const FoldCase kFoldCases[] = {
    {"short lines stay", "one two\n  --a       b\n", "one two\n  --a       b\n"},
    {"prose keeps its indent", "  alpha beta gamma delta epsilon zeta",
     "  alpha beta gamma delta\n  epsilon zeta"},
    {"a description continues under its column", "  --width W Width in bits, one to a hundred",
     "  --width W Width in bits, one\n            to a hundred"},
    {"an example continues as the shell reads it",
     "  $ kelvo image convert app.hex --fill 0xFF -o x.hex",
     "  $ kelvo image convert \\\n      app.hex --fill 0xFF -o \\\n      x.hex"},
    {"a word longer than the line is left whole",
     "see crc=CRC-32/ISO-HDLC,range=0x08000000-0x0800FFFB now",
     "see\ncrc=CRC-32/ISO-HDLC,range=0x08000000-0x0800FFFB\nnow"},
};

TEST(FoldHelp, FoldsLongLinesAtBlanks) {
    for (const FoldCase& fold : kFoldCases)
        EXPECT_EQ(FoldHelp(fold.text, 30, 12), fold.folded) << fold.name;
}

} // namespace
} // namespace kelvo::cli
