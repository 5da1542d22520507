#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "core/formula_finder/sweep.h"

namespace kelvo {

// The texts of the formula finder's four boxes.
struct FormulaFinderSamples {
    std::string sample1;
    std::string checksum1;
    std::string sample2;
    std::string checksum2;
    bool operator==(const FormulaFinderSamples&) const = default;
};

// A candidate that gives both checksums: the texts its line prints ("Init: 00, Polynom: 18").
struct FormulaMatch {
    FormulaSweep sweep;
    std::string init;
    std::string poly;
    bool operator==(const FormulaMatch&) const = default;
};

// What the formula finder's search reads, writes and prints through: the window, or a recorder
// of what it prints.
class FormulaFinderHost {
  public:
    virtual ~FormulaFinderHost() = default;

    [[nodiscard]] virtual FormulaFinderSamples Samples() = 0;
    // The checksum panel's init and polynomial boxes of a sweep's width.
    [[nodiscard]] virtual std::string InitBox(FormulaSweep sweep) = 0;
    [[nodiscard]] virtual std::string PolyBox(FormulaSweep sweep) = 0;
    // Writes the candidate under test into those boxes, the init box first.
    virtual void ShowCandidate(FormulaSweep sweep, std::string_view init,
                               std::string_view poly) = 0;

    // The results pane: a section heading that replaces everything, a further line, and match
    // lines, each preceded by "\r\n", appended as AddLine("") and SetText(GetText() + line) each.
    virtual void SetText(std::string_view heading) = 0;
    virtual void AddLine(std::string_view line) = 0;
    virtual void AppendText(std::string_view lines) = 0;
    // Each match, told right after the text holding its line: what a program reads instead of
    // the pane's text.
    virtual void Matched(const FormulaMatch& /*match*/) {}

    // Handles the pending window events. False when the search is to stop: the check box was
    // unticked (perhaps by a second search run meanwhile) or the window is gone; the search then
    // returns without touching the host again.
    [[nodiscard]] virtual bool HandleEvents() = 0;
    // The search swept everything; the check box is unticked before "Finish!" is printed.
    virtual void Untick() = 0;
};

// The checksum formula finder's search: the CRC-8 and rotated CRC-8 sweeps when both checksums
// have two characters, the CRC-16 sweep when both have four, each starting at the init box's
// value (the rotated one at 0), printing the section headings, one line per candidate that gives
// both checksums ("Init: 00, Polynom: 18") and "Finish!".
//
// It gives the same lines, box texts and failures as trying every candidate in turn, writing it
// into the boxes and handing the host its events before each CRC-8 candidate and once per CRC-16
// init value; but it solves for the matching candidates instead of trying them, writes the boxes
// only when the host may look at them and hands over events only once `eventInterval` has passed
// (zero: at every such point). Edits made meanwhile count from the next candidate on.
//
// A sample pair or an init box that is no hex throws the ConversionError of the byte reader, with
// the lines printed so far printed and the failing candidate shown. Returns false when stopped.
bool RunFormulaFinder(FormulaFinderHost& host, std::chrono::milliseconds eventInterval);

} // namespace kelvo
