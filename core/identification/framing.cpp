/*
 * Turns each frame into the bytes a checksum covers and the value its checksum field holds
 * (Split), and lists every candidate layout of that field to try (FramingsFor, InsideFramingsFor,
 * PartialFramingsFor). A Framing picks one of three splitters: hex digits near the end, a binary
 * field inside the frame, or a field at the start, at the end or given apart from the frame.
 * Inside fields need the frame rewritten into `copy`, so a split's covered bytes may view that
 * buffer, and it must outlive the split and not be reused while the split is in use. Each splitter
 * gives nothing when the frame is too short for the layout.
 */
#include "core/identification/framing.h"

#include <algorithm>

#include "core/digit_filters.h"

namespace kelvo {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Both letter cases count, so "4f" and "4F" read alike.
bool IsHexDigit(std::uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The field is 2 digits per checksum byte, read most significant digit first, then an optional
// separator byte; the covered run lies between `skipStart` and that separator.
std::optional<SplitFrame> SplitHexText(Bytes bytes, const Framing& framing) {
    const auto size = static_cast<int>(bytes.size());
    const int digits = 2 * framing.checksumBytes;
    const int separator = framing.separator ? 1 : 0;
    // Example: 10 bytes, one checksum byte, skipEnd 0, a separator and skipStart 1 give fieldAt 8,
    // the separator at 7 and covered bytes 1 to 6 (coveredSize 6).
    const int fieldAt = size - framing.skipEnd - digits;
    const int coveredSize = fieldAt - separator - framing.skipStart;
    if (coveredSize < 1)
        return std::nullopt;
    if (framing.separator && bytes[static_cast<std::size_t>(fieldAt - 1)] != *framing.separator)
        return std::nullopt;
    SplitFrame split;
    for (const std::uint8_t c :
         bytes.subspan(static_cast<std::size_t>(fieldAt), static_cast<std::size_t>(digits))) {
        if (!IsHexDigit(c))
            return std::nullopt;
        // Each digit shifts the value four bits, so 8 checksum bytes fill the whole 64 bits.
        split.value =
            (split.value << 4) | static_cast<std::uint64_t>(HexDigitValue(static_cast<char>(c)));
    }
    split.covered = bytes.subspan(static_cast<std::size_t>(framing.skipStart),
                                  static_cast<std::size_t>(coveredSize));
    return split;
}

// The byte every frame has at `at` counted from its start (or from its end when negative),
// where they share one.
std::optional<std::uint8_t> SharedByte(std::span<const Frame> frames, int at) {
    // With no frames, nothing is shared and nothing is returned.
    std::optional<std::uint8_t> shared;
    for (const Frame& frame : frames) {
        const auto size = static_cast<int>(frame.bytes.size());
        // Negative `at` counts back from the end: -1 is the last byte, and a frame too short for
        // the index means no shared byte.
        const int index = at >= 0 ? at : size + at;
        if (index < 0 || index >= size)
            return std::nullopt;
        const std::uint8_t byte = frame.bytes[static_cast<std::size_t>(index)];
        if (shared && *shared != byte)
            return std::nullopt;
        shared = byte;
    }
    return shared;
}

// Adds hex-text framings of 1, 2 and 4 checksum bytes, with each start skip and, where every frame
// has one, a separator.
void AddHexTextFramings(std::span<const Frame> frames, int uncovered,
                        std::vector<Framing>& framings) {
    std::vector<int> skips;
    for (int skip = 0; skip <= uncovered; ++skip)
        skips.push_back(skip);
    // A first byte common to all frames that is not a hex digit (a start marker) is tried as a
    // skipped byte even when no uncovered bytes are allowed.
    if (const auto start = SharedByte(frames, 0); start && !IsHexDigit(*start) && uncovered < 1)
        skips.push_back(1);
    for (const int bytes : {1, 2, 4}) {
        std::vector<std::optional<std::uint8_t>> separators{std::nullopt};
        // The byte just before the digits: for one checksum byte it is the third from the end.
        if (const auto separator = SharedByte(frames, -2 * bytes - 1);
            separator && !IsHexDigit(*separator))
            separators.push_back(separator);
        for (const auto& separator : separators) {
            for (const int skipStart : skips) {
                Framing framing;
                framing.checksumBytes = bytes;
                framing.skipStart = skipStart;
                framing.encoding = FieldEncoding::HexText;
                framing.separator = separator;
                framings.push_back(framing);
            }
        }
    }
}

// The field is zeroed or cut out of a copy of the frame; the copy is what the checksum covers, and
// the value is read from the frame's own bytes in the framing's byte order.
std::optional<SplitFrame> SplitInside(Bytes bytes, const Framing& framing,
                                      std::vector<std::uint8_t>& copy) {
    const auto size = static_cast<int>(bytes.size());
    const int k = framing.checksumBytes;
    // A negative offset counts from the end, so -2 with a 2-byte field puts the field in the last
    // two bytes.
    const int fieldAt = framing.offset >= 0 ? framing.offset : size + framing.offset;
    // A field at either end of a frame is no field inside it; nothing would be left to cover.
    if (fieldAt < 0 || fieldAt + k > size || size - k < 1)
        return std::nullopt;
    const auto at = static_cast<std::size_t>(fieldAt);
    const auto field = bytes.subspan(at, static_cast<std::size_t>(k));
    // The covered span views `copy`, so the caller's buffer is overwritten on every inside split.
    copy.assign(bytes.begin(), bytes.end());
    if (framing.cover == FieldCover::Zero)
        std::fill_n(copy.begin() + fieldAt, k, std::uint8_t{0});
    else
        copy.erase(copy.begin() + fieldAt, copy.begin() + fieldAt + k);
    return SplitFrame{copy, LoadValue<std::uint64_t>(field, framing.order)};
}

// At least 3 bytes, so that at least one byte is left to cover before the two digits.
bool EveryFrameEndsInHexDigits(std::span<const Frame> frames) {
    return std::all_of(frames.begin(), frames.end(), [](const Frame& frame) {
        return frame.bytes.size() >= 3 && IsHexDigit(frame.bytes.back()) &&
               IsHexDigit(frame.bytes[frame.bytes.size() - 2]);
    });
}

} // namespace

// Hex text is checked before position, so a HexText framing's position plays no part.
std::optional<SplitFrame> Split(const Frame& frame, const Framing& framing,
                                std::vector<std::uint8_t>& copy) {
    const auto size = static_cast<int>(frame.bytes.size());
    const Bytes bytes(frame.bytes);
    if (framing.encoding == FieldEncoding::HexText)
        return SplitHexText(bytes, framing);
    if (framing.position == ChecksumPosition::Inside)
        return SplitInside(bytes, framing, copy);
    Bytes field;
    SplitFrame split;
    const int k = framing.checksumBytes;
    // An apart field must have exactly the framing's byte count, and the skips must leave at least
    // one covered byte.
    if (framing.position == ChecksumPosition::Apart) {
        if (!frame.checksum || static_cast<int>(frame.checksum->size()) != k ||
            framing.skipStart + framing.skipEnd >= size)
            return std::nullopt;
        field = *frame.checksum;
        split.covered =
            bytes.subspan(static_cast<std::size_t>(framing.skipStart),
                          static_cast<std::size_t>(size - framing.skipStart - framing.skipEnd));
    } else {
        // Example: 10 bytes, skips 1 and 1 and a 2-byte field leave 6 covered bytes; at the end
        // they are bytes 1 to 6 and the field 7 and 8, at the start the field is 1 and 2 and the
        // covered bytes 3 to 8.
        const int coveredSize = size - framing.skipStart - framing.skipEnd - k;
        if (coveredSize < 1)
            return std::nullopt;
        const bool atEnd = framing.position == ChecksumPosition::End;
        const int fieldAt = atEnd ? framing.skipStart + coveredSize : framing.skipStart;
        const int coveredAt = atEnd ? framing.skipStart : framing.skipStart + k;
        field = bytes.subspan(static_cast<std::size_t>(fieldAt), static_cast<std::size_t>(k));
        split.covered = bytes.subspan(static_cast<std::size_t>(coveredAt),
                                      static_cast<std::size_t>(coveredSize));
    }
    split.value = LoadValue<std::uint64_t>(field, framing.order);
    return split;
}

// With an allowed `uncovered` of u, each byte count and position gives (u + 1)^2 framings per byte
// order, one skip pair each.
std::vector<Framing> FramingsFor(std::span<const Frame> frames, int uncovered) {
    std::vector<Framing> framings;
    if (frames.empty())
        return framings;
    // Only the first frame decides whether checksums come apart, and its checksum size fixes the
    // field width.
    const bool apart = frames.front().checksum.has_value();
    std::size_t shortest = frames.front().bytes.size();
    for (const Frame& frame : frames)
        shortest = std::min(shortest, frame.bytes.size());
    std::vector<int> byteCounts;
    if (apart) {
        byteCounts.push_back(static_cast<int>(frames.front().checksum->size()));
    } else {
        // Widths stop below the shortest frame's length so that a byte may be left to cover.
        for (int k = 1; k <= 8 && static_cast<std::size_t>(k) < shortest; ++k)
            byteCounts.push_back(k);
    }
    const std::vector<ChecksumPosition> positions =
        apart ? std::vector{ChecksumPosition::Apart}
              : std::vector{ChecksumPosition::End, ChecksumPosition::Start};
    for (const int k : byteCounts) {
        for (const ChecksumPosition position : positions) {
            for (const ByteOrder order : {ByteOrder::Big, ByteOrder::Little}) {
                // A one-byte field reads the same in either order, so only big-endian is kept.
                if (k == 1 && order == ByteOrder::Little)
                    continue;
                for (int skipStart = 0; skipStart <= uncovered; ++skipStart) {
                    for (int skipEnd = 0; skipEnd <= uncovered; ++skipEnd) {
                        Framing framing;
                        framing.position = position;
                        framing.order = order;
                        framing.checksumBytes = k;
                        framing.skipStart = skipStart;
                        framing.skipEnd = skipEnd;
                        framings.push_back(framing);
                    }
                }
            }
        }
    }
    // Hex-text framings are added only when every frame ends in two hex digits.
    if (!apart && EveryFrameEndsInHexDigits(frames))
        AddHexTextFramings(frames, uncovered, framings);
    return framings;
}

// With `at`, only that offset is tried, with field widths 1 to 8; without it, every offset
// strictly inside the shortest frame, with widths 1, 2 and 4.
std::vector<Framing> InsideFramingsFor(std::span<const Frame> frames, std::optional<int> at) {
    std::vector<Framing> framings;
    if (frames.empty() || frames.front().checksum)
        return framings;
    std::size_t shortest = frames.front().bytes.size();
    std::size_t longest = 0;
    for (const Frame& frame : frames) {
        shortest = std::min(shortest, frame.bytes.size());
        longest = std::max(longest, frame.bytes.size());
    }
    // Without a given offset, frames longer than kEveryOffsetBytes get no inside framings at all,
    // which keeps the count of framings bounded.
    if (!at && longest > kEveryOffsetBytes)
        return framings;
    std::vector<int> offsets;
    if (at) {
        offsets.push_back(*at);
    } else {
        // Offset 0 is left out as the start framing's field; from the end, -1 is left out too,
        // since a one-byte field there is the end framing's and a wider one would run past the
        // frame.
        for (int offset = 1; static_cast<std::size_t>(offset) < shortest; ++offset)
            offsets.push_back(offset);
        // Counted from the end, the offsets differ from those from the start only when the
        // frames' lengths do.
        if (shortest != longest)
            for (int offset = -2; static_cast<std::size_t>(-offset) < shortest; --offset)
                offsets.push_back(offset);
    }
    const std::vector<int> byteCounts =
        at ? std::vector{1, 2, 3, 4, 5, 6, 7, 8} : std::vector{1, 2, 4};
    for (const int offset : offsets) {
        for (const int k : byteCounts) {
            // At the frame's ends the field is that of the framings at either end.
            if (!at && (offset + k >= static_cast<int>(shortest) || offset == -k))
                continue;
            for (const ByteOrder order : {ByteOrder::Big, ByteOrder::Little}) {
                if (k == 1 && order == ByteOrder::Little)
                    continue;
                // Each field is tried both cut out of the covered bytes and zeroed in place.
                for (const FieldCover cover : {FieldCover::LeftOut, FieldCover::Zero}) {
                    Framing framing;
                    framing.position = ChecksumPosition::Inside;
                    framing.order = order;
                    framing.checksumBytes = k;
                    framing.offset = offset;
                    framing.cover = cover;
                    framings.push_back(framing);
                }
            }
        }
    }
    return framings;
}

// A one-byte field at the start or end holding the checksum in some of its bits, at each shift 0
// to 7 and each pair of skips.
std::vector<Framing> PartialFramingsFor(std::span<const Frame> frames, int uncovered) {
    std::vector<Framing> framings;
    if (frames.empty() || frames.front().checksum)
        return framings;
    for (const ChecksumPosition position : {ChecksumPosition::End, ChecksumPosition::Start}) {
        for (int shift = 0; shift < 8; ++shift) {
            for (int skipStart = 0; skipStart <= uncovered; ++skipStart) {
                for (int skipEnd = 0; skipEnd <= uncovered; ++skipEnd) {
                    Framing framing;
                    framing.position = position;
                    framing.checksumBytes = 1;
                    framing.skipStart = skipStart;
                    framing.skipEnd = skipEnd;
                    framing.partial = true;
                    framing.bitShift = shift;
                    framings.push_back(framing);
                }
            }
        }
    }
    return framings;
}

} // namespace kelvo
