#include "core/identification/identify.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/crc/crc_feed.h"
#include "core/gf2/gcd_memo.h"
#include "core/gf2/gf2_poly.h"
#include "core/identification/candidate.h"
#include "core/identification/grading.h"
#include "core/identification/matching.h"
#include "core/identification/presentation.h"
#include "core/identification/word_feeds.h"

namespace kelvo {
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
    std::vector<std::vector<std::uint8_t>> copies(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::optional<SplitFrame> split = Split(frames[i], framing, copies[i]);
        if (!split)
            return findings;
        splits.push_back(*split);
    }
    Gathered& gathered = findings.gathered;
    const bool inside = framing.position == ChecksumPosition::Inside;
    // At every offset of a frame the other checksums alone are tried: solving for CRCs there
    // would take minutes. --at names the offset, where everything is tried.
    if (inside && !options.fieldAt) {
        MatchArithmetic(splits, framing, options, gathered);
        findings.feedEnds.push_back(gathered.candidates.size());
        ++findings.tried;
        return findings;
    }
    if (framing.partial) {
        MatchPartialCrcs(splits, framing, options, crcs.solve, catalogue, gcds, gathered);
        findings.feedEnds.push_back(gathered.candidates.size());
        ++findings.tried;
        return findings;
    }
    // The catalogue trial remembers CRCs by where the bytes lie, and the copies go with this
    // framing.
    struct Forget {
        CatalogueTrial& catalogue;
        bool copied;
        ~Forget() {
            if (copied)
                catalogue.ForgetRemembered();
        }
    } forget{catalogue, inside};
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

// `triedBefore`: the framings and feeds an earlier search tried, which these answers pay for too.
Search Ranked(std::vector<FramingFindings> findings, std::span<const Frame> frames,
              const IdentifyOptions& options, std::size_t triedBefore = 0) {
    std::size_t tried = triedBefore;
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

// When nothing at the frames' ends is confirmed, the field may lie inside them, or a CRC hold only
// some bits of a byte at an end: the answers there, which pay for the framings at the ends too,
// join those found at the ends.
void AddFieldsInside(std::span<const Frame> frames, const IdentifyOptions& options,
                     const CrcSearch& crcs, std::size_t triedAtEnds, Search& search) {
    std::vector<Candidate>& candidates = search.gathered.candidates;
    if (!candidates.empty() && candidates.front().redundancyBits >= kConfirmingRedundancyBits)
        return;
    std::vector<Framing> inside = InsideFramingsFor(frames, std::nullopt);
    const std::vector<Framing> partial = PartialFramingsFor(frames, options.uncovered);
    inside.insert(inside.end(), partial.begin(), partial.end());
    if (inside.empty())
        return;
    Search more =
        Ranked(SearchFramings(frames, inside, options, crcs), frames, options, triedAtEnds);
    std::move(more.gathered.candidates.begin(), more.gathered.candidates.end(),
              std::back_inserter(candidates));
    search.gathered.truncated = search.gathered.truncated || more.gathered.truncated;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return Rank(a) < Rank(b); });
}

// How many bytes every frame has alike at its start (or its end), up to the shortest less one.
int SharedBytes(std::span<const Frame> frames, bool atEnd) {
    std::size_t shortest = frames.front().bytes.size();
    for (const Frame& frame : frames)
        shortest = std::min(shortest, frame.bytes.size());
    const auto byteAt = [&](const Frame& frame, std::size_t i) {
        return frame.bytes[atEnd ? frame.bytes.size() - 1 - i : i];
    };
    std::size_t shared = 0;
    while (shared + 1 < shortest &&
           std::all_of(frames.begin(), frames.end(), [&](const Frame& frame) {
               return byteAt(frame, shared) == byteAt(frames.front(), shared);
           }))
        ++shared;
    return static_cast<int>(shared);
}

// The most bytes at each end --uncovered takes.
constexpr int kMostUncovered = 16;
// The most bytes at each end a search leaves uncovered of itself.
constexpr int kMostUncoveredTried = 6;

// The search with the options as given.
Identification IdentifyAtTheEnds(std::span<const Frame> frames, const IdentifyOptions& options);

} // namespace

Identification IdentifyChecksum(std::span<const Frame> frames, const IdentifyOptions& options) {
    Identification result = IdentifyAtTheEnds(frames, options);
    if (frames.empty() || frames.front().checksum || options.fieldAt ||
        result.advice == IdentificationAdvice::Copies ||
        (!result.found.empty() && Confirmed(result.found.front())))
        return result;
    // A header or trailer the frames share (XMODEM's start byte, HDLC's flags, the top bytes of
    // a small size field) may lie outside what the checksum covers, with a byte or two beside it
    // that changes (a block number, a length).
    result.sharedStart = SharedBytes(frames, false);
    result.sharedEnd = SharedBytes(frames, true);
    const int uncovered =
        std::min(kMostUncovered, std::max(result.sharedStart, result.sharedEnd) + 2);
    if (std::max(result.sharedStart, result.sharedEnd) == 0 || uncovered <= options.uncovered)
        return result;
    // Each byte more at each end multiplies the framings; long frames or long headers would
    // take minutes, and are left to --uncovered.
    const bool longFrames = std::any_of(frames.begin(), frames.end(), [&](const Frame& frame) {
        return frame.bytes.size() > kEveryOffsetBytes;
    });
    if (longFrames || uncovered > kMostUncoveredTried) {
        result.uncoveredAdvised = uncovered;
        return result;
    }
    IdentifyOptions wider = options;
    wider.uncovered = uncovered;
    Identification retried = IdentifyAtTheEnds(frames, wider);
    if (retried.found.empty() || !Confirmed(retried.found.front())) {
        result.uncoveredTried = uncovered;
        return result;
    }
    retried.sharedStart = result.sharedStart;
    retried.sharedEnd = result.sharedEnd;
    retried.uncoveredTried = uncovered;
    return retried;
}

namespace {

Identification IdentifyAtTheEnds(std::span<const Frame> frames, const IdentifyOptions& options) {
    Identification result;
    const std::vector<Framing> framings = options.fieldAt
                                              ? InsideFramingsFor(frames, options.fieldAt)
                                              : FramingsFor(frames, options.uncovered);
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
    std::vector<FramingFindings> findings =
        SearchFramings(frames, framings, options, crcs, result.narrowed ? &named : nullptr);
    std::size_t triedAtEnds = 0;
    for (const FramingFindings& part : findings)
        triedAtEnds += part.tried;
    Search search = Ranked(std::move(findings), frames, options);
    if (!options.fieldAt)
        AddFieldsInside(frames, options, crcs, triedAtEnds, search);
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

} // namespace

} // namespace kelvo
