#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

#include "core/crc/crc_model.h"
#include "core/gf2/gf2_poly.h"
#include "core/identification/candidate.h"
#include "core/identification/identify.h"

namespace kelvo {

// The bits of one frame's field that tell a checksum this wide from others. Those above its width
// are zero for every checksum as narrow, right or wrong, so they are not counted: else a chance
// fit of a narrow CRC inside the zero-topped field of a wider one would look confirmed.
[[nodiscard]] int BitsPerFrame(int width, int checksumBytes);

// What the redundancy of an answer is reckoned from.
struct Evidence {
    // Frames that differ from each other.
    int distinctFrames = 0;
    double framingBits = 0;
    double catalogueBits = 0;
    double arithmeticBits = 0;
};

// Whether the bytes of `wide`'s field outside `narrow`'s differ between frames. Of the bytes they
// share, the bits above the narrower width are zero in every frame wherever the narrower fits.
[[nodiscard]] bool ExtraFieldBytesVary(std::span<const Frame> frames, const Framing& narrow,
                                       const Framing& wide);

// Frames counted as evidence a message at a time: one, and one more for each whose message (as a
// polynomial, so that leading zeros change nothing) is no sum of the others' differences from the
// first. Past 256 independent ones the rest count as they are; at most `distinctFrames`.
class InformativeCount {
  public:
    explicit InformativeCount(int distinctFrames) : distinctFrames_(distinctFrames) {}
    // Whether another message could still add to the count.
    [[nodiscard]] bool Open() const;
    void Add(const Gf2Poly& message);
    [[nodiscard]] int Count() const;

  private:
    int distinctFrames_;
    std::optional<Gf2Poly> first_;
    // The differences reduced so far, by degree.
    std::map<int, Gf2Poly> basis_;
    int rank_ = 0;
};

// How many of the frames carry evidence under this framing: one, and one more for each whose
// covered bytes (as a message polynomial, so that leading zero bytes change nothing) are no sum
// of the others' differences from the first. The checksums of any linear checksum are affine in
// those bytes, so a frame whose data the others already span can only repeat what every checksum
// with the same affine part predicts (all-zero frames fit every one with init 0). Past 256
// independent frames the rest count as they are. At most `distinctFrames`.
[[nodiscard]] int InformativeFrames(std::span<const Frame> frames, const Framing& framing,
                                    int distinctFrames);

// The bits of the frames' checksums the answer was not fitted to, in `informativeFrames` frames.
[[nodiscard]] int RedundancyBits(const Candidate& candidate, const Evidence& evidence,
                                 const IdentifyOptions& options, int informativeFrames);

// Marks each CRC among the first `limit` whose polynomial is a multiple of a narrower answer's
// over the same field (or part of it, from the same end) when the field's bits beyond the
// narrower width are the same in every frame: they are no evidence for it, so it counts only the
// narrower one's bits (`evidenceWidth`) and is listed under it, never confirmed. Where those bits
// vary, as CRC-64/ECMA-182's over CRC-16/UMTS's field, the wider one stands.
void MarkUnevidencedMultiples(std::vector<Candidate>& ranked, std::span<const Frame> frames,
                              std::size_t limit);

// The evidence of these frames, searched in this many framings and feeds.
[[nodiscard]] Evidence EvidenceOf(std::span<const Frame> frames, std::size_t framings,
                                  std::span<const CrcModel> catalogue);

// Likeliest first: the most redundancy, then named, filling the checksum's bytes, at the end,
// covering every byte.
[[nodiscard]] std::tuple<int, bool, bool, bool, bool, int> Rank(const Candidate& candidate);

// The candidates likeliest first, by Rank, keeping the order of equals.
void SortByRank(std::vector<Candidate>& candidates);

// Whether both are CRCs that take the input bits in one order and the narrower one's polynomial
// divides the wider one's.
[[nodiscard]] bool DividesWider(const Candidate& narrow, const Candidate& wide);

// Puts each answer that checks part of a surer answer's field under that answer. Only the
// first `limit` answers that stand alone are looked at as wider ones. A wider answer that is not
// confirmed takes only the CRCs its polynomial implies: another narrower one may be the true
// answer and the wider one a coincidence. A multiple marked by MarkUnevidencedMultiples goes
// under a narrower CRC it is a multiple of whose field's bytes up to its own are the same in
// every frame, as they are for the CRC it was marked against.
void GroupImplied(std::vector<Candidate>& candidates, std::span<const Frame> frames,
                  std::size_t limit);

// What would decide between the answers listed, or confirm them.
[[nodiscard]] IdentificationAdvice AdviceFor(const Identification& result,
                                             const Evidence& evidence);

} // namespace kelvo
