/*
 * Makes copies of frames' covered bytes with each word turned round, refusing when any frame is
 * not whole words; each copy lives in a deque, so adding more never moves earlier buffers, and the
 * spans and cache keys made from them stay valid.
 */
#include "core/identification/word_feeds.h"

#include "core/crc/crc_feed.h"

namespace kelvo {

std::optional<std::vector<SplitFrame>> WordFeeds::Turn(std::span<const SplitFrame> splits,
                                                       std::size_t wordSize) {
    // Every frame is checked before anything is stored, so a refusal stores nothing.
    for (const SplitFrame& split : splits) {
        if (split.covered.size() % wordSize != 0)
            return std::nullopt;
    }
    std::vector<SplitFrame> turned;
    for (const SplitFrame& split : splits) {
        std::vector<std::uint8_t>& bytes = store_.emplace_back(split.covered.size());
        CopyTurningWords(split.covered, wordSize, bytes.data());
        turned.push_back({bytes, split.value});
    }
    return turned;
}

} // namespace kelvo
