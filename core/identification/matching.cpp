/*
 * Finds the checksums that reproduce the recorded value in every split frame: CRCs solved for each
 * width and bit order the field allows, CRCs whose polynomial divides given polynomials,
 * catalogued CRCs run directly, and arithmetic checksums. Every solved CRC goes through AddSolved,
 * which reruns a CrcEngine over each frame before appending a Candidate, names it from the
 * catalogue and stops adding at kMostCollected. FirstGcdBatch collects first-gcd requests across
 * feeds with Ask, then Find computes them in one GcdMemo::Gcds call and hands each result to the
 * FirstGcds it was asked for. Results build up in a shared Gathered, whose truncated,
 * polynomialOpen and tooLongToFactor flags are only ever ORed in here.
 */
#include "core/identification/matching.h"

#include <algorithm>
#include <bit>
#include <optional>

#include "core/gf2/factoring.h"
#include "core/identification/crc_solver.h"

namespace kelvo {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Models wider than the solved one, such as those above 64 bits, never match.
std::vector<const CrcModel*> NamedModels(const SolvedCrc& solved,
                                         std::span<const CrcModel> catalogue) {
    // A catalogue model names the solved CRC when width, polynomial and both bit orders agree, and
    // its init lies in the solved group of inits with the matching xorout; init and xorout are
    // compared on their low 64 bits.
    std::vector<const CrcModel*> named;
    const CrcModel& m = solved.model;
    for (const CrcModel& known : catalogue) {
        if (known.width != m.width || known.poly != m.poly || known.refin != m.refin ||
            known.refout != m.refout)
            continue;
        // Init alone is not enough, since the group holds several inits: the catalogued xorout
        // must equal the one the solved CRC pairs with that init.
        if (InGroup(solved, Low64(known.init)) &&
            XoroutFor(solved, Low64(known.init)) == Low64(known.xorout))
            named.push_back(&known);
    }
    return named;
}

template <typename Compute>
bool ReproducesEvery(std::span<const SplitFrame> splits, Compute compute) {
    // True only if compute gives every frame's recorded value from its covered bytes; all_of stops
    // at the first mismatch, and an empty span gives true.
    return std::all_of(splits.begin(), splits.end(), [&](const SplitFrame& split) {
        return compute(split.covered) == split.value;
    });
}

// The frames' samples for the solver.
std::vector<CrcSample> SamplesOf(std::span<const SplitFrame> splits) {
    std::vector<CrcSample> samples;
    for (const SplitFrame& split : splits)
        samples.push_back({split.covered, split.value});
    return samples;
}

// The bits the frames' largest checksum value needs: no narrower CRC gives it.
int BitsNeeded(std::span<const SplitFrame> splits) {
    // Example: values 0x1F and 0x80 give largest 0x80, bit_width 8, so widths below 8 are skipped;
    // all-zero values give 0 and rule out no width.
    std::uint64_t largest = 0;
    for (const SplitFrame& split : splits)
        largest = std::max(largest, split.value);
    return std::bit_width(largest);
}

// A solved CRC, once checked against every frame.
void AddSolved(std::span<const SplitFrame> splits, const Framing& framing,
               const IdentifyOptions& options, SolvedCrc solved, Gathered& gathered) {
    // One engine serves every frame, reset before each so no register state carries from one frame
    // to the next.
    CrcEngine engine(solved.model);
    if (!ReproducesEvery(splits, [&](Bytes m) {
            engine.Reset();
            engine.Update(m);
            return Low64(engine.Value());
        }))
        return;
    // The check against the frames comes before the cap, so truncated is set only when a further
    // verified CRC would have been added.
    if (gathered.candidates.size() >= kMostCollected) {
        gathered.truncated = true;
        return;
    }
    Candidate candidate{std::nullopt, std::move(solved), framing, {}, false};
    // Names and pair equivalence are worked out only for candidates that are kept.
    candidate.named = NamedModels(candidate.crc, options.catalogue);
    candidate.pairsEquivalent = PairsEquivalent(candidate.crc);
    gathered.candidates.push_back(std::move(candidate));
}

bool WidthAsked(const IdentifyOptions& options, int width) {
    // An empty widths list asks for every width.
    return options.widths.empty() ||
           std::find(options.widths.begin(), options.widths.end(), width) != options.widths.end();
}

// Whether leaving the field out gives what taking it as zero does, so that one answer, the zero
// field as RFC 1071 words it, says both: zero bytes add nothing to a sum or XOR that reads them
// singly, nor zero words to one of words where the field fills whole words of every frame.
bool ZeroFieldIsLeftOut(const ArithmeticChecksum& checksum, const Framing& framing,
                        std::span<const SplitFrame> splits) {
    const ChecksumFamily family = checksum.family;
    if (family != ChecksumFamily::Sum && family != ChecksumFamily::Xor &&
        family != ChecksumFamily::OnesSum && family != ChecksumFamily::IntelHex)
        return false;
    // The field must fill whole words and start on a word boundary in every frame; a negative
    // offset counts back from the frame's end, covered bytes plus the field giving its size.
    // Example: word 2, a 2-byte field at offset -2 of 8 covered bytes gives size 10 and start 8,
    // which is even.
    const auto word = static_cast<int>(DataFeedWordSize(checksum.words));
    return framing.checksumBytes % word == 0 &&
           std::all_of(splits.begin(), splits.end(), [&](const SplitFrame& split) {
               const int size = static_cast<int>(split.covered.size()) + framing.checksumBytes;
               return (framing.offset >= 0 ? framing.offset : size + framing.offset) % word == 0;
           });
}

// Whether the frames' first gcds may be worth finding together, before any multiple is formed:
// their frames below kTogetherBelow bits, and a multiple able to reach the length the memo keeps
// (at most the longer frame's bits, the frames' spread, the field's 64 and 7 more).
bool MayFindTogether(std::span<const SplitFrame> splits) {
    // Lengths are compared in bytes and then taken in bits. Callers must pass at least one frame,
    // since the longest element is dereferenced; AskFeed checks for an empty feed first.
    const auto [shortest, longest] =
        std::minmax_element(splits.begin(), splits.end(), [](const auto& x, const auto& y) {
            return x.covered.size() < y.covered.size();
        });
    const std::uint64_t most = 8 * std::uint64_t{longest->covered.size()};
    const std::uint64_t spread = most - 8 * std::uint64_t{shortest->covered.size()};
    // Example: longest 1000 bytes and shortest 900 give most 8000 bits and spread 800, so 8000
    // must be below kTogetherBelow and 8871 at least kRememberedFrom.
    return most < kTogetherBelow && most + spread + 71 >= GcdMemo::kRememberedFrom;
}

// Each width the field allows and the frames' values need, with each bit order in and out: the
// CRCs MatchCrcs solves for.
template <typename Solve>
void ForEachSolve(std::span<const SplitFrame> splits, const Framing& framing,
                  const IdentifyOptions& options, Solve solve) {
    // Widths come from WidthsFor in falling order; each width kept gets four solve calls, refin
    // and refout each false then true.
    const int needed = BitsNeeded(splits);
    for (const int width : WidthsFor(framing.checksumBytes, options)) {
        if (width < needed)
            continue;
        for (const bool refin : {false, true}) {
            for (const bool refout : {false, true})
                solve(width, refin, refout);
        }
    }
}

// Each width of CRC tried in the bits of a partial field, with the frames' values cut to those
// bits and the options asking for that width alone.
template <typename Visit>
void ForEachPartialWidth(std::span<const SplitFrame> splits, const Framing& framing,
                         const IdentifyOptions& options, Visit visit) {
    const int shift = framing.bitShift;
    const std::uint64_t below = (std::uint64_t{1} << shift) - 1;
    const auto same = [&](auto part) {
        return std::all_of(splits.begin(), splits.end(),
                           [&](const SplitFrame& split) { return part(split) == part(splits[0]); });
    };
    // The field's low `shift` bits lie below the CRC and must be equal in every frame, else no
    // width fits and nothing is visited.
    if (!same([&](const SplitFrame& split) { return split.value & below; }))
        return;
    // Widths run from all the bits above the shift down to 1; shift 3 tries 5, 4, 3, 2, 1.
    // Example: shift 3, width 4 and value 0x5B give low bits 3, above 0 and cut value 0xB.
    for (int width = 8 - shift; width >= 1; --width) {
        const auto above = [&](const SplitFrame& split) { return split.value >> (shift + width); };
        // With no bit set above or below, the whole-byte framing has this CRC already.
        if (!WidthAsked(options, width) || !same(above) || (shift == 0 && above(splits[0]) == 0))
            continue;
        const std::uint64_t mask = (std::uint64_t{1} << width) - 1;
        // A copy, so the caller's values stay whole; `bits` lives only for this visit call, so
        // visit must not keep the span.
        std::vector<SplitFrame> bits(splits.begin(), splits.end());
        for (SplitFrame& split : bits)
            split.value = (split.value >> shift) & mask;
        // Narrowing the options to this width keeps WidthsFor and WidthAsked from trying any other
        // downstream.
        IdentifyOptions one = options;
        one.widths = {width};
        visit(std::span<const SplitFrame>(bits), one);
    }
}

} // namespace

std::vector<int> WidthsFor(int checksumBytes, const IdentifyOptions& options) {
    std::vector<int> widths;
    // Only widths that need every byte of the field, in falling order: 2 bytes give 16 down to 9,
    // 1 byte gives 8 down to 1, then filtered by the widths asked.
    for (int width = 8 * checksumBytes; width > 8 * checksumBytes - 8 && width >= 1; --width) {
        if (options.widths.empty() ||
            std::find(options.widths.begin(), options.widths.end(), width) != options.widths.end())
            widths.push_back(width);
    }
    return widths;
}

void MatchCrcs(std::span<const SplitFrame> splits, const Framing& framing,
               const IdentifyOptions& options, GcdMemo& gcds, Gathered& gathered,
               const FirstGcds* first) {
    const std::vector<CrcSample> samples = SamplesOf(splits);
    SampleMessages messages(samples);
    ForEachSolve(splits, framing, options, [&](int width, bool refin, bool refout) {
        CrcSolution solution =
            SolveCrc(messages, width, refin, refout, options.limit, &gcds, first);
        // A flag set by any width or bit order stays set; the models that width found are still
        // added.
        gathered.truncated = gathered.truncated || solution.truncated;
        gathered.polynomialOpen = gathered.polynomialOpen || solution.polynomialOpen;
        gathered.tooLongToFactor = gathered.tooLongToFactor || solution.tooLongToFactor;
        for (SolvedCrc& solved : solution.models)
            AddSolved(splits, framing, options, std::move(solved), gathered);
    });
}

void FirstGcdBatch::Ask(std::span<const std::span<const SplitFrame>> feeds,
                        std::span<FirstGcds> into, const Framing& framing,
                        const IdentifyOptions& options) {
    // Under a partial framing only the first feed is used, and every cut width asks into into[0].
    if (framing.partial) {
        ForEachPartialWidth(feeds[0], framing, options,
                            [&](std::span<const SplitFrame> bits, const IdentifyOptions& one) {
                                AskFeed(bits, into[0], framing, one);
                            });
        return;
    }
    // `into` must have at least as many entries as `feeds`; each feed's requests go to the same
    // index.
    for (std::size_t feed = 0; feed < feeds.size(); ++feed)
        AskFeed(feeds[feed], into[feed], framing, options);
}

void FirstGcdBatch::AskFeed(std::span<const SplitFrame> splits, FirstGcds& into,
                            const Framing& framing, const IdentifyOptions& options) {
    // A feed that is empty or fails MayFindTogether asks nothing and leaves its FirstGcds
    // untouched.
    if (splits.empty() || !MayFindTogether(splits))
        return;
    const std::vector<CrcSample> samples = SamplesOf(splits);
    SampleMessages messages(samples);
    ForEachSolve(splits, framing, options, [&](int width, bool refin, bool refout) {
        std::optional<FirstGcdRequest> request = RequestFirstGcd(messages, width, refin, refout);
        // A request is kept only if both multiples stay below kTogetherBelow in degree; requests_
        // and asked_ grow together, so index i of each belongs to the same request.
        if (request && std::max(request->multiples.a.Degree(), request->multiples.b.Degree()) <
                           kTogetherBelow) {
            requests_.push_back(std::move(request->multiples));
            asked_.push_back({&into, width, refin, refout, std::move(request->augmented)});
        }
    });
}

void FirstGcdBatch::Find(GcdMemo& gcds) {
    // Results are paired with asked_ by index, so Gcds must return them in request order;
    // requests_ is moved out and both lists are cleared after, leaving the batch ready for the
    // next Ask.
    std::vector<Gf2Poly> found = gcds.Gcds(std::move(requests_));
    for (std::size_t i = 0; i < found.size(); ++i) {
        Asked& asked = asked_[i];
        asked.into->Add({asked.width, asked.refin, asked.refout, std::move(found[i]),
                         std::move(asked.augmented)});
    }
    requests_.clear();
    asked_.clear();
}

void MatchDivisors(std::span<const SplitFrame> splits, const Framing& framing,
                   const IdentifyOptions& options, std::span<const Gf2Poly> within,
                   Gathered& gathered) {
    const std::vector<CrcSample> samples = SamplesOf(splits);
    const int needed = BitsNeeded(splits);
    for (const int width : WidthsFor(framing.checksumBytes, options)) {
        if (width < needed)
            continue;
        std::vector<Gf2Poly> generators;
        // Divisors of this width's degree are gathered from every polynomial in `within`, each
        // kept once however many polynomials it divides, and only with a nonzero constant term.
        for (const Gf2Poly& polynomial : within) {
            bool more = false;
            for (const Gf2Poly& divisor :
                 DivisorsOfDegree(polynomial, width, options.limit, &more)) {
                if (divisor.Coefficient(0) &&
                    std::find(generators.begin(), generators.end(), divisor) == generators.end())
                    generators.push_back(divisor);
            }
            // `more` reports divisors left unlisted past options.limit.
            gathered.truncated = gathered.truncated || more;
        }
        for (const bool refin : {false, true}) {
            for (const bool refout : {false, true}) {
                // Every generator is solved in all four bit orders, each result still checked by
                // AddSolved.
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

void MatchPartialCrcs(std::span<const SplitFrame> splits, const Framing& framing,
                      const IdentifyOptions& options, bool solve, CatalogueTrial& catalogue,
                      GcdMemo& gcds, Gathered& gathered, const FirstGcds* first) {
    ForEachPartialWidth(splits, framing, options,
                        [&](std::span<const SplitFrame> bits, const IdentifyOptions& one) {
                            catalogue.Match(bits, framing, one, gathered);
                            if (solve)
                                MatchCrcs(bits, framing, one, gcds, gathered, first);
                        });
}

void MatchArithmetic(std::span<const SplitFrame> splits, const Framing& framing,
                     const IdentifyOptions& options, Gathered& gathered) {
    for (const ArithmeticChecksum& checksum : ArithmeticChecksums()) {
        // The width must round up to exactly the field's bytes: a 12-bit checksum needs a 2-byte
        // field.
        if ((checksum.width + 7) / 8 != framing.checksumBytes ||
            !WidthAsked(options, checksum.width))
            continue;
        // The same answer as with the field taken as zero, which is tried too.
        if (framing.position == ChecksumPosition::Inside && framing.cover == FieldCover::LeftOut &&
            ZeroFieldIsLeftOut(checksum, framing, splits))
            continue;
        if (ReproducesEvery(splits, [&](Bytes m) { return ComputeChecksum(checksum, m); })) {
            // Arithmetic candidates carry no CRC names or init and xorout groups.
            Candidate candidate;
            candidate.arithmetic = checksum;
            candidate.framing = framing;
            gathered.candidates.push_back(std::move(candidate));
        }
    }
}

CatalogueTrial::CatalogueTrial(std::span<const CrcModel> catalogue) {
    for (const CrcModel& model : catalogue) {
        // Models wider than 64 bits are dropped, as CRC values here are compared as 64-bit
        // integers.
        if (model.width <= 64)
            models_.push_back({&model, CrcEngine(model), {}});
    }
}

void CatalogueTrial::Match(std::span<const SplitFrame> splits, const Framing& framing,
                           const IdentifyOptions& options, Gathered& gathered) {
    const int needed = BitsNeeded(splits);
    // Grouping looks only at candidates this call added, so candidates from earlier calls are
    // never extended.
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
                         gathered.candidates.end(),
                         [&](const Candidate& c) { return SameGroup(c.crc.model, *model.model); });
        // The first fitting model becomes the candidate; later models in its group only add their
        // names.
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

void CatalogueTrial::ForgetRemembered() {
    for (Model& model : models_)
        model.known.clear();
}

bool CatalogueTrial::SameGroup(const CrcModel& a, const CrcModel& b) {
    return a.width == b.width && a.poly == b.poly && a.refin == b.refin && a.refout == b.refout;
}

std::uint64_t CatalogueTrial::Model::CrcOf(Bytes message) {
    // Cached by the bytes' address and length, not their content: a hit is right only while that
    // memory still holds the same bytes, so ForgetRemembered must run before such memory is freed
    // or reused.
    const auto key = std::pair(message.data(), message.size());
    if (const auto found = known.find(key); found != known.end())
        return found->second;
    engine.Reset();
    engine.Update(message);
    return known[key] = Low64(engine.Value());
}

void AddOpenSteps(std::span<const SplitFrame> splits, std::size_t first, Gathered& gathered) {
    const std::vector<CrcSample> samples = SamplesOf(splits);
    // Only catalogued candidates from `first` on get steps; the catalogue polynomial and bit
    // orders are solved against the frames, and a candidate with no solution is left as it was.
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

void MergeSolvedIntoCatalogued(std::vector<Candidate>& candidates) {
    std::vector<Candidate> merged;
    // A solved, uncatalogued candidate with a catalogue name is folded into an earlier catalogued
    // one of the same framing and feed that lists its first name; only candidates before it are
    // searched, so one listed ahead of its catalogued match is kept.
    for (Candidate& candidate : candidates) {
        if (!candidate.arithmetic && !candidate.catalogued && !candidate.named.empty()) {
            const auto same = std::find_if(merged.begin(), merged.end(), [&](const Candidate& c) {
                return c.catalogued && c.framing == candidate.framing && c.feed == candidate.feed &&
                       std::find(c.named.begin(), c.named.end(), candidate.named.front()) !=
                           c.named.end();
            });
            if (same != merged.end()) {
                // The catalogued candidate keeps its place but takes the solved steps, pair
                // equivalence and names.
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

} // namespace kelvo
