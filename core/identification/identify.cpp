#include "core/identification/identify.h"

#include <algorithm>
#include <bit>
#include <tuple>

#include "core/crc/crc_engine.h"
#include "core/crc/gf2_poly.h"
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
    const CrcModel& m = solved.model;
    const Gf2Poly generator = Gf2Poly::Monomial(m.width) ^ Gf2Poly::FromValue(Low64(m.poly));
    const int universalSteps = Gcd(generator, Gf2Poly::FromValue(0x101)).Degree();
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
    if (candidate.arithmetic) {
        found.family = candidate.arithmetic->family;
        found.arithmetic = *candidate.arithmetic;
        found.width = candidate.arithmetic->width;
        return found;
    }
    const SolvedCrc& solved = candidate.crc;
    found.family = ChecksumFamily::Crc;
    found.width = solved.model.width;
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
        if (init != Low64(m.init) && InGroup(solved, init)) {
            found.crc =
                MakeCrcModel(m.width, m.poly, init, m.refin, m.refout, XoroutFor(solved, init));
            break;
        }
        if (init == Low64(m.init))
            break;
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

// What the search gathers over all framings.
struct Gathered {
    std::vector<Candidate> candidates;
    bool truncated = false;
    bool polynomialOpen = false;
    bool manyPolynomials = false;
    bool initOpen = false;
};

void MatchArithmetic(std::span<const SplitFrame> splits, const Framing& framing,
                     const IdentifyOptions& options, Gathered& gathered) {
    for (const ArithmeticChecksum& checksum : ArithmeticChecksums()) {
        if ((checksum.width + 7) / 8 != framing.checksumBytes ||
            (!options.widths.empty() && std::find(options.widths.begin(), options.widths.end(),
                                                  checksum.width) == options.widths.end()))
            continue;
        if (ReproducesEvery(splits, [&](Bytes m) { return ComputeChecksum(checksum, m); }))
            gathered.candidates.push_back({checksum, {}, framing, {}, false});
    }
}

void MatchCrcs(std::span<const SplitFrame> splits, const Framing& framing,
               const IdentifyOptions& options, Gathered& gathered) {
    std::vector<CrcSample> samples;
    std::uint64_t largest = 0;
    for (const SplitFrame& split : splits) {
        samples.push_back({split.covered, split.value});
        largest = std::max(largest, split.value);
    }
    const int needed = std::bit_width(largest);
    for (const int width : WidthsFor(framing.checksumBytes, options)) {
        if (width < needed)
            continue;
        for (const bool refin : {false, true}) {
            for (const bool refout : {false, true}) {
                CrcSolution solution = SolveCrc(samples, width, refin, refout, options.limit);
                gathered.truncated = gathered.truncated || solution.truncated;
                gathered.polynomialOpen = gathered.polynomialOpen || solution.polynomialOpen;
                gathered.manyPolynomials = gathered.manyPolynomials || solution.models.size() > 1;
                for (SolvedCrc& solved : solution.models) {
                    CrcEngine engine(solved.model);
                    if (!ReproducesEvery(splits, [&](Bytes m) {
                            engine.Reset();
                            engine.Update(m);
                            return Low64(engine.Value());
                        }))
                        continue;
                    if (gathered.candidates.size() >= kMostCollected) {
                        gathered.truncated = true;
                        continue;
                    }
                    Candidate candidate{std::nullopt, std::move(solved), framing, {}, false};
                    candidate.named = NamedModels(candidate.crc, options.catalogue);
                    candidate.pairsEquivalent = PairsEquivalent(candidate.crc);
                    gathered.initOpen = gathered.initOpen || (!candidate.crc.initSteps.empty() &&
                                                              !candidate.pairsEquivalent);
                    gathered.candidates.push_back(std::move(candidate));
                }
            }
        }
    }
}

// Likeliest first: named, filling the checksum's bytes, at the end, covering every byte.
auto Rank(const Candidate& candidate) {
    const bool named = candidate.arithmetic || !candidate.named.empty();
    const int width =
        candidate.arithmetic ? candidate.arithmetic->width : candidate.crc.model.width;
    const Framing& framing = candidate.framing;
    return std::tuple(!named, width != 8 * framing.checksumBytes,
                      framing.position == ChecksumPosition::Start,
                      framing.skipStart + framing.skipEnd);
}

IdentificationAdvice AdviceFor(const Identification& result, const Gathered& gathered) {
    if (result.found.empty() && result.polynomialOpen)
        return IdentificationAdvice::PolynomialOpen;
    if (result.truncated || gathered.manyPolynomials)
        return IdentificationAdvice::ManyModels;
    if (gathered.initOpen)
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

Identification IdentifyChecksum(std::span<const Frame> frames, const IdentifyOptions& options) {
    Identification result;
    Gathered gathered;
    for (const Framing& framing : FramingsFor(frames, options.uncovered)) {
        std::vector<SplitFrame> splits;
        for (const Frame& frame : frames) {
            const std::optional<SplitFrame> split = Split(frame, framing);
            if (!split)
                break;
            splits.push_back(*split);
        }
        if (splits.size() != frames.size())
            continue;
        MatchArithmetic(splits, framing, options, gathered);
        MatchCrcs(splits, framing, options, gathered);
    }
    std::vector<Candidate>& candidates = gathered.candidates;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return Rank(a) < Rank(b); });
    result.total = candidates.size();
    result.truncated = gathered.truncated || candidates.size() > options.limit;
    result.polynomialOpen = gathered.polynomialOpen;
    for (std::size_t i = 0; i < std::min(candidates.size(), options.limit); ++i)
        result.found.push_back(Present(candidates[i]));
    result.advice = AdviceFor(result, gathered);
    return result;
}

} // namespace kelvo
