#include "core/formula_finder/printout.h"

#include <algorithm>

#include "core/errors.h"
#include "core/formula_finder/driver.h"

namespace kelvo {
namespace {

// Boxes that change only as the search writes them, a pane kept as its lines, and the matches.
class Recorder final : public FormulaFinderHost {
  public:
    Recorder(const FormulaFinderBoxes& boxes, FormulaFinderResults& results)
        : samples_{boxes.sample1, boxes.checksum1, boxes.sample2, boxes.checksum2},
          crc8_{boxes.init8, {}}, crc16_{boxes.init16, {}}, lines_(results.printout.lines),
          matches_(results.matches) {}

    FormulaFinderSamples Samples() override { return samples_; }
    std::string InitBox(FormulaSweep sweep) override { return BoxesOf(sweep).init; }
    std::string PolyBox(FormulaSweep sweep) override { return BoxesOf(sweep).poly; }
    void ShowCandidate(FormulaSweep sweep, std::string_view init, std::string_view poly) override {
        BoxesOf(sweep) = {std::string(init), std::string(poly)};
    }

    // A heading replaces the pane, and with it the matches it showed.
    void SetText(std::string_view heading) override {
        lines_.assign(1, std::string(heading));
        matches_.clear();
    }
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

    void Matched(const FormulaMatch& match) override { matches_.push_back(match); }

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
    std::vector<FormulaMatch>& matches_;
};

} // namespace

FormulaFinderResults RunFormulaSearch(const FormulaFinderBoxes& boxes) {
    FormulaFinderResults results;
    Recorder recorder(boxes, results);
    try {
        // Nothing can happen between two candidates, so events are never due: the lines are
        // recorded in large chunks.
        RunFormulaFinder(recorder, std::chrono::hours(1));
    } catch (const ConversionError& error) {
        results.printout.error = error.what();
    }
    return results;
}

FormulaFinderPrintout RecordFormulaFinder(const FormulaFinderBoxes& boxes) {
    return RunFormulaSearch(boxes).printout;
}

} // namespace kelvo
