#include "core/identification/grading.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <utility>

#include "core/byte_order.h"
#include "core/crc/crc_feed.h"
#include "core/gf2/gf2_poly.h"
#include "core/identification/matching.h"

namespace kelvo {
namespace {

// Whether `narrow` checks part of the field `wide` checks, from the same end.
bool FieldInside(const Framing& narrow, const Framing& wide) {
    return narrow.position == wide.position && narrow.position != ChecksumPosition::Apart &&
           narrow.encoding == wide.encoding && narrow.skipStart == wide.skipStart &&
           narrow.skipEnd == wide.skipEnd && narrow.separator == wide.separator &&
           narrow.checksumBytes < wide.checksumBytes;
}

// Whether `wide`'s field holds `narrow`'s: the same field, or part of it from the same end.
bool FieldHolds(const Framing& wide, const Framing& narrow) {
    return wide == narrow || FieldInside(narrow, wide);
}

// Whether the bytes of `wide`'s field outside `narrow`'s differ between frames. Of the bytes they
// share, the bits above the narrower width are zero in every frame wherever the narrower fits.
bool ExtraFieldBytesVary(std::span<const Frame> frames, const Framing& narrow,
                         const Framing& wide) {
    const int perByte = wide.encoding == FieldEncoding::HexText ? 2 : 1;
    const int extra = perByte * (wide.checksumBytes - narrow.checksumBytes);
    if (extra == 0)
        return false;
    std::optional<std::vector<std::uint8_t>> first;
    for (const Frame& frame : frames) {
        const auto size = static_cast<int>(frame.bytes.size());
        const int from = wide.position == ChecksumPosition::Start
                             ? wide.skipStart + perByte * narrow.checksumBytes
                             : size - wide.skipEnd - perByte * wide.checksumBytes;
        if (from < 0 || from + extra > size)
            return true;
        const auto begin = frame.bytes.begin() + from;
        std::vector<std::uint8_t> bytes(begin, begin + extra);
        if (first && *first != bytes)
            return true;
        first = std::move(bytes);
    }
    return false;
}

// The checksum field's value the answer gives for these covered bytes.
std::uint64_t ValueOf(const IdentifiedChecksum& answer, std::span<const std::uint8_t> covered) {
    return answer.family == ChecksumFamily::Crc
               ? Low64(ComputeFedCrc(answer.crc, answer.feed, covered))
               : ComputeChecksum(answer.arithmetic, covered);
}

// Where a framing puts a frame's covered bytes and its field: their offsets and the covered
// length (the field apart for ChecksumPosition::Apart).
struct FieldPlace {
    std::size_t coveredAt = 0;
    std::size_t coveredSize = 0;
    std::size_t fieldAt = 0;
};

FieldPlace PlaceOf(const Frame& frame, const Framing& framing, const SplitFrame& split) {
    FieldPlace place;
    place.coveredAt = static_cast<std::size_t>(split.covered.data() - frame.bytes.data());
    place.coveredSize = split.covered.size();
    const auto digits = static_cast<std::size_t>(framing.checksumBytes) *
                        (framing.encoding == FieldEncoding::HexText ? 2 : 1);
    place.fieldAt = framing.encoding == FieldEncoding::HexText
                        ? frame.bytes.size() - static_cast<std::size_t>(framing.skipEnd) - digits
                    : framing.position == ChecksumPosition::End
                        ? place.coveredAt + place.coveredSize
                        : static_cast<std::size_t>(framing.skipStart);
    return place;
}

// A frame like `frame` whose covered bytes are random and whose field holds the answer's
// checksum of them; nothing when the frame does not split so.
std::optional<Frame> FrameOf(const IdentifiedChecksum& answer, const Frame& frame,
                             std::mt19937_64& random) {
    const std::optional<SplitFrame> split = Split(frame, answer.framing);
    if (!split)
        return std::nullopt;
    const FieldPlace place = PlaceOf(frame, answer.framing, *split);
    Frame made = frame;
    for (std::size_t i = 0; i < place.coveredSize; ++i)
        made.bytes[place.coveredAt + i] = static_cast<std::uint8_t>(random());
    const std::uint64_t value = ValueOf(
        answer,
        std::span<const std::uint8_t>(made.bytes).subspan(place.coveredAt, place.coveredSize));
    const auto bytes = static_cast<std::size_t>(answer.framing.checksumBytes);
    if (answer.framing.encoding == FieldEncoding::HexText) {
        for (std::size_t d = 0; d < 2 * bytes; ++d)
            made.bytes[place.fieldAt + d] = static_cast<std::uint8_t>(
                "0123456789ABCDEF"[(value >> (4 * (2 * bytes - 1 - d))) & 15]);
    } else if (answer.framing.position == ChecksumPosition::Apart) {
        StoreValue(value, answer.framing.order, std::span<std::uint8_t>(*made.checksum));
    } else {
        StoreValue(value, answer.framing.order,
                   std::span<std::uint8_t>(made.bytes).subspan(place.fieldAt, bytes));
    }
    return made;
}

// Whether the answer fits the frame.
bool Fits(const IdentifiedChecksum& answer, const Frame& frame) {
    const std::optional<SplitFrame> split = Split(frame, answer.framing);
    try {
        return split && ValueOf(answer, split->covered) == split->value;
    } catch (const std::invalid_argument&) {
        // A word feed and covered bytes that are no whole number of words.
        return false;
    }
}

// Whether `other` gives the same checksums as `first` for messages like the frames, as far as
// a few frames of random contents tell: XOR-8 and the CRC of x^8 + 1 do, and so do the XOR of
// an NMEA sentence's characters between '$' and '*' and that of all of them with another xorout.
bool SameFunction(const IdentifiedChecksum& first, const IdentifiedChecksum& other,
                  std::span<const Frame> frames) {
    // A fixed seed: the answers do not change from run to run.
    std::mt19937_64 random(0x6B656C766F);
    std::size_t tried = 0;
    for (const Frame& frame : frames) {
        for (int variant = 0; variant < 2; ++variant) {
            const std::optional<Frame> made = FrameOf(first, frame, random);
            if (!made || !Fits(other, *made))
                return false;
        }
        if (++tried == 8)
            break;
    }
    return true;
}

// The same answer at the other end: frames that start with a copy of their checksum (Intel HEX
// records, whose bytes sum to zero) fit it at both ends.
bool Echo(const IdentifiedChecksum& first, const IdentifiedChecksum& other) {
    const ChecksumPosition a = first.framing.position;
    const ChecksumPosition b = other.framing.position;
    return a != b && a != ChecksumPosition::Apart && b != ChecksumPosition::Apart;
}

// A CRC outside the catalogue whose init and xorout the frames decide only together.
bool PairsOpen(const IdentifiedChecksum& answer) {
    return answer.family == ChecksumFamily::Crc && answer.crc.name.empty() &&
           !answer.initSteps.empty() && !answer.pairsEquivalent;
}

// The one length the frames cover under this framing, or 0 when they have several.
std::size_t OneCoveredLength(std::span<const Frame> frames, const Framing& framing) {
    std::set<std::size_t> lengths;
    for (const Frame& frame : frames)
        if (const std::optional<SplitFrame> split = Split(frame, framing))
            lengths.insert(split->covered.size());
    return lengths.size() == 1 ? *lengths.begin() : 0;
}

void MarkOneLength(IdentifiedChecksum& answer, std::span<const Frame> frames) {
    if (PairsOpen(answer) && answer.undecided == Undecided::No) {
        answer.undecided = Undecided::OneLength;
        answer.holdsForLength = OneCoveredLength(frames, answer.framing);
    }
    for (IdentifiedChecksum& narrow : answer.alsoHolds)
        MarkOneLength(narrow, frames);
}

} // namespace

int InformativeFrames(std::span<const Frame> frames, const Framing& framing, int distinctFrames) {
    constexpr int kEnoughIndependent = 256;
    std::optional<Gf2Poly> first;
    // The differences reduced so far, by degree.
    std::map<int, Gf2Poly> basis;
    int rank = 0;
    for (const Frame& frame : frames) {
        if (rank + 1 >= distinctFrames || rank >= kEnoughIndependent)
            break;
        const std::optional<SplitFrame> split = Split(frame, framing);
        if (!split)
            continue;
        Gf2Poly data = Gf2Poly::FromBytes(split->covered, false);
        if (!first) {
            first = std::move(data);
            continue;
        }
        data ^= *first;
        while (!data.IsZero()) {
            const auto pivot = basis.find(data.Degree());
            if (pivot == basis.end()) {
                const int degree = data.Degree();
                basis.emplace(degree, std::move(data));
                ++rank;
                break;
            }
            data ^= pivot->second;
        }
    }
    if (rank >= kEnoughIndependent)
        return distinctFrames;
    return std::min(distinctFrames, 1 + rank);
}

int BitsPerFrame(int width, int checksumBytes) {
    return std::min(8 * checksumBytes, width);
}

int RedundancyBits(const Candidate& candidate, const Evidence& evidence,
                   const IdentifyOptions& options, int informativeFrames) {
    const int evidenceWidth =
        candidate.evidenceWidth > 0 ? candidate.evidenceWidth : candidate.Width();
    const int seen = BitsPerFrame(evidenceWidth, candidate.framing.checksumBytes) *
                     std::min(informativeFrames, evidence.distinctFrames);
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

std::tuple<int, bool, bool, bool, bool, int> Rank(const Candidate& candidate) {
    const bool named = candidate.arithmetic || !candidate.named.empty();
    const Framing& framing = candidate.framing;
    return std::tuple(-candidate.redundancyBits, !named, candidate.feed != DataFeed::Bytes,
                      candidate.Width() != 8 * framing.checksumBytes,
                      framing.position == ChecksumPosition::Start,
                      framing.skipStart + framing.skipEnd);
}

bool DividesWider(const Candidate& narrow, const Candidate& wide) {
    if (narrow.arithmetic || wide.arithmetic || narrow.crc.model.refin != wide.crc.model.refin)
        return false;
    return (GeneratorOf(wide.crc.model) % GeneratorOf(narrow.crc.model)).IsZero();
}

void MarkUnevidencedMultiples(std::vector<Candidate>& ranked, std::span<const Frame> frames,
                              std::size_t limit) {
    for (std::size_t w = 0; w < std::min(limit, ranked.size()); ++w) {
        Candidate& wide = ranked[w];
        if (wide.arithmetic)
            continue;
        for (const Candidate& narrow : ranked) {
            if (&narrow == &wide || narrow.arithmetic || narrow.feed != wide.feed ||
                narrow.Width() >= wide.Width() ||
                (wide.evidenceWidth > 0 && narrow.Width() >= wide.evidenceWidth) ||
                !FieldHolds(wide.framing, narrow.framing) || !DividesWider(narrow, wide) ||
                ExtraFieldBytesVary(frames, narrow.framing, wide.framing))
                continue;
            wide.evidenceWidth = narrow.Width();
            wide.multipleOfNarrower = true;
        }
    }
}

void GroupImplied(std::vector<Candidate>& candidates, std::size_t limit) {
    std::vector<std::size_t> alone;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        Candidate& narrow = candidates[i];
        if (narrow.multipleOfNarrower) {
            // Here `narrow` is the wider CRC, listed under the narrower one it is a multiple of.
            for (const std::size_t n : alone) {
                Candidate& divisor = candidates[n];
                if (divisor.Width() < narrow.Width() &&
                    FieldHolds(narrow.framing, divisor.framing) && narrow.feed == divisor.feed &&
                    DividesWider(divisor, narrow)) {
                    narrow.implied = true;
                    divisor.alsoHolds.push_back(i);
                    break;
                }
            }
            if (!narrow.implied && alone.size() < limit)
                alone.push_back(i);
            continue;
        }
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

void DecideAnswers(Identification& result, std::span<const Frame> frames,
                   const Evidence& evidence) {
    for (IdentifiedChecksum& answer : result.found) {
        MarkOneLength(answer, frames);
        // Were the narrower CRC under it the device's, this one would fit by chance in its
        // bits beyond the narrower one's only.
        for (const IdentifiedChecksum& narrow : answer.alsoHolds)
            if (narrow.dividesWider &&
                answer.redundancyBits - narrow.redundancyBits < kConfirmingRedundancyBits &&
                answer.undecided == Undecided::No)
                answer.undecided = Undecided::NarrowerDivisor;
        // A wider multiple fits too: the frames tell them apart only by the field's bits beyond
        // this width, zero in every frame, which the wider one gives at random.
        for (const IdentifiedChecksum& wide : answer.alsoHolds) {
            const int againstWide =
                (wide.width - answer.width) *
                InformativeFrames(frames, answer.framing, evidence.distinctFrames);
            if (wide.multipleOfNarrower && againstWide < kConfirmingRedundancyBits &&
                answer.undecided == Undecided::No)
                answer.undecided = Undecided::WiderMultiple;
        }
    }
    if (result.found.empty())
        return;
    IdentifiedChecksum& first = result.found.front();
    // Every other answer listed is within 2^16 of the first's likelihood once that is confirmed.
    for (std::size_t i = 1; i < result.found.size(); ++i) {
        IdentifiedChecksum& other = result.found[i];
        if (other.undecided == Undecided::Implied)
            continue;
        if (Echo(first, other)) {
            other.undecided = Undecided::Implied;
            continue;
        }
        if (SameFunction(first, other, frames))
            continue;
        if (first.undecided == Undecided::No)
            first.undecided = Undecided::Rivals;
        if (other.undecided == Undecided::No)
            other.undecided = Undecided::Rivals;
    }
}

int FramesAgainstWiderMultiple(const IdentifiedChecksum& answer) {
    int spare = 0;
    for (const IdentifiedChecksum& wide : answer.alsoHolds)
        if (wide.multipleOfNarrower && (spare == 0 || wide.width - answer.width < spare))
            spare = wide.width - answer.width;
    return spare > 0 ? (kConfirmingRedundancyBits + spare - 1) / spare : 0;
}

int FramesBeyondNarrowerDivisor(const IdentifiedChecksum& answer) {
    int frames = 0;
    for (const IdentifiedChecksum& narrow : answer.alsoHolds) {
        const int beyond = answer.redundancyBits - narrow.redundancyBits;
        const int perFrame = BitsPerFrame(answer.width, answer.framing.checksumBytes) -
                             BitsPerFrame(narrow.width, narrow.framing.checksumBytes);
        if (narrow.dividesWider && beyond < kConfirmingRedundancyBits && perFrame > 0)
            frames =
                std::max(frames, (kConfirmingRedundancyBits - beyond + perFrame - 1) / perFrame);
    }
    return std::max(frames, 1);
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
    if (best.redundancyBits < kConfirmingRedundancyBits)
        return IdentificationAdvice::MoreFrames;
    if (best.undecided == Undecided::OneLength)
        return IdentificationAdvice::InitOpen;
    if (best.undecided == Undecided::WiderMultiple)
        return IdentificationAdvice::WiderMultiple;
    if (best.undecided == Undecided::NarrowerDivisor)
        return IdentificationAdvice::NarrowerDivisor;
    if (best.undecided != Undecided::No)
        return IdentificationAdvice::Rivals;
    if (!best.initSteps.empty() && !best.pairsEquivalent)
        return IdentificationAdvice::InitOpen;
    return IdentificationAdvice::None;
}

} // namespace kelvo
