#include "core/formula_finder/driver.h"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

#include "core/errors.h"
#include "core/number_text.h"

namespace kelvo {
namespace {

// Polynomials solved between two looks at the clock while the first checksum's matches are
// being worked out.
constexpr std::uint32_t kPolysPerSlice = 2048;

// Checkpoints passed between two looks at the clock.
constexpr int kCheckpointsPerClockRead = 32;

// Bytes of match lines (about 27 each) printed at most between two rounds of events
// (bench/README.md, "Formula finder").
constexpr std::size_t kMaxUnprinted = 16384;

// What a box holds in the literal sweep: the hex text of the value it last wrote, or whatever
// the user typed into it since. Kept as a number so the sweep formats it only when shown.
class BoxText {
  public:
    explicit BoxText(std::string typed) : typed_(std::move(typed)) {}
    void SetValue(std::uint32_t value) {
        value_ = value;
        typed_.reset();
    }
    void SetTyped(std::string text) { typed_ = std::move(text); }
    [[nodiscard]] std::string Text(int digits) const {
        return typed_ ? *typed_ : FormatHex(static_cast<std::int32_t>(value_), digits);
    }

  private:
    std::uint32_t value_ = 0;
    std::optional<std::string> typed_;
};

// One section's sweep, from an init value to the last.
class SectionSweep {
  public:
    SectionSweep(FormulaFinderHost& host, FormulaSweep kind, std::chrono::milliseconds interval)
        : host_(host), kind_(kind), digits_(SweepDigits(kind)), interval_(interval),
          initText_(host.InitBox(kind)), polyText_(host.PolyBox(kind)), inputs_(host.Samples()),
          lastEvents_(std::chrono::steady_clock::now()) {}

    // False when the search was stopped.
    bool Run(std::uint32_t firstInit) {
        const std::uint32_t last = SweepLast(kind_);
        for (std::uint32_t init = firstInit; init <= last; ++init) {
            initText_.SetValue(init);
            if (kind_ == FormulaSweep::Crc16) {
                // Events once per init value, then every polynomial.
                if (!Checkpoint() || !EnsureMatches(init))
                    return false;
                const CandidateList candidates = Candidates(init, 0);
                for (std::size_t n = 0; n < candidates.polys.size(); ++n)
                    TryCandidate(candidates.polys[n], candidates.second[n] != 0);
                polyText_.SetValue(last);
                continue;
            }
            for (std::uint32_t poly = 0; poly <= last; ++poly) {
                // Events before every candidate.
                if (!Checkpoint() || !EnsureMatches(init))
                    return false;
                const CandidateList candidates = Candidates(init, poly);
                if (!candidates.polys.empty() && candidates.polys.front() == poly)
                    TryCandidate(poly, candidates.second.front() != 0);
                polyText_.SetValue(poly);
            }
        }
        ShowCandidate();
        Print();
        return true;
    }

  private:
    [[nodiscard]] std::string Hex(std::uint32_t value) const {
        return FormatHex(static_cast<std::int32_t>(value), digits_);
    }

    void ShowCandidate() {
        host_.ShowCandidate(kind_, initText_.Text(digits_), polyText_.Text(digits_));
    }

    // The matches found since the host last handled events, each a line of its own.
    void Print() {
        if (unprinted_.empty())
            return;
        host_.AppendText(unprinted_);
        unprinted_.clear();
        for (const FormulaMatch& match : unprintedMatches_)
            host_.Matched(match);
        unprintedMatches_.clear();
    }

    // A point where the host gets its events; false when the search is to stop. The clock is
    // read every few quick checkpoints, and at every one after slow work.
    bool Checkpoint(bool afterSlowWork = false) {
        // Printing takes a window a few microseconds a line, so many unprinted lines count as
        // the interval having passed.
        const bool everyPoint = interval_.count() == 0 || unprinted_.size() >= kMaxUnprinted;
        if (!everyPoint && !afterSlowWork && --untilClockRead_ > 0)
            return true;
        untilClockRead_ = kCheckpointsPerClockRead;
        if (!everyPoint && std::chrono::steady_clock::now() - lastEvents_ < interval_)
            return true;
        ShowCandidate();
        Print();
        if (!host_.HandleEvents())
            return false;
        lastEvents_ = std::chrono::steady_clock::now();
        // Matches print the init box's text, which the user may have edited meanwhile.
        initText_.SetTyped(host_.InitBox(kind_));
        polyText_.SetTyped(host_.PolyBox(kind_));
        FormulaFinderSamples inputs = host_.Samples();
        if (inputs != inputs_) {
            inputs_ = std::move(inputs);
            matches_.reset();
        }
        return true;
    }

    // Works out the candidates that reproduce the first checksum, from this init value on.
    bool EnsureMatches(std::uint32_t init) {
        while (!matches_) {
            sample1_ = ReadFedSample(inputs_.sample1, kind_);
            sample2_ = ReadFedSample(inputs_.sample2, kind_);
            // A first sample that cannot be read fails at the next candidate; nothing to solve.
            const auto target =
                sample1_.badPair ? std::nullopt : ChecksumValue(inputs_.checksum1, digits_);
            matches_.emplace(kind_, sample1_.bytes, target, init, sample2_.bytes,
                             ChecksumValue(inputs_.checksum2, digits_));
            while (matches_ && !matches_->Advance(kPolysPerSlice)) {
                if (!Checkpoint(true))
                    return false;
            }
        }
        return true;
    }

    struct CandidateList {
        std::span<const std::uint16_t> polys;
        std::span<const std::uint8_t> second; // whether each reproduces the second checksum
    };

    // The first checksum's matches of one init value, from a polynomial on.
    [[nodiscard]] CandidateList Candidates(std::uint32_t init, std::uint32_t fromPoly) {
        if (sample1_.badPair) {
            // Every candidate reads the first sample, so the next one fails on it.
            polyText_.SetValue(fromPoly);
            Fail(*sample1_.badPair);
        }
        const auto polys = matches_->PolysFor(init);
        const auto from = static_cast<std::size_t>(
            std::lower_bound(polys.begin(), polys.end(), fromPoly) - polys.begin());
        return {polys.subspan(from), matches_->SecondFor(init).subspan(from)};
    }

    // The first checksum matches: the second sample decides.
    void TryCandidate(std::uint32_t poly, bool second) {
        polyText_.SetValue(poly);
        if (sample2_.badPair)
            Fail(*sample2_.badPair);
        if (!second)
            return;
        FormulaMatch match{kind_, initText_.Text(digits_), Hex(poly)};
        const std::string line = "Init: " + match.init + ", Polynom: " + match.poly;
        unprinted_ += "\r\n" + line;
        unprintedMatches_.push_back(std::move(match));
        // The pane's SetText ends the text at a NUL, so a line holding one is printed on its own.
        if (line.find('\0') != std::string::npos)
            Print();
    }

    // The byte reader's conversion error, with the candidate it failed on in the boxes.
    [[noreturn]] void Fail(const std::string& pairText) {
        ShowCandidate();
        Print();
        throw ConversionError("'" + pairText + "' is not a valid integer value");
    }

    FormulaFinderHost& host_;
    const FormulaSweep kind_;
    const int digits_;
    const std::chrono::milliseconds interval_;
    BoxText initText_;
    BoxText polyText_;
    FormulaFinderSamples inputs_;
    FedSample sample1_;
    FedSample sample2_;
    std::optional<FirstChecksumMatches> matches_;
    std::string unprinted_;
    std::vector<FormulaMatch> unprintedMatches_;
    std::chrono::steady_clock::time_point lastEvents_;
    int untilClockRead_ = kCheckpointsPerClockRead;
};

} // namespace

bool RunFormulaFinder(FormulaFinderHost& host, std::chrono::milliseconds eventInterval) {
    const auto bothChecksumsHave = [&host](std::size_t digits) {
        const FormulaFinderSamples samples = host.Samples();
        return samples.checksum1.size() == digits && samples.checksum2.size() == digits;
    };
    // The init boxes hold at most their digit count, so the start is never negative.
    const auto sweep = [&](FormulaSweep kind, std::int32_t firstInit) {
        return SectionSweep(host, kind, eventInterval)
            .Run(static_cast<std::uint32_t>(std::max(firstInit, 0)));
    };
    if (bothChecksumsHave(2)) {
        host.SetText("Found CRC-8:");
        const std::int32_t first = ParseInteger("$" + host.InitBox(FormulaSweep::Crc8));
        if (first <= 0xFF && !sweep(FormulaSweep::Crc8, first))
            return false;
        host.AddLine("Found rotated CRC-8:");
        if (!sweep(FormulaSweep::RotatedCrc8, 0))
            return false;
    }
    if (bothChecksumsHave(4)) {
        host.SetText("Found CRC-16:");
        const std::int32_t first = ParseInteger("$" + host.InitBox(FormulaSweep::Crc16));
        if (first <= 0xFFFF && !sweep(FormulaSweep::Crc16, first))
            return false;
    }
    host.Untick();
    host.AddLine("Finish!");
    return true;
}

} // namespace kelvo
