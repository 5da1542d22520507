#include "core/identification/identify.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <deque>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

#include "core/crc/crc_engine.h"
#include "core/gf2/factoring.h"
#include "core/gf2/gf2_poly.h"
#include "core/identification/crc_solver.h"
#include "core/number_text.h"

namespace kelvo {
namespace {

// Answers checked and kept before the likeliest are picked; frames that decide nothing could
// otherwise fit without end.
constexpr std::size_t kMostCollected = 100'000;

using Bytes = std::span<const std::uint8_t>;

// An answer as the search collects it; only the listed ones are presented in full.
struct Candidate {
    std::optional<ArithmeticChecksum> arithmetic;
    SolvedCrc crc;
    Framing framing;
    // The catalogue models in the CRC's group of equivalent init and xorout pairs.
    std::vector<const CrcModel*> named;
    bool pairsEquivalent = false;
    // Found by trying the catalogue rather than by solving.
    bool catalogued = false;
    CrcFeed feed = CrcFeed::Bytes;
    int redundancyBits = 0;
    // Narrower answers that hold because this one does, by index.
    std::vector<std::size_t> alsoHolds{};
    bool implied = false;

    [[nodiscard]] int Width() const { return arithmetic ? arithmetic->width : crc.model.width; }
};

// Writes `rest` as a combination of `steps` as far as it goes (elimination on the fly): returns
// what is left over, and adds to `carried` the matching combination of `partners`.
std::uint64_t Reduce(std::uint64_t rest, std::vector<std::uint64_t> steps,
                     std::vector<std::uint64_t> partners, std::uint64_t& carried) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i] == 0)
            continue;
        const std::uint64_t top = std::uint64_t{1} << (63 - std::countl_zero(steps[i]));
        if ((rest & top) != 0) {
            rest ^= steps[i];
            carried ^= partners[i];
        }
        for (std::size_t j = i + 1; j < steps.size(); ++j) {
            if ((steps[j] & top) != 0) {
                steps[j] ^= steps[i];
                partners[j] ^= partners[i];
            }
        }
    }
    return rest;
}

std::uint64_t Low64(CrcValue value) {
    return static_cast<std::uint64_t>(value);
}

// x^width + poly.
Gf2Poly GeneratorOf(const CrcModel& model) {
    return Gf2Poly::Monomial(model.width) ^ Gf2Poly::FromValue(Low64(model.poly));
}

// Whether `init` belongs to the solved group of init values.
bool InGroup(const SolvedCrc& solved, std::uint64_t init) {
    std::uint64_t unused = 0;
    return Reduce(Low64(solved.model.init) ^ init, solved.initSteps, solved.xoroutSteps, unused) ==
           0;
}

// The xorout that goes with `init` in the group of equivalent pairs.
std::uint64_t XoroutFor(const SolvedCrc& solved, std::uint64_t init) {
    std::uint64_t xorout = Low64(solved.model.xorout);
    (void)Reduce(Low64(solved.model.init) ^ init, solved.initSteps, solved.xoroutSteps, xorout);
    return xorout;
}

// Whether the solved pairs of init and xorout give the same CRC of every message: a step d of
// init changes the CRC of no message when d (x^8 + 1) = 0 mod P, and those steps form a space
// of the dimension of gcd(P, x^8 + 1).
bool PairsEquivalent(const SolvedCrc& solved) {
    const int universalSteps = Gcd(GeneratorOf(solved.model), Gf2Poly::FromValue(0x101)).Degree();
    return !solved.initSteps.empty() && static_cast<int>(solved.initSteps.size()) == universalSteps;
}

// Models wider than the solved one, such as those above 64 bits, never match.
std::vector<const CrcModel*> NamedModels(const SolvedCrc& solved,
                                         std::span<const CrcModel> catalogue) {
    std::vector<const CrcModel*> named;
    const CrcModel& m = solved.model;
    for (const CrcModel& known : catalogue) {
        if (known.width != m.width || known.poly != m.poly || known.refin != m.refin ||
            known.refout != m.refout)
            continue;
        if (InGroup(solved, Low64(known.init)) &&
            XoroutFor(solved, Low64(known.init)) == Low64(known.xorout))
            named.push_back(&known);
    }
    return named;
}

// The answer in full, with the pair of init and xorout to show: the catalogue's, else init 0,
// else init all ones, else the solver's.
IdentifiedChecksum Present(const Candidate& candidate) {
    IdentifiedChecksum found;
    found.framing = candidate.framing;
    found.redundancyBits = candidate.redundancyBits;
    found.width = candidate.Width();
    if (candidate.arithmetic) {
        found.family = candidate.arithmetic->family;
        found.arithmetic = *candidate.arithmetic;
        return found;
    }
    const SolvedCrc& solved = candidate.crc;
    found.family = ChecksumFamily::Crc;
    found.feed = candidate.feed;
    found.crc = solved.model;
    found.initSteps = solved.initSteps;
    found.xoroutSteps = solved.xoroutSteps;
    found.pairsEquivalent = candidate.pairsEquivalent;
    if (!candidate.named.empty()) {
        found.crc = *candidate.named.front();
        for (auto known = candidate.named.begin() + 1; known != candidate.named.end(); ++known)
            found.sameAs.push_back((*known)->name);
        return found;
    }
    const CrcModel& m = solved.model;
    for (const std::uint64_t init : {std::uint64_t{0}, Low64(CrcMask(m.width))}) {
        if (init == Low64(m.init))
            break;
        if (InGroup(solved, init)) {
            found.crc =
                MakeCrcModel(m.width, m.poly, init, m.refin, m.refout, XoroutFor(solved, init));
            break;
        }
    }
    return found;
}

std::vector<int> WidthsFor(int checksumBytes, const IdentifyOptions& options) {
    std::vector<int> widths;
    for (int width = 8 * checksumBytes; width > 8 * checksumBytes - 8 && width >= 1; --width) {
        if (options.widths.empty() ||
            std::find(options.widths.begin(), options.widths.end(), width) != options.widths.end())
            widths.push_back(width);
    }
    return widths;
}

template <typename Compute>
bool ReproducesEvery(std::span<const SplitFrame> splits, Compute compute) {
    return std::all_of(splits.begin(), splits.end(), [&](const SplitFrame& split) {
        return compute(split.covered) == split.value;
    });
}

// A CRC unit that reads memory as words shifts in each word's bytes from its most significant
// one (unreflected) or from its least significant one (reflected): a byte CRC of the data with
// each word's bytes turned round when the word's order in memory is the other one. So a CRC fed
// little-endian words to an unreflected register, or big-endian ones to a reflected register, is
// a byte CRC of the turned data; the other two orders are byte CRCs of the data as it is.
[[nodiscard]] CrcFeed WordFeed(std::size_t wordSize, bool refin) {
    if (wordSize == 2)
        return refin ? CrcFeed::Be16 : CrcFeed::Le16;
    return refin ? CrcFeed::Be32 : CrcFeed::Le32;
}

// The covered bytes of every frame with each word turned round, kept for the whole search so
// that the catalogue trial's remembered CRCs stay tied to their bytes.
class WordFeeds {
  public:
    // Nothing when some frame's covered bytes are no whole number of words.
    std::optional<std::vector<SplitFrame>> Turn(std::span<const SplitFrame> splits,
                                                std::size_t wordSize) {
        for (const SplitFrame& split : splits) {
            if (split.covered.size() % wordSize != 0)
                return std::nullopt;
        }
        std::vector<SplitFrame> turned;
        for (const SplitFrame& split : splits) {
            std::vector<std::uint8_t>& bytes =
                store_.emplace_back(split.covered.begin(), split.covered.end());
            for (auto word = bytes.begin(); word != bytes.end();
                 word += static_cast<std::ptrdiff_t>(wordSize))
                std::reverse(word, word + static_cast<std::ptrdiff_t>(wordSize));
            turned.push_back({bytes, split.value});
        }
        return turned;
    }

  private:
    std::deque<std::vector<std::uint8_t>> store_;
};

// What the search gathers over all framings.
struct Gathered {
    std::vector<Candidate> candidates;
    bool truncated = false;
    bool polynomialOpen = false;
    bool tooLongToFactor = false;
};

// The frames' samples for the solver.
std::vector<CrcSample> SamplesOf(std::span<const SplitFrame> splits) {
    std::vector<CrcSample> samples;
    for (const SplitFrame& split : splits)
        samples.push_back({split.covered, split.value});
    return samples;
}

// The bits the frames' largest checksum value needs: no narrower CRC gives it.
int BitsNeeded(std::span<const SplitFrame> splits) {
    std::uint64_t largest = 0;
    for (const SplitFrame& split : splits)
        largest = std::max(largest, split.value);
    return std::bit_width(largest);
}

// A solved CRC, once checked against every frame.
void AddSolved(std::span<const SplitFrame> splits, const Framing& framing,
               const IdentifyOptions& options, SolvedCrc solved, Gathered& gathered) {
    CrcEngine engine(solved.model);
    if (!ReproducesEvery(splits, [&](Bytes m) {
            engine.Reset();
            engine.Update(m);
            return Low64(engine.Value());
        }))
        return;
    if (gathered.candidates.size() >= kMostCollected) {
        gathered.truncated = true;
        return;
    }
    Candidate candidate{std::nullopt, std::move(solved), framing, {}, false};
    candidate.named = NamedModels(candidate.crc, options.catalogue);
    candidate.pairsEquivalent = PairsEquivalent(candidate.crc);
    gathered.candidates.push_back(std::move(candidate));
}

void MatchCrcs(std::span<const SplitFrame> splits, const Framing& framing,
               const IdentifyOptions& options, GcdMemo& gcds, Gathered& gathered) {
    const std::vector<CrcSample> samples = SamplesOf(splits);
    const int needed = BitsNeeded(splits);
    for (const int width : WidthsFor(framing.checksumBytes, options)) {
        if (width < needed)
            continue;
        for (const bool refin : {false, true}) {
            for (const bool refout : {false, true}) {
                CrcSolution solution =
                    SolveCrc(samples, width, refin, refout, options.limit, &gcds);
                gathered.truncated = gathered.truncated || solution.truncated;
                gathered.polynomialOpen = gathered.polynomialOpen || solution.polynomialOpen;
                gathered.tooLongToFactor = gathered.tooLongToFactor || solution.tooLongToFactor;
                for (SolvedCrc& solved : solution.models)
                    AddSolved(splits, framing, options, std::move(solved), gathered);
            }
        }
    }
}

// The CRCs whose polynomial divides one of `within`, in the order MatchCrcs would find them.
void MatchDivisors(std::span<const SplitFrame> splits, const Framing& framing,
                   const IdentifyOptions& options, std::span<const Gf2Poly> within,
                   Gathered& gathered) {
    const std::vector<CrcSample> samples = SamplesOf(splits);
    const int needed = BitsNeeded(splits);
    for (const int width : WidthsFor(framing.checksumBytes, options)) {
        if (width < needed)
            continue;
        std::vector<Gf2Poly> generators;
        for (const Gf2Poly& polynomial : within) {
            bool more = false;
            for (const Gf2Poly& divisor :
                 DivisorsOfDegree(polynomial, width, options.limit, &more)) {
                if (divisor.Coefficient(0) &&
                    std::find(generators.begin(), generators.end(), divisor) == generators.end())
                    generators.push_back(divisor);
            }
            gathered.truncated = gathered.truncated || more;
        }
        for (const bool refin : {false, true}) {
            for (const bool refout : {false, true}) {
                for (const Gf2Poly& generator : generators) {
                    std::optional<SolvedCrc> solved =
                        SolveCrcWithPolynomial(samples, generator, refin, refout);
                    if (solved)
                        AddSolved(splits, framing, options, std::move(*solved), gathered);
                }
            }
        }
    }
}

bool WidthAsked(const IdentifyOptions& options, int width) {
    return options.widths.empty() ||
           std::find(options.widths.begin(), options.widths.end(), width) != options.widths.end();
}

void MatchArithmetic(std::span<const SplitFrame> splits, const Framing& framing,
                     const IdentifyOptions& options, Gathered& gathered) {
    for (const ArithmeticChecksum& checksum : ArithmeticChecksums()) {
        if ((checksum.width + 7) / 8 != framing.checksumBytes ||
            !WidthAsked(options, checksum.width))
            continue;
        if (ReproducesEvery(splits, [&](Bytes m) { return ComputeChecksum(checksum, m); })) {
            Candidate candidate;
            candidate.arithmetic = checksum;
            candidate.framing = framing;
            gathered.candidates.push_back(std::move(candidate));
        }
    }
}

// The catalogue's CRCs, each with an engine made once; a frame's CRC is kept for the framings
// that cover the same bytes.
class CatalogueTrial {
  public:
    explicit CatalogueTrial(std::span<const CrcModel> catalogue) {
        for (const CrcModel& model : catalogue) {
            if (model.width <= 64)
                models_.push_back({&model, CrcEngine(model), {}});
        }
    }

    void Match(std::span<const SplitFrame> splits, const Framing& framing,
               const IdentifyOptions& options, Gathered& gathered) {
        const int needed = BitsNeeded(splits);
        const std::size_t firstNew = gathered.candidates.size();
        for (Model& model : models_) {
            const int width = model.model->width;
            if ((width + 7) / 8 != framing.checksumBytes || width < needed ||
                !WidthAsked(options, width))
                continue;
            if (!ReproducesEvery(splits, [&](Bytes m) { return model.CrcOf(m); }))
                continue;
            // Models that fit the same frames with the same polynomial and bit order are one
            // answer under several names.
            const auto group =
                std::find_if(gathered.candidates.begin() + static_cast<std::ptrdiff_t>(firstNew),
                             gathered.candidates.end(), [&](const Candidate& c) {
                                 return SameGroup(c.crc.model, *model.model);
                             });
            if (group != gathered.candidates.end()) {
                group->named.push_back(model.model);
                continue;
            }
            Candidate candidate;
            candidate.crc.model = *model.model;
            candidate.framing = framing;
            candidate.named = {model.model};
            candidate.catalogued = true;
            gathered.candidates.push_back(std::move(candidate));
        }
    }

  private:
    static bool SameGroup(const CrcModel& a, const CrcModel& b) {
        return a.width == b.width && a.poly == b.poly && a.refin == b.refin && a.refout == b.refout;
    }

    struct Model {
        const CrcModel* model;
        CrcEngine engine;
        std::map<std::pair<const std::uint8_t*, std::size_t>, std::uint64_t> known;

        std::uint64_t CrcOf(Bytes message) {
            const auto key = std::pair(message.data(), message.size());
            if (const auto found = known.find(key); found != known.end())
                return found->second;
            engine.Reset();
            engine.Update(message);
            return known[key] = Low64(engine.Value());
        }
    };
    std::vector<Model> models_;
};

// Without solving, each catalogued CRC the trial found from `first` on still gets the steps of
// init and xorout the frames leave open, as a solved one would lend it.
void AddOpenSteps(std::span<const SplitFrame> splits, std::size_t first, Gathered& gathered) {
    const std::vector<CrcSample> samples = SamplesOf(splits);
    for (std::size_t i = first; i < gathered.candidates.size(); ++i) {
        Candidate& candidate = gathered.candidates[i];
        const CrcModel& model = candidate.crc.model;
        if (!candidate.catalogued)
            continue;
        const std::optional<SolvedCrc> solved =
            SolveCrcWithPolynomial(samples, GeneratorOf(model), model.refin, model.refout);
        if (!solved)
            continue;
        candidate.crc.initSteps = solved->initSteps;
        candidate.crc.xoroutSteps = solved->xoroutSteps;
        candidate.pairsEquivalent = PairsEquivalent(candidate.crc);
    }
}

// A solved CRC that the catalogue trial found already in the same framing lends it its group of
// init and xorout pairs and is dropped.
void MergeSolvedIntoCatalogued(std::vector<Candidate>& candidates) {
    std::vector<Candidate> merged;
    for (Candidate& candidate : candidates) {
        if (!candidate.arithmetic && !candidate.catalogued && !candidate.named.empty()) {
            const auto same = std::find_if(merged.begin(), merged.end(), [&](const Candidate& c) {
                return c.catalogued && c.framing == candidate.framing && c.feed == candidate.feed &&
                       std::find(c.named.begin(), c.named.end(), candidate.named.front()) !=
                           c.named.end();
            });
            if (same != merged.end()) {
                same->crc.initSteps = candidate.crc.initSteps;
                same->crc.xoroutSteps = candidate.crc.xoroutSteps;
                same->pairsEquivalent = candidate.pairsEquivalent;
                same->named = candidate.named;
                continue;
            }
        }
        merged.push_back(std::move(candidate));
    }
    candidates = std::move(merged);
}

// What the redundancy of an answer is reckoned from.
struct Evidence {
    // Frames that differ from each other.
    int distinctFrames = 0;
    double framingBits = 0;
    double catalogueBits = 0;
    double arithmeticBits = 0;
};

// The bits of one frame's field that tell a checksum this wide from others. Those above its width
// are zero for every checksum as narrow, right or wrong, so they are not counted: else a chance
// fit of a narrow CRC inside the zero-topped field of a wider one would look confirmed.
int BitsPerFrame(int width, int checksumBytes) {
    return std::min(8 * checksumBytes, width);
}

int RedundancyBits(const Candidate& candidate, const Evidence& evidence,
                   const IdentifyOptions& options) {
    const int seen =
        BitsPerFrame(candidate.Width(), candidate.framing.checksumBytes) * evidence.distinctFrames;
    double chosen = evidence.framingBits;
    if (candidate.arithmetic) {
        chosen += evidence.arithmeticBits;
    } else if (!candidate.named.empty()) {
        chosen += evidence.catalogueBits;
    } else {
        // The polynomial's W - 1 bits (its x^0 term is always set), init and xorout less the
        // steps the frames leave open, both bit orders, and the widths tried in these bytes.
        const int width = candidate.crc.model.width;
        const auto steps = static_cast<int>(candidate.crc.initSteps.size());
        const auto widths = WidthsFor(candidate.framing.checksumBytes, options).size();
        chosen += (width - 1) + 2 * width - steps + 2 + std::log2(static_cast<double>(widths));
    }
    return static_cast<int>(std::floor(seen - chosen));
}

Evidence EvidenceOf(std::span<const Frame> frames, std::size_t framings,
                    std::span<const CrcModel> catalogue) {
    Evidence evidence;
    std::set<std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>>> distinct;
    for (const Frame& frame : frames)
        distinct.emplace(frame.bytes, frame.checksum.value_or(std::vector<std::uint8_t>{}));
    evidence.distinctFrames = static_cast<int>(distinct.size());
    evidence.framingBits = std::log2(static_cast<double>(std::max<std::size_t>(framings, 1)));
    const auto models = std::count_if(catalogue.begin(), catalogue.end(),
                                      [](const CrcModel& model) { return model.width <= 64; });
    evidence.catalogueBits = std::log2(static_cast<double>(std::max<std::ptrdiff_t>(models, 1)));
    evidence.arithmeticBits = std::log2(static_cast<double>(ArithmeticChecksums().size()));
    return evidence;
}

// Likeliest first: the most redundancy, then named, filling the checksum's bytes, at the end,
// covering every byte.
auto Rank(const Candidate& candidate) {
    const bool named = candidate.arithmetic || !candidate.named.empty();
    const Framing& framing = candidate.framing;
    return std::tuple(-candidate.redundancyBits, !named, candidate.feed != CrcFeed::Bytes,
                      candidate.Width() != 8 * framing.checksumBytes,
                      framing.position == ChecksumPosition::Start,
                      framing.skipStart + framing.skipEnd);
}

// Whether `narrow` checks part of the field `wide` checks, from the same end.
bool FieldInside(const Framing& narrow, const Framing& wide) {
    return narrow.position == wide.position && narrow.position != ChecksumPosition::Apart &&
           narrow.encoding == wide.encoding && narrow.skipStart == wide.skipStart &&
           narrow.skipEnd == wide.skipEnd && narrow.separator == wide.separator &&
           narrow.checksumBytes < wide.checksumBytes;
}

bool DividesWider(const Candidate& narrow, const Candidate& wide) {
    if (narrow.arithmetic || wide.arithmetic || narrow.crc.model.refin != wide.crc.model.refin)
        return false;
    return (GeneratorOf(wide.crc.model) % GeneratorOf(narrow.crc.model)).IsZero();
}

// Puts each answer that checks part of a surer answer's field under that answer. Only the
// first `limit` answers that stand alone are looked at as wider ones. A wider answer that is not
// confirmed takes only the CRCs its polynomial implies: another narrower one may be the true
// answer and the wider one a coincidence.
void GroupImplied(std::vector<Candidate>& candidates, std::size_t limit) {
    std::vector<std::size_t> alone;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        Candidate& narrow = candidates[i];
        for (const std::size_t w : alone) {
            Candidate& wide = candidates[w];
            if (wide.redundancyBits > narrow.redundancyBits &&
                FieldInside(narrow.framing, wide.framing) &&
                (wide.redundancyBits >= kConfirmingRedundancyBits || DividesWider(narrow, wide))) {
                narrow.implied = true;
                wide.alsoHolds.push_back(i);
                break;
            }
        }
        if (!narrow.implied && alone.size() < limit)
            alone.push_back(i);
    }
}

IdentificationAdvice AdviceFor(const Identification& result, const Evidence& evidence) {
    if (evidence.distinctFrames < 2)
        return IdentificationAdvice::Copies;
    if (result.found.empty() && result.tooLongToFactor)
        return IdentificationAdvice::TooLongToFactor;
    if (result.found.empty())
        return result.polynomialOpen ? IdentificationAdvice::PolynomialOpen
                                     : IdentificationAdvice::None;
    const IdentifiedChecksum& best = result.found.front();
    if (!Confirmed(best))
        return IdentificationAdvice::MoreFrames;
    if (result.found.size() > 1 && Confirmed(result.found[1]))
        return IdentificationAdvice::SeveralConfirmed;
    if (!best.initSteps.empty() && !best.pairsEquivalent)
        return IdentificationAdvice::InitOpen;
    return IdentificationAdvice::None;
}

} // namespace

std::string NameOf(const IdentifiedChecksum& checksum) {
    return checksum.family == ChecksumFamily::Crc ? checksum.crc.name
                                                  : ChecksumName(checksum.arithmetic);
}

std::optional<PanelBoxes> PanelBoxesFor(const CrcModel& model) {
    if (!model.refin || !model.refout || model.xorout != 0 ||
        (model.width != 8 && model.width != 16))
        return std::nullopt;
    // The panel's registers shift right, so they hold the reflected register. Its CRC-8 box
    // holds the reflected polynomial shifted left by one, the top bit implied.
    const auto hex = [&](CrcValue value) {
        return FormatHex(static_cast<std::int32_t>(value), model.width / 4);
    };
    const CrcValue poly = ReflectBits(model.poly, model.width);
    return PanelBoxes{hex(ReflectBits(model.init, model.width)),
                      hex(model.width == 8 ? (poly << 1) & 0xFF : poly)};
}

namespace {

// Which CRCs a search of the framings solves for.
struct CrcSearch {
    bool solve = true;
    // When set, only those whose polynomial divides one of these.
    std::optional<std::vector<Gf2Poly>> within;
};

// What the search of one framing finds, and how many framings and feeds it tried.
struct FramingFindings {
    Gathered gathered;
    std::size_t tried = 0;
    // Where the candidates of each feed tried end: the bytes as they are, then turned words.
    std::vector<std::size_t> feedEnds;
};

// The search of one framing, with a catalogue trial and turned words kept by one thread and the
// gcds shared by all. With `named`, this framing's findings of a search that solved for no CRC,
// its other checksums and catalogued CRCs are taken from there rather than tried again.
FramingFindings SearchFraming(std::span<const Frame> frames, const Framing& framing,
                              const IdentifyOptions& options, const CrcSearch& crcs,
                              const FramingFindings* named, CatalogueTrial& catalogue,
                              WordFeeds& wordFeeds, GcdMemo& gcds) {
    FramingFindings findings;
    std::vector<SplitFrame> splits;
    for (const Frame& frame : frames) {
        const std::optional<SplitFrame> split = Split(frame, framing);
        if (!split)
            return findings;
        splits.push_back(*split);
    }
    Gathered& gathered = findings.gathered;
    // One feed's candidates: the other checksums (of the bytes as they are) and catalogued CRCs,
    // then the CRCs solved for.
    const auto searchFeed = [&](std::span<const SplitFrame> split, bool asTheyAre) {
        const std::size_t first = gathered.candidates.size();
        if (named != nullptr) {
            const auto begin = named->gathered.candidates.begin();
            const std::size_t feed = findings.feedEnds.size();
            gathered.candidates.insert(
                gathered.candidates.end(),
                begin + static_cast<std::ptrdiff_t>(feed == 0 ? 0 : named->feedEnds[feed - 1]),
                begin + static_cast<std::ptrdiff_t>(named->feedEnds[feed]));
        } else {
            if (asTheyAre)
                MatchArithmetic(split, framing, options, gathered);
            catalogue.Match(split, framing, options, gathered);
        }
        if (!crcs.solve)
            AddOpenSteps(split, first, gathered);
        else if (crcs.within)
            MatchDivisors(split, framing, options, *crcs.within, gathered);
        else
            MatchCrcs(split, framing, options, gcds, gathered);
        findings.feedEnds.push_back(gathered.candidates.size());
        return first;
    };
    searchFeed(splits, true);
    ++findings.tried;
    for (const std::size_t wordSize : {2, 4}) {
        const std::optional<std::vector<SplitFrame>> turned = wordFeeds.Turn(splits, wordSize);
        if (!turned)
            continue;
        for (std::size_t i = searchFeed(*turned, false); i < gathered.candidates.size(); ++i)
            gathered.candidates[i].feed =
                WordFeed(wordSize, gathered.candidates[i].crc.model.refin);
        findings.tried += 2;
    }
    return findings;
}

// Every framing searched, the framings shared out among threads since each is searched on its
// own; the findings are joined in the framings' order, so the answers are the same for any
// number of threads.
std::vector<FramingFindings> SearchFramings(std::span<const Frame> frames,
                                            std::span<const Framing> framings,
                                            const IdentifyOptions& options, const CrcSearch& crcs,
                                            const std::vector<FramingFindings>* named = nullptr) {
    std::vector<FramingFindings> findings(framings.size());
    std::atomic<std::size_t> next{0};
    GcdMemo gcds;
    // A failure on a thread (memory, say) ends the search and is thrown to the caller.
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto work = [&] {
        try {
            CatalogueTrial catalogue(options.catalogue);
            WordFeeds wordFeeds;
            for (std::size_t i = next++; i < framings.size(); i = next++)
                findings[i] = SearchFraming(frames, framings[i], options, crcs,
                                            named != nullptr ? &(*named)[i] : nullptr, catalogue,
                                            wordFeeds, gcds);
        } catch (...) {
            next = framings.size();
            const std::lock_guard lock(failureMutex);
            if (!failure)
                failure = std::current_exception();
        }
    };
    const unsigned threads = std::min<std::size_t>(
        options.threads != 0 ? options.threads : std::max(1U, std::thread::hardware_concurrency()),
        framings.size());
    {
        std::vector<std::jthread> helpers;
        for (unsigned t = 1; t < threads; ++t)
            helpers.emplace_back(work);
        work();
    }
    if (failure)
        std::rethrow_exception(failure);
    return findings;
}

// The framings' findings in order, the solved CRCs kept to the most collected.
Gathered Join(std::vector<FramingFindings>& findings, std::size_t& tried) {
    Gathered joined;
    for (FramingFindings& part : findings) {
        tried += part.tried;
        Gathered& gathered = part.gathered;
        for (Candidate& candidate : gathered.candidates) {
            const bool solved = !candidate.arithmetic && !candidate.catalogued;
            if (solved && joined.candidates.size() >= kMostCollected) {
                joined.truncated = true;
                continue;
            }
            joined.candidates.push_back(std::move(candidate));
        }
        joined.truncated = joined.truncated || gathered.truncated;
        joined.polynomialOpen = joined.polynomialOpen || gathered.polynomialOpen;
        joined.tooLongToFactor = joined.tooLongToFactor || gathered.tooLongToFactor;
    }
    return joined;
}

// The framings' findings joined, graded and ranked.
struct Search {
    Gathered gathered;
    Evidence evidence;
};

Search Ranked(std::vector<FramingFindings> findings, std::span<const Frame> frames,
              const IdentifyOptions& options) {
    std::size_t tried = 0;
    Search search{Join(findings, tried), EvidenceOf(frames, tried, options.catalogue)};
    std::vector<Candidate>& candidates = search.gathered.candidates;
    MergeSolvedIntoCatalogued(candidates);
    for (Candidate& candidate : candidates)
        candidate.redundancyBits = RedundancyBits(candidate, search.evidence, options);
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return Rank(a) < Rank(b); });
    return search;
}

// When the likeliest answer of the catalogue and the other checksums is confirmed by
// kSureRedundancyBits or more: the polynomials of the CRCs that the answers to be listed imply,
// a catalogued CRC's own and XOR-8's x^8 + 1 (the XOR of the bytes is the message modulo it).
std::optional<std::vector<Gf2Poly>> SureNarrowing(std::span<const Candidate> ranked) {
    if (ranked.empty() || (!ranked.front().catalogued && !ranked.front().arithmetic) ||
        ranked.front().redundancyBits < kSureRedundancyBits)
        return std::nullopt;
    std::vector<Gf2Poly> polynomials;
    const auto add = [&](const Gf2Poly& polynomial) {
        if (std::find(polynomials.begin(), polynomials.end(), polynomial) == polynomials.end())
            polynomials.push_back(polynomial);
    };
    const int leastListed = ranked.front().redundancyBits - kConfirmingRedundancyBits;
    for (const Candidate& candidate : ranked) {
        if (candidate.redundancyBits < leastListed)
            break;
        if (candidate.catalogued) {
            add(GeneratorOf(candidate.crc.model));
        } else if (candidate.arithmetic && candidate.arithmetic->family == ChecksumFamily::Xor) {
            add(Gf2Poly::Monomial(8) ^ Gf2Poly::FromValue(1));
        }
    }
    return polynomials;
}

} // namespace

Identification IdentifyChecksum(std::span<const Frame> frames, const IdentifyOptions& options) {
    Identification result;
    const std::vector<Framing> framings = FramingsFor(frames, options.uncovered);
    using Solving = IdentifyOptions::Solving;
    // The longest frame sets the length of the multiples, and so what solving costs.
    const bool longFrames = std::any_of(frames.begin(), frames.end(), [&](const Frame& frame) {
        return frame.bytes.size() >= options.longFrameBytes;
    });
    CrcSearch crcs;
    crcs.solve = options.solving != Solving::None;
    std::vector<FramingFindings> named;
    if (options.solving == Solving::UnlessSure && longFrames) {
        // The catalogue and the other checksums first: when they leave no room, only the CRCs
        // their answers imply are solved for.
        named = SearchFramings(frames, framings, options, {false, std::nullopt});
        crcs.within = SureNarrowing(Ranked(named, frames, options).gathered.candidates);
        result.narrowed = crcs.within.has_value();
    }
    Search search =
        Ranked(SearchFramings(frames, framings, options, crcs, result.narrowed ? &named : nullptr),
               frames, options);
    Gathered& gathered = search.gathered;
    const Evidence& evidence = search.evidence;
    std::vector<Candidate>& candidates = gathered.candidates;
    GroupImplied(candidates, options.limit);
    result.total = candidates.size();
    result.truncated = gathered.truncated;
    result.polynomialOpen = gathered.polynomialOpen;
    result.tooLongToFactor = gathered.tooLongToFactor;
    // Both fitting every frame, an answer with r fewer bits of redundancy is 2^-r times as likely
    // as the likeliest: once that is confirmed, those 2^-16 times as likely are not listed.
    const bool bestConfirmed =
        !candidates.empty() && candidates.front().redundancyBits >= kConfirmingRedundancyBits;
    const int leastListed = bestConfirmed
                                ? candidates.front().redundancyBits - kConfirmingRedundancyBits
                                : std::numeric_limits<int>::min();
    for (const Candidate& candidate : candidates) {
        if (candidate.implied || candidate.redundancyBits < leastListed)
            continue;
        if (result.found.size() == options.limit) {
            result.truncated = true;
            break;
        }
        IdentifiedChecksum found = Present(candidate);
        for (const std::size_t i : candidate.alsoHolds) {
            const bool divides = DividesWider(candidates[i], candidate);
            if (found.alsoHolds.size() == options.limit ||
                (!divides && candidates[i].redundancyBits < kConfirmingRedundancyBits))
                continue;
            found.alsoHolds.push_back(Present(candidates[i]));
            found.alsoHolds.back().dividesWider = divides;
        }
        result.found.push_back(std::move(found));
    }
    result.advice = AdviceFor(result, evidence);
    if (result.advice == IdentificationAdvice::MoreFrames) {
        const IdentifiedChecksum& best = result.found.front();
        const int perFrame = BitsPerFrame(best.width, best.framing.checksumBytes);
        result.moreFrames =
            (kConfirmingRedundancyBits - best.redundancyBits + perFrame - 1) / perFrame;
    }
    return result;
}

} // namespace kelvo
