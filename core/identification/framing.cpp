#include "core/identification/framing.h"

#include <algorithm>

namespace kelvo {

std::optional<SplitFrame> Split(const Frame& frame, const Framing& framing) {
    const auto size = static_cast<int>(frame.bytes.size());
    const std::span<const std::uint8_t> bytes(frame.bytes);
    std::span<const std::uint8_t> field;
    SplitFrame split;
    const int k = framing.checksumBytes;
    if (framing.position == ChecksumPosition::Apart) {
        if (!frame.checksum || static_cast<int>(frame.checksum->size()) != k ||
            framing.skipStart + framing.skipEnd >= size)
            return std::nullopt;
        field = *frame.checksum;
        split.covered =
            bytes.subspan(static_cast<std::size_t>(framing.skipStart),
                          static_cast<std::size_t>(size - framing.skipStart - framing.skipEnd));
    } else {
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
    for (int i = 0; i < k; ++i) {
        const int at = framing.order == ByteOrder::Big ? i : k - 1 - i;
        split.value = (split.value << 8) | field[static_cast<std::size_t>(at)];
    }
    return split;
}

std::vector<Framing> FramingsFor(std::span<const Frame> frames, int uncovered) {
    std::vector<Framing> framings;
    if (frames.empty())
        return framings;
    const bool apart = frames.front().checksum.has_value();
    std::size_t shortest = frames.front().bytes.size();
    for (const Frame& frame : frames)
        shortest = std::min(shortest, frame.bytes.size());
    std::vector<int> byteCounts;
    if (apart) {
        byteCounts.push_back(static_cast<int>(frames.front().checksum->size()));
    } else {
        for (int k = 1; k <= 8 && static_cast<std::size_t>(k) < shortest; ++k)
            byteCounts.push_back(k);
    }
    const std::vector<ChecksumPosition> positions =
        apart ? std::vector{ChecksumPosition::Apart}
              : std::vector{ChecksumPosition::End, ChecksumPosition::Start};
    for (const int k : byteCounts) {
        for (const ChecksumPosition position : positions) {
            for (const ByteOrder order : {ByteOrder::Big, ByteOrder::Little}) {
                if (k == 1 && order == ByteOrder::Little)
                    continue;
                for (int skipStart = 0; skipStart <= uncovered; ++skipStart) {
                    for (int skipEnd = 0; skipEnd <= uncovered; ++skipEnd)
                        framings.push_back({position, order, k, skipStart, skipEnd});
                }
            }
        }
    }
    return framings;
}

} // namespace kelvo
