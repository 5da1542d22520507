#include "core/identification/decision.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <stdexcept>
#include <vector>

#include "core/byte_order.h"
#include "core/crc/crc_feed.h"
#include "core/identification/candidate.h"

namespace kelvo {
namespace {

// The checksum field's value the answer gives for these covered bytes.
std::uint64_t ValueOf(const IdentifiedChecksum& answer, std::span<const std::uint8_t> covered) {
    return answer.family == ChecksumFamily::Crc
               ? Low64(ComputeFedCrc(answer.crc, answer.feed, covered))
               : ComputeChecksum(answer.arithmetic, covered);
}

// The value the answer's checksum takes in the field as split: a CRC narrower than its one-byte
// field holds only some of its bits.
std::uint64_t AnswerBits(const IdentifiedChecksum& answer, std::uint64_t field) {
    if (!answer.framing.partial)
        return field;
    return (field >> answer.framing.bitShift) & ((std::uint64_t{1} << answer.width) - 1);
}

// Where a frame's field lies under a framing (its bytes in the frame, or in the checksum given
// apart), and whether each of the frame's bytes is covered.
struct FieldPlace {
    std::size_t fieldAt = 0;
    std::vector<bool> covered;
};

FieldPlace PlaceOf(const Frame& frame, const Framing& framing, const SplitFrame& split) {
    FieldPlace place;
    const std::size_t size = frame.bytes.size();
    const auto bytes = static_cast<std::size_t>(framing.checksumBytes);
    if (framing.position == ChecksumPosition::Inside) {
        place.fieldAt = framing.offset >= 0 ? static_cast<std::size_t>(framing.offset)
                                            : size - static_cast<std::size_t>(-framing.offset);
        place.covered.assign(size, true);
        std::fill_n(place.covered.begin() + static_cast<std::ptrdiff_t>(place.fieldAt), bytes,
                    false);
        return place;
    }
    // Elsewhere the covered bytes are one run of the frame's own, which the split views.
    const auto coveredAt = static_cast<std::size_t>(split.covered.data() - frame.bytes.data());
    place.covered.assign(size, false);
    std::fill_n(place.covered.begin() + static_cast<std::ptrdiff_t>(coveredAt),
                split.covered.size(), true);
    const std::size_t digits = bytes * (framing.encoding == FieldEncoding::HexText ? 2 : 1);
    place.fieldAt = framing.encoding == FieldEncoding::HexText
                        ? size - static_cast<std::size_t>(framing.skipEnd) - digits
                    : framing.position == ChecksumPosition::End
                        ? coveredAt + split.covered.size()
                        : static_cast<std::size_t>(framing.skipStart);
    return place;
}

// A frame like `frame` whose covered bytes are random and whose field holds the answer's
// checksum of them; nothing when the frame does not split so.
std::optional<Frame> FrameOf(const IdentifiedChecksum& answer, const Frame& frame,
                             std::mt19937_64& random) {
    const Framing& framing = answer.framing;
    std::vector<std::uint8_t> copy;
    const std::optional<SplitFrame> split = Split(frame, framing, copy);
    if (!split)
        return std::nullopt;
    const FieldPlace place = PlaceOf(frame, framing, *split);
    Frame made = frame;
    for (std::size_t i = 0; i < made.bytes.size(); ++i)
        if (place.covered[i])
            made.bytes[i] = static_cast<std::uint8_t>(random());
    const std::optional<SplitFrame> madeSplit = Split(made, framing, copy);
    if (!madeSplit)
        return std::nullopt;
    const std::uint64_t value = ValueOf(answer, madeSplit->covered);
    const auto bytes = static_cast<std::size_t>(framing.checksumBytes);
    if (framing.encoding == FieldEncoding::HexText) {
        for (std::size_t d = 0; d < 2 * bytes; ++d)
            made.bytes[place.fieldAt + d] = static_cast<std::uint8_t>(
                "0123456789ABCDEF"[(value >> (4 * (2 * bytes - 1 - d))) & 15]);
    } else if (framing.position == ChecksumPosition::Apart) {
        StoreValue(value, framing.order, std::span<std::uint8_t>(*made.checksum));
    } else if (framing.partial) {
        // The field's other bits stay as the frame has them.
        const std::uint64_t mask = ((std::uint64_t{1} << answer.width) - 1) << framing.bitShift;
        std::uint8_t& field = made.bytes[place.fieldAt];
        field = static_cast<std::uint8_t>((field & ~mask) | ((value << framing.bitShift) & mask));
    } else {
        StoreValue(value, framing.order,
                   std::span<std::uint8_t>(made.bytes).subspan(place.fieldAt, bytes));
    }
    return made;
}

// Whether `other` gives the same checksums as `first` for messages like the frames, as far as
// a few frames of random contents tell: XOR-8 and the CRC of x^8 + 1 do, and so do the XOR of
// an NMEA sentence's characters between '$' and '*' and that of all of them with another xorout.
bool SameFunction(const IdentifiedChecksum& first, const IdentifiedChecksum& other,
                  std::span<const Frame> frames) {
    return HoldsForFramesLike(frames, [&](const Frame& frame, std::mt19937_64& random) {
        const std::optional<Frame> made = FrameOf(first, frame, random);
        return made && AnswerFits(other, *made);
    });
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
    std::vector<std::uint8_t> copy;
    for (const Frame& frame : frames)
        if (const std::optional<SplitFrame> split = Split(frame, framing, copy))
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

bool AnswerFits(const IdentifiedChecksum& answer, const Frame& frame) {
    std::vector<std::uint8_t> copy;
    const std::optional<SplitFrame> split = Split(frame, answer.framing, copy);
    try {
        return split && ValueOf(answer, split->covered) == AnswerBits(answer, split->value);
    } catch (const std::invalid_argument&) {
        // A word feed and covered bytes that are no whole number of words.
        return false;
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
        // The same checksum of every message: it holds because the first does, and only the
        // first is confirmed.
        if (SameFunction(first, other, frames)) {
            if (other.undecided == Undecided::No)
                other.undecided = Undecided::Implied;
            continue;
        }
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

} // namespace kelvo
