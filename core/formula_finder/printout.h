#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/formula_finder/driver.h"

namespace kelvo {

// What the formula finder reads: its four boxes and the checksum panel's init boxes, where the
// CRC-8 and CRC-16 sweeps start.
struct FormulaFinderBoxes {
    std::string sample1;
    std::string checksum1;
    std::string sample2;
    std::string checksum2;
    std::string init8 = "00";
    std::string init16 = "3EBB";
};

// What a whole search prints, uninterrupted.
struct FormulaFinderPrintout {
    // The lines a results pane that was empty holds afterwards: the section headings, one line
    // per match ("Init: 00, Polynom: 18"), and "Finish!" after a search that ran to its end.
    std::vector<std::string> lines;
    // The conversion error that ended the search, as the window shows it before its full stop
    // ("'$ 0' is not a valid integer value"); the lines are then those printed until it.
    std::optional<std::string> error;
    bool operator==(const FormulaFinderPrintout&) const = default;
};

// A whole search: what it prints, and the matches behind the match lines, in the same order.
struct FormulaFinderResults {
    FormulaFinderPrintout printout;
    std::vector<FormulaMatch> matches;
};

// Runs the formula finder's search on these box texts with nothing happening meanwhile.
[[nodiscard]] FormulaFinderResults RunFormulaSearch(const FormulaFinderBoxes& boxes);
// What that search prints.
[[nodiscard]] FormulaFinderPrintout RecordFormulaFinder(const FormulaFinderBoxes& boxes);

} // namespace kelvo
