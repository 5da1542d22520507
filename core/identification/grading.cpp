#include "core/identification/grading.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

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

} // namespace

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

} // namespace kelvo
