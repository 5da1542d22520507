/*
 * Grades the candidates a checksum search finds and sets them in order. EvidenceOf counts the
 * distinct frames and the bits spent choosing a framing and a checksum family. InformativeFrames,
 * through InformativeCount, counts the frames whose covered bytes add linearly new information,
 * and RedundancyBits takes what was fitted away from the checksum bits those frames show. The
 * caller sorts by Rank, runs MarkUnevidencedMultiples, recomputes the marked ones' redundancy and
 * sorts again. GroupImplied then nests answers under surer ones in that ranked order, and
 * AdviceFor reads the final list.
 */
#include "core/identification/grading.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "core/gf2/gf2_poly.h"
#include "core/identification/matching.h"

namespace kelvo {
namespace {

// Past this many independent frames the rest count as they are.
constexpr int kEnoughIndependent = 256;

// Whether `narrow` checks part of the field `wide` checks, from the same end.
bool FieldInside(const Framing& narrow, const Framing& wide) {
    // Apart fields are never nested, and the narrower field must be strictly shorter. Byte order,
    // offset, cover and the partial bits are not compared.
    return narrow.position == wide.position && narrow.position != ChecksumPosition::Apart &&
           narrow.encoding == wide.encoding && narrow.skipStart == wide.skipStart &&
           narrow.skipEnd == wide.skipEnd && narrow.separator == wide.separator &&
           narrow.checksumBytes < wide.checksumBytes;
}

// Whether `wide`'s field holds `narrow`'s: the same field, or part of it from the same end.
bool FieldHolds(const Framing& wide, const Framing& narrow) {
    return wide == narrow || FieldInside(narrow, wide);
}

} // namespace

bool ExtraFieldBytesVary(std::span<const Frame> frames, const Framing& narrow,
                         const Framing& wide) {
    // Hex text spends two characters on each checksum byte, so the lengths below are in frame
    // bytes.
    const int perByte = wide.encoding == FieldEncoding::HexText ? 2 : 1;
    // For example, a 4-byte wide field over a 2-byte narrow one in binary gives 2 extra bytes;
    // equal widths have nothing extra to vary.
    const int extra = perByte * (wide.checksumBytes - narrow.checksumBytes);
    if (extra == 0)
        return false;
    std::optional<std::span<const std::uint8_t>> first;
    for (const Frame& frame : frames) {
        const auto size = static_cast<int>(frame.bytes.size());
        // At the start, the extra bytes follow the narrow field inside the wide one. At the end,
        // they are the wide field's first bytes: in a 10-byte frame with skipEnd 0 and a 4-byte
        // wide field, they are bytes 6 and 7.
        const int from = wide.position == ChecksumPosition::Start
                             ? wide.skipStart + perByte * narrow.checksumBytes
                             : size - wide.skipEnd - perByte * wide.checksumBytes;
        // A frame too short to hold the wide field counts as varying, so no multiple is marked
        // from it.
        if (from < 0 || from + extra > size)
            return true;
        const auto bytes =
            std::span(frame.bytes)
                .subspan(static_cast<std::size_t>(from), static_cast<std::size_t>(extra));
        // Each frame's extra bytes are compared with the first frame's.
        if (first && !std::equal(bytes.begin(), bytes.end(), first->begin()))
            return true;
        first = bytes;
    }
    return false;
}

bool InformativeCount::Open() const {
    // Past the first message, at most distinctFrames - 1 can be independent, and the count stops
    // growing past kEnoughIndependent.
    return rank_ + 1 < distinctFrames_ && rank_ < kEnoughIndependent;
}

void InformativeCount::Add(const Gf2Poly& message) {
    if (!first_) {
        // The first message is the reference point. Later messages enter as differences from it,
        // so the affine part common to every checksum drops out.
        first_ = message;
        return;
    }
    Gf2Poly data = message ^ *first_;
    // Gaussian elimination keyed by leading degree: each XOR with the basis entry of the same
    // degree lowers the degree. The loop ends either at zero, meaning the difference is already
    // spanned, or at a new leading degree, which becomes a basis entry.
    while (!data.IsZero()) {
        const auto pivot = basis_.find(data.Degree());
        if (pivot == basis_.end()) {
            const int degree = data.Degree();
            basis_.emplace(degree, std::move(data));
            ++rank_;
            return;
        }
        data ^= pivot->second;
    }
}

int InformativeCount::Count() const {
    // Once enough frames are independent, every distinct frame is counted as evidence.
    if (rank_ >= kEnoughIndependent)
        return distinctFrames_;
    return std::min(distinctFrames_, 1 + rank_);
}

int InformativeFrames(std::span<const Frame> frames, const Framing& framing, int distinctFrames) {
    InformativeCount count(distinctFrames);
    std::vector<std::uint8_t> copy;
    for (const Frame& frame : frames) {
        if (!count.Open())
            break;
        // Frames the framing cannot split add nothing. The loop stops as soon as the count is
        // closed.
        if (const std::optional<SplitFrame> split = Split(frame, framing, copy))
            count.Add(Gf2Poly::FromBytes(split->covered, false));
    }
    return count.Count();
}

int BitsPerFrame(int width, int checksumBytes) {
    // A CRC-7 in a one-byte field shows 7 bits a frame; a 16-bit CRC in one byte shows only 8.
    return std::min(8 * checksumBytes, width);
}

int RedundancyBits(const Candidate& candidate, const Evidence& evidence,
                   const IdentifyOptions& options, int informativeFrames) {
    // A width set by MarkUnevidencedMultiples caps the bits counted to the narrower CRC's.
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
        // For example, a solved 16-bit CRC with no open init steps and one width tried costs 15 +
        // 32 + 2 + 0 = 49 bits on top of framingBits.
        chosen += (width - 1) + 2 * width - steps + 2 + std::log2(static_cast<double>(widths));
    }
    // The result can be negative when the frames show fewer bits than were chosen.
    return static_cast<int>(std::floor(seen - chosen));
}

Evidence EvidenceOf(std::span<const Frame> frames, std::size_t framings,
                    std::span<const CrcModel> catalogue) {
    Evidence evidence;
    std::set<std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>>> distinct;
    for (const Frame& frame : frames)
        distinct.emplace(frame.bytes, frame.checksum.value_or(std::vector<std::uint8_t>{}));
    evidence.distinctFrames = static_cast<int>(distinct.size());
    // With one framing or none, choosing the framing costs no bits.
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
    // Tuples compare in order and false sorts before true, so negating the redundancy puts the
    // most redundant first.
    return std::tuple(-candidate.redundancyBits, !named, candidate.feed != DataFeed::Bytes,
                      candidate.Width() != 8 * framing.checksumBytes,
                      framing.position == ChecksumPosition::Start,
                      framing.skipStart + framing.skipEnd);
}

void SortByRank(std::vector<Candidate>& candidates) {
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return Rank(a) < Rank(b); });
}

bool DividesWider(const Candidate& narrow, const Candidate& wide) {
    // Arithmetic checksums never divide, and the two CRCs must take their input bits in the same
    // order.
    if (narrow.arithmetic || wide.arithmetic || narrow.crc.model.refin != wide.crc.model.refin)
        return false;
    return (GeneratorOf(wide.crc.model) % GeneratorOf(narrow.crc.model)).IsZero();
}

void MarkUnevidencedMultiples(std::vector<Candidate>& ranked, std::span<const Frame> frames,
                              std::size_t limit) {
    // Only the first `limit` ranked entries are taken as wide ones, but every entry is tried as
    // the narrower one.
    for (std::size_t w = 0; w < std::min(limit, ranked.size()); ++w) {
        Candidate& wide = ranked[w];
        if (wide.arithmetic)
            continue;
        for (const Candidate& narrow : ranked) {
            // The test against evidenceWidth lets a later match only lower the width already set.
            // The narrowest matching divisor therefore decides.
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

// The candidates are walked in rank order, so a wider answer only nests entries ranked after it.
// `alone` holds the standalone indices, at most `limit` of them.
void GroupImplied(std::vector<Candidate>& candidates, std::span<const Frame> frames,
                  std::size_t limit) {
    std::vector<std::size_t> alone;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        Candidate& narrow = candidates[i];
        if (narrow.multipleOfNarrower) {
            // Here `narrow` is the wider CRC, listed under the narrower one it is a multiple of.
            for (const std::size_t n : alone) {
                Candidate& divisor = candidates[n];
                // The divisor must already stand alone, which means it ranks earlier than this
                // multiple.
                if (divisor.Width() < narrow.Width() &&
                    FieldHolds(narrow.framing, divisor.framing) && narrow.feed == divisor.feed &&
                    DividesWider(divisor, narrow) &&
                    !ExtraFieldBytesVary(frames, divisor.framing, narrow.framing)) {
                    narrow.implied = true;
                    divisor.alsoHolds.push_back(i);
                    break;
                }
            }
            // A multiple with no divisor found stands alone itself.
            if (!narrow.implied && alone.size() < limit)
                alone.push_back(i);
            continue;
        }
        for (const std::size_t w : alone) {
            Candidate& wide = candidates[w];
            // The wide answer must out-rank this one in redundancy. Unless the wide answer is
            // confirmed, it takes only CRCs whose polynomial divides its own.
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
    // The checks run in priority order: repeated frames first, then empty results, then the best
    // answer's state.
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
    // Open init steps matter only when the pairs they leave do not give the same checksums.
    if (!best.initSteps.empty() && !best.pairsEquivalent)
        return IdentificationAdvice::InitOpen;
    return IdentificationAdvice::None;
}

} // namespace kelvo
