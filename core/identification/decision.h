#pragma once

#include <cstddef>
#include <random>
#include <span>

#include "core/identification/framing.h"
#include "core/identification/grading.h"
#include "core/identification/identify.h"

namespace kelvo {

// Which of the listed answers the frames decide. Only the first can be confirmed, and not while
// another answer listed beside it gives other checksums for frames like the given ones with
// random contents (Undecided::Rivals); the same checksum at the other end of the frames is an
// echo of it, and another answer that gives its checksum of every message holds because it does
// (Undecided::Implied). A CRC outside the catalogue whose init and xorout the frames
// leave open holds for their one length (Undecided::OneLength). A CRC with a wider multiple under
// it is decided only once the field's bits beyond its width, zero in every frame, make 16 bits
// against the wider one, as a wider true CRC leaves d of them zero in k frames with a
// probability of 2^-(d k) (Undecided::WiderMultiple); a CRC with a narrower divisor under it only
// once its redundancy exceeds the narrower one's by 16 bits (Undecided::NarrowerDivisor).
void DecideAnswers(Identification& result, std::span<const Frame> frames, const Evidence& evidence);

// Whether the answer gives the checksum the frame holds (false for a frame its framing does not
// split, or whose covered bytes a word feed cannot read as whole words).
[[nodiscard]] bool AnswerFits(const IdentifiedChecksum& answer, const Frame& frame);

// Whether `fits(frame, random)` holds twice for each of the first 8 frames: whether a rival answer
// gives the checksum of frames like these with random contents. A fixed seed, so that the answers
// do not change from run to run.
template <typename FrameType, typename Fits>
[[nodiscard]] bool HoldsForFramesLike(std::span<const FrameType> frames, Fits fits) {
    std::mt19937_64 random(0x6B656C766F);
    std::size_t tried = 0;
    for (const FrameType& frame : frames) {
        for (int variant = 0; variant < 2; ++variant) {
            if (!fits(frame, random))
                return false;
        }
        if (++tried == 8)
            break;
    }
    return true;
}

// How many frames in all rule out the narrowest wider multiple listed under this CRC: one bit
// beyond its width a frame gives 16 in 16 frames.
[[nodiscard]] int FramesAgainstWiderMultiple(const IdentifiedChecksum& answer);

// How many more frames give this answer 16 bits beyond each narrower CRC under it whose
// polynomial divides its own.
[[nodiscard]] int FramesBeyondNarrowerDivisor(const IdentifiedChecksum& answer);

} // namespace kelvo
