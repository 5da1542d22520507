/*
 * Makes copies of frames whose covered bytes are reversed within each wordSize-byte word, keeping
 * the copies in store_, which the returned frames refer to. The result is nullopt, and nothing is
 * stored, when any covered length is not a multiple of wordSize.
 */
#include "core/crc/word_feeds.h"

#include <algorithm>

namespace kelvo {

std::optional<std::vector<SplitFrame>> WordFeeds::Turn(std::span<const SplitFrame> splits,
                                                       std::size_t wordSize) {
    // Checks every split first, so a failure stores nothing.
    for (const SplitFrame& split : splits) {
        if (split.covered.size() % wordSize != 0)
            return std::nullopt;
    }
    std::vector<SplitFrame> turned;
    for (const SplitFrame& split : splits) {
        std::vector<std::uint8_t>& bytes =
            store_.emplace_back(split.covered.begin(), split.covered.end());
        for (auto word = bytes.begin(); word != bytes.end();
             word += static_cast<std::ptrdiff_t>(wordSize))
            std::reverse(word, word + static_cast<std::ptrdiff_t>(wordSize));
        turned.push_back({bytes, split.value});
    }
    return turned;
}

} // namespace kelvo
