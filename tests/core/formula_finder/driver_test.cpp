#include "core/formula_finder/driver.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// Boxes and a pane as plain texts; the search is stopped at a chosen round of events, after
// which any call counts as one too many.
class ScriptedHost final : public FormulaFinderHost {
  public:
    explicit ScriptedHost(int stopAt) : stopAt_(stopAt) {}

    FormulaFinderSamples Samples() override { return Touch(), samples; }
    std::string InitBox(FormulaSweep) override { return Touch(), init; }
    std::string PolyBox(FormulaSweep) override { return Touch(), poly; }
    void ShowCandidate(FormulaSweep, std::string_view shownInit,
                       std::string_view shownPoly) override {
        Touch();
        init = shownInit;
        poly = shownPoly;
    }
    void SetText(std::string_view heading) override { Touch(), pane = heading; }
    void AddLine(std::string_view line) override { Touch(), pane += "\r\n" + std::string(line); }
    void AppendText(std::string_view lines) override { Touch(), pane += lines; }
    bool HandleEvents() override {
        Touch();
        stopped = ++events == stopAt_;
        return !stopped;
    }
    void Untick() override { Touch(), unticked = true; }

    FormulaFinderSamples samples{"C10601000169", "86", "C1060100020101", "C7"};
    std::string init = "00";
    std::string poly = "AB";
    std::string pane;
    int events = 0;
    bool stopped = false;
    bool unticked = false;
    int callsAfterStop = 0;

  private:
    void Touch() { callsAfterStop += stopped ? 1 : 0; }
    int stopAt_;
};

struct StopRow {
    const char* name;
    int stopAt; // the round of events that stops the search; 0 never
    bool swept;
    const char* pane;
    const char* shown; // the init and polynomial boxes afterwards
};

// With events at every point, round n comes before the CRC-8 candidate n - 1 of init 00, with
// the one before it in the boxes.
const StopRow kStopRows[] = {
    {"stopped before the first candidate", 1, false, "Found CRC-8:", "00 AB"},
    {"stopped before candidate 1A", 0x1A + 1, false,
     "Found CRC-8:\r\nInit: 00, Polynom: 18\r\nInit: 00, Polynom: 19", "00 19"},
    {"never stopped", 0, true,
     "Found CRC-8:\r\nInit: 00, Polynom: 18\r\nInit: 00, Polynom: 19\r\nFound rotated "
     "CRC-8:\r\nInit: 03, Polynom: 84\r\nInit: 03, Polynom: 85\r\nFinish!",
     "FF FF"},
};

TEST(FormulaFinderDriver, StopsAtTheRoundOfEventsThatSaysSo) {
    for (const auto& row : kStopRows) {
        SCOPED_TRACE(row.name);
        ScriptedHost host(row.stopAt);
        EXPECT_EQ(RunFormulaFinder(host, std::chrono::milliseconds(0)), row.swept);
        EXPECT_EQ(host.pane, row.pane);
        EXPECT_EQ(host.init + " " + host.poly, row.shown);
        EXPECT_EQ(host.unticked, row.swept);
        EXPECT_EQ(host.callsAfterStop, 0);
        // Both CRC-8 sweeps hand over events before every one of their 65,536 candidates.
        EXPECT_EQ(host.events, row.swept ? 2 * 65536 : row.stopAt);
    }
}

} // namespace
} // namespace kelvo
