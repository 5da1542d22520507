#include "core/formula_finder/printout.h"

#include <algorithm>

#include "core/errors.h"
#include "core/formula_finder/driver.h"

namespace kelvo {
namespace {

// Boxes that change only as the search writes them, and a pane kept as its lines.
class Recorder final : public FormulaFinderHost {
  public:
    Recorder(const FormulaFinderBoxes& boxes, std::vector<std::string>& lines)
        : samples_{boxes.sample1, boxes.checksum1, boxes.sample2, boxes.checksum2},
          crc8_{boxes.init8, {}}, crc16_{boxes.init16, {}}, lines_(lines) {}

    FormulaFinderSamples Samples() override { return samples_; }
    std::string InitBox(FormulaSweep sweep) override { return BoxesOf(sweep).init; }
    std::string PolyBox(FormulaSweep sweep) override { return BoxesOf(sweep).poly; }
    void ShowCandidate(FormulaSweep sweep, std::string_view init, std::string_view poly) override {
        BoxesOf(sweep) = {std::string(init), std::string(poly)};
    }

    void SetText(std::string_view heading) override { lines_.assign(1, std::string(heading)); }
    void AddLine(std::string_view line) override { lines_.emplace_back(line); }
    void AppendText(std::string_view lines) override {
        constexpr std::string_view kBreak = "\r\n";
        while (lines.starts_with(kBreak)) {
            lines.remove_prefix(kBreak.size());
            const std::size_t end = std::min(lines.find(kBreak), lines.size());
            lines_.emplace_back(lines.substr(0, end));
            lines.remove_prefix(end);
        }
    }

    bool HandleEvents() override { return true; }
    void Untick() override {}

  private:
    struct Parameters {
        std::string init;
        std::string poly;
    };
    Parameters& BoxesOf(FormulaSweep sweep) {
        return sweep == FormulaSweep::Crc16 ? crc16_ : crc8_;
    }

    FormulaFinderSamples samples_;
    Parameters crc8_;
    Parameters crc16_;
    std::vector<std::string>& lines_;
};

} // namespace

FormulaFinderPrintout RecordFormulaFinder(const FormulaFinderBoxes& boxes) {
    FormulaFinderPrintout printout;
    Recorder recorder(boxes, printout.lines);
    try {
        // Nothing can happen between two candidates, so events are never due: the lines are
        // recorded in large chunks.
        RunFormulaFinder(recorder, std::chrono::hours(1));
    } catch (const ConversionError& error) {
        printout.error = error.what();
    }
    return printout;
}

} // namespace kelvo
