#include "core/identification/identify.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <iterator>
#include <limits>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "core/crc/crc_feed.h"
#include "core/gf2/gcd_memo.h"
#include "core/gf2/gf2_poly.h"
#include "core/identification/candidate.h"
#include "core/identification/crc_solver.h"
#include "core/identification/decision.h"
#include "core/identification/grading.h"
#include "core/identification/matching.h"
#include "core/identification/presentation.h"
#include "core/identification/word_feeds.h"

namespace kelvo {
namespace {

// From this frame length on, the search tries the catalogue and the other checksums before
// solving, to see whether they leave any room for other CRCs (bench/README.md, "Checksum
// search", the figures of 2 x 4 KB of CRC-16/MODBUS).
constexpr std::size_t kCostlySolvingBytes = 1024;

// The framings a thread takes at a time where their first gcds are found side by side
// (FirstGcdBatch): four to twelve a framing, so that they fill the lanes (bench/README.md,
// "Half-gcd"). Long frames, whose framings take long and unequal times, go one at a time so that
// neither thread is left with the last few.
std::size_t FramingsTakenTogether(std::span<const Frame> frames) {
    const bool shortFrames = std::all_of(frames.begin(), frames.end(), [](const Frame& frame) {
        return 8 * std::uint64_t{frame.bytes.size()} < kTogetherBelow;
    });
    return shortFrames ? 4 : 1;
}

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

// Whether the search solves for CRCs in the framing's feeds, turned words too: not at every offset
// of a field inside (without --at), nor in the bits of a partial field.
bool SolvesFeeds(const Framing& framing, const IdentifyOptions& options) {
    const bool atEveryOffset = framing.position == ChecksumPosition::Inside && !options.fieldAt;
    return !atEveryOffset && !framing.partial;
}

// A framing's frames split, and their covered bytes turned into words where it solves for CRCs
// at either end: what its search starts from, made before the first gcds of several framings are
// found together. The splits view `copies` where a field inside left the bytes apart.
struct SplitFraming {
    std::vector<std::vector<std::uint8_t>> copies;
    std::vector<SplitFrame> splits;
    std::vector<std::pair<std::size_t, std::vector<SplitFrame>>> turnedFeeds;
    // The first gcds found for each feed before its search, when they were asked for.
    std::vector<FirstGcds> firstGcds;

    // The feeds whose CRCs are solved for: the bytes as they are, then the turned words.
    [[nodiscard]] std::vector<std::span<const SplitFrame>> Feeds() const {
        std::vector<std::span<const SplitFrame>> feeds{splits};
        for (const auto& [wordSize, turned] : turnedFeeds)
            feeds.emplace_back(turned);
        return feeds;
    }
};

// Nothing when some frame does not fit the framing.
std::optional<SplitFraming> SplitFramingOf(std::span<const Frame> frames, const Framing& framing,
                                           const IdentifyOptions& options, WordFeeds& wordFeeds) {
    SplitFraming split;
    split.copies.resize(frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::optional<SplitFrame> frame = Split(frames[i], framing, split.copies[i]);
        if (!frame)
            return std::nullopt;
        split.splits.push_back(*frame);
    }
    if (!SolvesFeeds(framing, options))
        return split;
    for (const std::size_t wordSize : {2, 4}) {
        if (std::optional<std::vector<SplitFrame>> turned = wordFeeds.Turn(split.splits, wordSize))
            split.turnedFeeds.emplace_back(wordSize, std::move(*turned));
    }
    return split;
}

// The search of one framing, with a catalogue trial kept by one thread and the gcds shared by
// all. With `named`, this framing's findings of a search that solved for no CRC, its other
// checksums and catalogued CRCs are taken from there rather than tried again.
FramingFindings SearchFraming(const SplitFraming& prepared, const Framing& framing,
                              const IdentifyOptions& options, const CrcSearch& crcs,
                              const FramingFindings* named, CatalogueTrial& catalogue,
                              GcdMemo& gcds) {
    FramingFindings findings;
    const std::vector<SplitFrame>& splits = prepared.splits;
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
        MatchPartialCrcs(splits, framing, options, crcs.solve, catalogue, gcds, gathered,
                         prepared.firstGcds.empty() ? nullptr : &prepared.firstGcds[0]);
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
        const std::size_t feed = findings.feedEnds.size();
        if (named != nullptr) {
            const auto begin = named->gathered.candidates.begin();
            gathered.candidates.insert(
                gathered.candidates.end(),
                begin + static_cast<std::ptrdiff_t>(feed == 0 ? 0 : named->feedEnds[feed - 1]),
                begin + static_cast<std::ptrdiff_t>(named->feedEnds[feed]));
            // Solving all, the catalogued CRCs take their init steps from the solved ones, as
            // when they are tried in the same pass.
            for (std::size_t i = first;
                 i < gathered.candidates.size() && crcs.solve && !crcs.within; ++i) {
                gathered.candidates[i].crc.initSteps.clear();
                gathered.candidates[i].crc.xoroutSteps.clear();
                gathered.candidates[i].pairsEquivalent = false;
            }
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
            MatchCrcs(split, framing, options, gcds, gathered,
                      feed < prepared.firstGcds.size() ? &prepared.firstGcds[feed] : nullptr);
        findings.feedEnds.push_back(gathered.candidates.size());
        return first;
    };
    searchFeed(splits, true);
    ++findings.tried;
    for (const auto& [wordSize, turned] : prepared.turnedFeeds) {
        for (std::size_t i = searchFeed(turned, false); i < gathered.candidates.size(); ++i)
            gathered.candidates[i].feed =
                WordFeed(wordSize, gathered.candidates[i].crc.model.refin);
        findings.tried += 2;
    }
    return findings;
}

// The order in which the threads take the framings: one of each group whose covered bytes start
// at the same byte of every frame, then the next of each, and so on. The long multiples of a
// group agree at their top and share the steps of Euclid's algorithm that it decides, which the
// first of them takes; a thread that took a second of the same group at once would wait for them.
std::vector<std::size_t> ProcessingOrder(std::span<const Framing> framings) {
    const auto firstCovered = [](const Framing& framing) {
        return framing.skipStart +
               (framing.position == ChecksumPosition::Start ? framing.checksumBytes : 0);
    };
    std::vector<std::vector<std::size_t>> groups;
    std::vector<std::pair<ChecksumPosition, int>> keys;
    for (std::size_t i = 0; i < framings.size(); ++i) {
        const std::pair key{framings[i].position, firstCovered(framings[i])};
        const auto at = std::find(keys.begin(), keys.end(), key);
        if (at == keys.end()) {
            keys.push_back(key);
            groups.push_back({i});
        } else {
            groups[static_cast<std::size_t>(at - keys.begin())].push_back(i);
        }
    }
    std::vector<std::size_t> order;
    for (std::size_t round = 0; order.size() < framings.size(); ++round) {
        for (const std::vector<std::size_t>& group : groups) {
            if (round < group.size())
                order.push_back(group[round]);
        }
    }
    return order;
}

// Every framing searched, the framings shared out among threads since each is searched on its
// own; the findings are joined in the framings' order, so the answers are the same for any
// number of threads and any order of taking them.
std::vector<FramingFindings> SearchFramings(std::span<const Frame> frames,
                                            std::span<const Framing> framings,
                                            const IdentifyOptions& options, const CrcSearch& crcs,
                                            const std::vector<FramingFindings>* named = nullptr) {
    std::vector<FramingFindings> findings(framings.size());
    const std::vector<std::size_t> order = ProcessingOrder(framings);
    std::atomic<std::size_t> next{0};
    const std::size_t together = FramingsTakenTogether(frames);
    GcdMemo gcds;
    // A failure on a thread (memory, say) ends the search and is thrown to the caller.
    std::mutex failureMutex;
    std::exception_ptr failure;
    const auto work = [&] {
        try {
            CatalogueTrial catalogue(options.catalogue);
            WordFeeds wordFeeds;
            for (std::size_t taken = next.fetch_add(together); taken < framings.size();
                 taken = next.fetch_add(together)) {
                const std::size_t end = std::min(taken + together, framings.size());
                std::vector<std::optional<SplitFraming>> batch;
                batch.reserve(end - taken);
                FirstGcdBatch firstGcds;
                for (std::size_t t = taken; t < end; ++t) {
                    const Framing& framing = framings[order[t]];
                    batch.push_back(SplitFramingOf(frames, framing, options, wordFeeds));
                    if (batch.back() && crcs.solve && !crcs.within &&
                        (SolvesFeeds(framing, options) || framing.partial)) {
                        SplitFraming& split = *batch.back();
                        const std::vector<std::span<const SplitFrame>> feeds = split.Feeds();
                        split.firstGcds.resize(feeds.size());
                        firstGcds.Ask(feeds, split.firstGcds, framing, options);
                    }
                }
                firstGcds.Find(gcds);
                for (std::size_t t = taken; t < end; ++t) {
                    const std::size_t i = order[t];
                    if (const std::optional<SplitFraming>& split = batch[t - taken])
                        findings[i] = SearchFraming(*split, framings[i], options, crcs,
                                                    named != nullptr ? &(*named)[i] : nullptr,
                                                    catalogue, gcds);
                }
            }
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
    // Frames that carry evidence, by framing: the answers of a framing share them.
    std::vector<std::pair<Framing, int>> informative;
    const auto redundancy = [&](const Candidate& candidate) {
        auto known = std::find_if(informative.begin(), informative.end(), [&](const auto& entry) {
            return entry.first == candidate.framing;
        });
        if (known == informative.end()) {
            informative.emplace_back(
                candidate.framing,
                InformativeFrames(frames, candidate.framing, search.evidence.distinctFrames));
            known = std::prev(informative.end());
        }
        return RedundancyBits(candidate, search.evidence, options, known->second);
    };
    for (Candidate& candidate : candidates)
        candidate.redundancyBits = redundancy(candidate);
    SortByRank(candidates);
    MarkUnevidencedMultiples(candidates, frames, options.limit);
    for (Candidate& candidate : candidates)
        if (candidate.multipleOfNarrower)
            candidate.redundancyBits = redundancy(candidate);
    SortByRank(candidates);
    return search;
}

// The polynomials of the CRCs that the answers to be listed imply, the likeliest answer being
// confirmed: a catalogued CRC's own and XOR-8's x^8 + 1 (the XOR of the bytes is the message
// modulo it).
std::vector<Gf2Poly> ImpliedPolynomials(std::span<const Candidate> ranked) {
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

// Whether the likeliest answer of the catalogue and the other checksums is confirmed by at
// least this many bits.
bool BestConfirmedBy(std::span<const Candidate> ranked, int bits) {
    return !ranked.empty() && (ranked.front().catalogued || ranked.front().arithmetic) &&
           ranked.front().redundancyBits >= bits;
}

// When that answer is confirmed by kSureRedundancyBits or more: the polynomials its rivals
// imply (any other CRC beside it would fit by a chance below 2^-32).
std::optional<std::vector<Gf2Poly>> SureNarrowing(std::span<const Candidate> ranked) {
    if (!BestConfirmedBy(ranked, kSureRedundancyBits))
        return std::nullopt;
    return ImpliedPolynomials(ranked);
}

// The most init steps a CRC solved for can leave open. They are the inits with
// init (t_i - t_0) = 0 modulo P for every frame i, t_i = x^(8 n_i): the multiples of P over
// gcd(P, t_1 - t_0, ...). As P has no factor x and gcd(x^a - 1, x^b - 1) = x^gcd(a, b) - 1,
// that gcd divides x^(8d) - 1, d the gcd of the frames' length differences: at most 8d steps,
// in every framing, since a framing takes as many bytes from each frame.
int MostOpenSteps(std::span<const Frame> frames, int width) {
    std::size_t d = 0;
    for (const Frame& frame : frames) {
        const std::size_t n = frame.bytes.size();
        const std::size_t n0 = frames[0].bytes.size();
        d = std::gcd(d, n > n0 ? n - n0 : n0 - n);
    }
    return d == 0 ? width : static_cast<int>(std::min<std::size_t>(8 * d, width));
}

// The most redundancy a CRC solved for in this framing could have: of any width the field
// allows, with as many init steps open as the frames' lengths allow, or none.
int MostSolvedRedundancy(const Framing& framing, std::span<const Frame> frames,
                         const Evidence& evidence, const IdentifyOptions& options) {
    int most = std::numeric_limits<int>::min();
    const int informative = InformativeFrames(frames, framing, evidence.distinctFrames);
    for (const int width : WidthsFor(framing.checksumBytes, options)) {
        Candidate solved;
        solved.framing = framing;
        solved.crc.model.width = width;
        for (const int steps : {0, MostOpenSteps(frames, width)}) {
            solved.crc.initSteps.assign(static_cast<std::size_t>(steps), 0);
            most = std::max(most, RedundancyBits(solved, evidence, options, informative));
        }
    }
    return most;
}

// Whether solving for the CRCs the answers imply finds exactly those the whole search finds
// among them: the frames are distinct and give the solver multiples of every polynomial that it
// factors for every width (no single one too long for the wider CRCs).
bool ImpliedSolvedAlike(std::span<const Frame> frames, const Evidence& evidence) {
    if (evidence.distinctFrames != static_cast<int>(frames.size()))
        return false;
    std::vector<std::size_t> lengths;
    std::size_t longest = 0;
    for (const Frame& frame : frames) {
        lengths.push_back(frame.bytes.size());
        longest = std::max(longest, frame.bytes.size());
    }
    const std::size_t multiples = MultiplesFormed(lengths);
    return multiples > 1 || (multiples == 1 && 8 * longest + 64 <= std::size_t{1} << 16);
}

// Whether a wider CRC whose polynomial is a multiple of a listed CRC's could be listed under it,
// having no evidence beyond it: in the listed field's own bits above its width, zero in every
// frame, or in wider fields whose bytes beyond the listed one's, the next one first, are the same
// in every frame.
bool WiderMultipleMayBeListed(std::span<const Frame> frames, const Candidate& listed) {
    Framing wider = listed.framing;
    ++wider.checksumBytes;
    return listed.Width() < 8 * listed.framing.checksumBytes ||
           !ExtraFieldBytesVary(frames, listed.framing, wider);
}

// When that answer is confirmed and no CRC solved for in any framing could be listed beside it
// or under a wider answer, having too little evidence for its free parameters: the polynomials
// of the CRCs the listed answers imply, which are all the search needs to solve for. The
// answers listed are those of the whole search.
std::optional<std::vector<Gf2Poly>> RoomlessNarrowing(std::span<const Candidate> ranked,
                                                      const Evidence& evidence,
                                                      std::span<const Frame> frames,
                                                      std::span<const Framing> framings,
                                                      const IdentifyOptions& options) {
    if (!BestConfirmedBy(ranked, kConfirmingRedundancyBits) ||
        !ImpliedSolvedAlike(frames, evidence))
        return std::nullopt;
    const int leastListed = ranked.front().redundancyBits - kConfirmingRedundancyBits;
    int widestField = 0;
    for (const Candidate& candidate : ranked) {
        if (candidate.redundancyBits < leastListed)
            continue;
        widestField = std::max(widestField, candidate.framing.checksumBytes);
        if (!candidate.arithmetic && WiderMultipleMayBeListed(frames, candidate))
            return std::nullopt;
    }
    for (const Framing& framing : framings) {
        // Under a wider answer, a narrower CRC is shown from 16 bits on.
        const int least = framing.checksumBytes < widestField
                              ? std::min(leastListed, kConfirmingRedundancyBits)
                              : leastListed;
        if (MostSolvedRedundancy(framing, frames, evidence, options) >= least)
            return std::nullopt;
    }
    return ImpliedPolynomials(ranked);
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
    SortByRank(candidates);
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

// Whether a CRC solved for at the ends, or in some bits of a byte there, could be confirmed. The
// framings are counted as one, which only raises the bound.
bool SolvedCouldBeConfirmed(std::span<const Frame> frames, const IdentifyOptions& options) {
    std::vector<Framing> framings = FramingsFor(frames, options.uncovered);
    const std::vector<Framing> partial = PartialFramingsFor(frames, options.uncovered);
    framings.insert(framings.end(), partial.begin(), partial.end());
    const Evidence evidence = EvidenceOf(frames, 1, options.catalogue);
    return std::any_of(framings.begin(), framings.end(), [&](const Framing& framing) {
        return MostSolvedRedundancy(framing, frames, evidence, options) >=
               kConfirmingRedundancyBits;
    });
}

// The search with more bytes uncovered at the ends, kept only when its likeliest answer is
// confirmed. Solving for CRCs in every framing costs most, and adding answers never confirms
// another: when no CRC solved for could be confirmed, the catalogue and the other checksums
// alone tell whether the search with them would be.
std::optional<Identification> ConfirmedWithMoreUncovered(std::span<const Frame> frames,
                                                         const IdentifyOptions& options) {
    const auto confirmed = [](const Identification& found) {
        return !found.found.empty() && Confirmed(found.found.front());
    };
    if (options.solving != IdentifyOptions::Solving::None &&
        !SolvedCouldBeConfirmed(frames, options)) {
        IdentifyOptions unsolved = options;
        unsolved.solving = IdentifyOptions::Solving::None;
        if (!confirmed(IdentifyAtTheEnds(frames, unsolved)))
            return std::nullopt;
    }
    Identification retried = IdentifyAtTheEnds(frames, options);
    if (!confirmed(retried))
        return std::nullopt;
    return retried;
}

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
    std::optional<Identification> confirmed = ConfirmedWithMoreUncovered(frames, wider);
    if (!confirmed) {
        result.uncoveredTried = uncovered;
        return result;
    }
    Identification& retried = *confirmed;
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
    // Solving costs more than the catalogue from this length on; below it the whole search runs
    // (bench/README.md, "Checksum search").
    const bool solvingCostly = std::any_of(frames.begin(), frames.end(), [&](const Frame& frame) {
        return frame.bytes.size() >= kCostlySolvingBytes;
    });
    CrcSearch crcs;
    crcs.solve = options.solving != Solving::None;
    std::vector<FramingFindings> named;
    if (options.solving == Solving::UnlessSure && (longFrames || solvingCostly)) {
        // The catalogue and the other checksums first: when they leave no room, only the CRCs
        // their answers imply are solved for.
        named = SearchFramings(frames, framings, options, {false, std::nullopt});
        const Search first = Ranked(named, frames, options);
        const std::vector<Candidate>& ranked = first.gathered.candidates;
        if (longFrames)
            crcs.within = SureNarrowing(ranked);
        if (!crcs.within && solvingCostly)
            crcs.within = RoomlessNarrowing(ranked, first.evidence, frames, framings, options);
        result.narrowed = crcs.within.has_value();
    }
    std::vector<FramingFindings> findings =
        SearchFramings(frames, framings, options, crcs, named.empty() ? nullptr : &named);
    std::size_t triedAtEnds = 0;
    for (const FramingFindings& part : findings)
        triedAtEnds += part.tried;
    Search search = Ranked(std::move(findings), frames, options);
    if (!options.fieldAt)
        AddFieldsInside(frames, options, crcs, triedAtEnds, search);
    Gathered& gathered = search.gathered;
    const Evidence& evidence = search.evidence;
    std::vector<Candidate>& candidates = gathered.candidates;
    GroupImplied(candidates, frames, options.limit);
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
            const bool multiple = candidates[i].multipleOfNarrower;
            if (found.alsoHolds.size() == options.limit ||
                (!divides && !multiple && candidates[i].redundancyBits < kConfirmingRedundancyBits))
                continue;
            found.alsoHolds.push_back(Present(candidates[i]));
            found.alsoHolds.back().dividesWider = divides;
            found.alsoHolds.back().multipleOfNarrower = multiple;
        }
        result.found.push_back(std::move(found));
    }
    DecideAnswers(result, frames, evidence);
    result.advice = AdviceFor(result, evidence);
    if (result.advice == IdentificationAdvice::MoreFrames) {
        const IdentifiedChecksum& best = result.found.front();
        const int perFrame = BitsPerFrame(best.width, best.framing.checksumBytes);
        result.moreFrames =
            (kConfirmingRedundancyBits - best.redundancyBits + perFrame - 1) / perFrame;
    }
    if (result.advice == IdentificationAdvice::NarrowerDivisor)
        result.moreFrames = FramesBeyondNarrowerDivisor(result.found.front());
    if (result.advice == IdentificationAdvice::WiderMultiple)
        result.moreFrames = std::max(1, FramesAgainstWiderMultiple(result.found.front()) -
                                            InformativeFrames(frames, result.found.front().framing,
                                                              evidence.distinctFrames));
    return result;
}

} // namespace

} // namespace kelvo
