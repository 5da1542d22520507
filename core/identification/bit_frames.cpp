#include "core/identification/bit_frames.h"

#include <algorithm>
#include <limits>
#include <random>

#include "core/checksum/bit_crc.h"
#include "core/crc/crc_arith.h"
#include "core/identification/candidate.h"
#include "core/identification/crc_solver.h"
#include "core/identification/decision.h"
#include "core/identification/grading.h"
#include "core/identification/presentation.h"

namespace kelvo {
namespace {

// A frame's message bits, and the number its last `width` bits hold in that order.
struct BitSplit {
    std::span<const std::uint8_t> message;
    std::uint64_t value = 0;
};

std::vector<BitSplit> SplitBits(std::span<const BitString> frames, int width, bool mostFirst) {
    std::vector<BitSplit> splits;
    for (const BitString& frame : frames) {
        const std::size_t at = frame.size() - static_cast<std::size_t>(width);
        BitSplit split{std::span(frame).first(at), 0};
        for (int i = 0; i < width; ++i) {
            const std::uint64_t bit = frame[at + static_cast<std::size_t>(i)];
            split.value |= bit << (mostFirst ? width - 1 - i : i);
        }
        splits.push_back(split);
    }
    return splits;
}

bool Reproduces(const CrcModel& model, std::span<const BitSplit> splits) {
    return std::all_of(splits.begin(), splits.end(), [&](const BitSplit& split) {
        return static_cast<std::uint64_t>(CrcOfBits(model, split.message)) == split.value;
    });
}

// A message as bytes after `pad` leading zero bits, most significant bit first.
std::vector<std::uint8_t> Padded(std::span<const std::uint8_t> bits, int pad) {
    std::vector<std::uint8_t> bytes((bits.size() + static_cast<std::size_t>(pad)) / 8);
    for (std::size_t i = 0; i < bits.size(); ++i) {
        const std::size_t at = i + static_cast<std::size_t>(pad);
        bytes[at / 8] = static_cast<std::uint8_t>(bytes[at / 8] | (bits[i] << (7 - at % 8)));
    }
    return bytes;
}

// The CRCs of unknown polynomial of this width, where every message is as long modulo 8: the
// solver sees the padded bytes and an init that is this one before the padding's zero bits.
void Solve(std::span<const BitSplit> splits, const Framing& framing, int width,
           const IdentifyOptions& options, GcdMemo& gcds, Gathered& gathered) {
    const std::size_t first = splits.front().message.size() % 8;
    if (std::any_of(splits.begin(), splits.end(),
                    [&](const BitSplit& split) { return split.message.size() % 8 != first; }))
        return;
    const int pad = static_cast<int>((8 - first) % 8);
    std::vector<std::vector<std::uint8_t>> padded;
    for (const BitSplit& split : splits)
        padded.push_back(Padded(split.message, pad));
    std::vector<CrcSample> samples;
    for (std::size_t i = 0; i < splits.size(); ++i)
        samples.push_back({padded[i], splits[i].value});
    CrcSolution solution = SolveCrc(samples, width, false, false, options.limit, &gcds);
    gathered.truncated = gathered.truncated || solution.truncated;
    gathered.polynomialOpen = gathered.polynomialOpen || solution.polynomialOpen;
    gathered.tooLongToFactor = gathered.tooLongToFactor || solution.tooLongToFactor;
    for (SolvedCrc& solved : solution.models) {
        CrcModel& model = solved.model;
        const auto poly = static_cast<std::uint64_t>(model.poly);
        const auto shifted = [&](std::uint64_t value) {
            return AfterZeroBits(value, poly, width, pad);
        };
        model = MakeCrcModel(width, model.poly, shifted(static_cast<std::uint64_t>(model.init)),
                             false, false, model.xorout);
        for (std::uint64_t& step : solved.initSteps)
            step = shifted(step);
        if (!Reproduces(model, splits))
            continue;
        const bool catalogued = std::any_of(
            gathered.candidates.begin(), gathered.candidates.end(), [&](const Candidate& c) {
                return c.catalogued && c.framing == framing && c.crc.model.poly == model.poly;
            });
        if (catalogued || gathered.candidates.size() >= kMostCollected)
            continue;
        Candidate candidate;
        candidate.crc = std::move(solved);
        candidate.framing = framing;
        candidate.pairsEquivalent = PairsEquivalent(candidate.crc);
        gathered.candidates.push_back(std::move(candidate));
    }
}

// The number the field holds when the register is sent in the framing's bit order.
std::uint64_t FieldValue(const IdentifiedChecksum& answer, std::span<const std::uint8_t> message) {
    const auto value = static_cast<std::uint64_t>(CrcOfBits(answer.crc, message));
    const bool mostFirst = answer.framing.order == ByteOrder::Big;
    return mostFirst ? value : ReflectBits(value, answer.width);
}

// Whether `other` gives the field `first` gives for random messages of the frames' lengths, as
// far as a few of them tell (a narrower CRC whose polynomial divides the wider one's, over the
// bits before its field, does).
bool SameFunction(const IdentifiedChecksum& first, const IdentifiedChecksum& other,
                  std::span<const BitString> frames) {
    const bool mostFirst = first.framing.order == ByteOrder::Big;
    return HoldsForFramesLike(frames, [&](const BitString& frame, std::mt19937_64& random) {
        BitString made(frame.size() - static_cast<std::size_t>(first.width));
        for (std::uint8_t& bit : made)
            bit = static_cast<std::uint8_t>(random() & 1);
        const std::uint64_t field = FieldValue(first, made);
        for (int i = 0; i < first.width; ++i)
            made.push_back(
                static_cast<std::uint8_t>((field >> (mostFirst ? first.width - 1 - i : i)) & 1));
        const std::vector<BitSplit> split =
            SplitBits(std::span(&made, 1), other.width, other.framing.order == ByteOrder::Big);
        return FieldValue(other, split.front().message) == split.front().value;
    });
}

// As for frames of bytes: a CRC outside the catalogue whose init and xorout frames of one length
// decide only together holds for that length only; a narrower CRC whose polynomial divides the
// first answer's, over the bits before its field, holds because that one does and is listed under
// it, which it leaves undecided unless that one's bits beyond it confirm it; another that gives
// the same checksums holds because the first does; and answers that give other checksums for
// other messages are rivals.
void DecideBitAnswers(Identification& result, std::span<const BitString> frames) {
    const bool oneLength = std::all_of(frames.begin(), frames.end(), [&](const BitString& frame) {
        return frame.size() == frames.front().size();
    });
    for (IdentifiedChecksum& answer : result.found) {
        if (oneLength && answer.crc.name.empty() && !answer.initSteps.empty() &&
            !answer.pairsEquivalent)
            answer.undecided = Undecided::OneLength;
    }
    if (result.found.empty())
        return;
    // Room for every answer, so that `first` stays where it is.
    std::vector<IdentifiedChecksum> listed;
    listed.reserve(result.found.size());
    listed.push_back(std::move(result.found.front()));
    IdentifiedChecksum& first = listed.front();
    for (std::size_t i = 1; i < result.found.size(); ++i) {
        IdentifiedChecksum& other = result.found[i];
        const bool same = SameFunction(first, other, frames);
        if (same && other.width < first.width && other.framing.order == first.framing.order &&
            (GeneratorOf(first.crc) % GeneratorOf(other.crc)).IsZero()) {
            if (first.redundancyBits - other.redundancyBits < kConfirmingRedundancyBits &&
                first.undecided == Undecided::No)
                first.undecided = Undecided::NarrowerDivisor;
            other.dividesWider = true;
            other.undecided = Undecided::Implied;
            first.alsoHolds.push_back(std::move(other));
            continue;
        }
        if (!same) {
            if (first.undecided == Undecided::No)
                first.undecided = Undecided::Rivals;
            if (other.undecided == Undecided::No)
                other.undecided = Undecided::Rivals;
        } else if (other.undecided == Undecided::No) {
            // The same checksum of every bit string under another name (CRC-12/DECT and
            // CRC-12/UMTS, whose refout only turns the field round, which the order sent turns
            // back): it holds because the first does, and only the first is confirmed.
            other.undecided = Undecided::Implied;
        }
        listed.push_back(std::move(other));
    }
    result.found = std::move(listed);
}

} // namespace

Identification IdentifyBitChecksum(std::span<const BitString> frames,
                                   const IdentifyOptions& options) {
    Identification result;
    std::size_t shortest = std::numeric_limits<std::size_t>::max();
    std::vector<Frame> asBytes;
    for (const BitString& frame : frames) {
        shortest = std::min(shortest, frame.size());
        asBytes.push_back({frame, {}});
    }
    Gathered gathered;
    GcdMemo gcds;
    std::size_t tried = 0;
    for (int width = std::min<int>(64, static_cast<int>(shortest) - 1); width >= 1; --width) {
        if (!options.widths.empty() &&
            std::find(options.widths.begin(), options.widths.end(), width) == options.widths.end())
            continue;
        for (const bool mostFirst : {true, false}) {
            if (width == 1 && !mostFirst)
                continue;
            Framing framing;
            framing.order = mostFirst ? ByteOrder::Big : ByteOrder::Little;
            framing.checksumBytes = (width + 7) / 8;
            framing.encoding = FieldEncoding::Bits;
            ++tried;
            const std::vector<BitSplit> splits = SplitBits(frames, width, mostFirst);
            for (const CrcModel& model : options.catalogue) {
                if (model.width != width || !Reproduces(model, splits))
                    continue;
                Candidate candidate;
                candidate.crc.model = model;
                candidate.framing = framing;
                candidate.named = {&model};
                candidate.catalogued = true;
                gathered.candidates.push_back(std::move(candidate));
            }
            if (options.solving != IdentifyOptions::Solving::None)
                Solve(splits, framing, width, options, gcds, gathered);
        }
    }
    const Evidence evidence = EvidenceOf(asBytes, tried, options.catalogue);
    std::vector<Candidate>& candidates = gathered.candidates;
    // The frames that count for a width: those whose messages before its field are no sum of the
    // others' differences, as for frames of bytes.
    std::vector<int> informative(65, 0);
    const auto informativeFor = [&](int width) {
        int& known = informative[static_cast<std::size_t>(width)];
        if (known == 0) {
            InformativeCount count(evidence.distinctFrames);
            for (const BitString& frame : frames) {
                if (!count.Open())
                    break;
                const auto message =
                    std::span(frame).first(frame.size() - static_cast<std::size_t>(width));
                const auto pad = static_cast<int>((8 - message.size() % 8) % 8);
                count.Add(Gf2Poly::FromBytes(Padded(message, pad), false));
            }
            known = count.Count();
        }
        return known;
    };
    for (Candidate& candidate : candidates)
        candidate.redundancyBits =
            RedundancyBits(candidate, evidence, options, informativeFor(candidate.Width()));
    SortByRank(candidates);
    result.total = candidates.size();
    result.truncated = gathered.truncated;
    result.polynomialOpen = gathered.polynomialOpen;
    result.tooLongToFactor = gathered.tooLongToFactor;
    // As for frames of bytes: once the first is confirmed, those 2^16 times less likely are
    // counted, not listed.
    const int leastListed =
        !candidates.empty() && candidates.front().redundancyBits >= kConfirmingRedundancyBits
            ? candidates.front().redundancyBits - kConfirmingRedundancyBits
            : std::numeric_limits<int>::min();
    for (const Candidate& candidate : candidates) {
        if (candidate.redundancyBits < leastListed)
            continue;
        if (result.found.size() == options.limit) {
            result.truncated = true;
            break;
        }
        result.found.push_back(Present(candidate));
    }
    DecideBitAnswers(result, frames);
    result.advice = AdviceFor(result, evidence);
    if (result.advice == IdentificationAdvice::MoreFrames) {
        const IdentifiedChecksum& best = result.found.front();
        const int perFrame = best.width;
        result.moreFrames =
            (kConfirmingRedundancyBits - best.redundancyBits + perFrame - 1) / perFrame;
    }
    if (result.advice == IdentificationAdvice::NarrowerDivisor)
        result.moreFrames = FramesBeyondNarrowerDivisor(result.found.front());
    return result;
}

} // namespace kelvo
