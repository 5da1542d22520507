#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "core/identification/framing.h"

namespace kelvo {

// The covered bytes of every frame with each word turned round, kept for the whole search so
// that the catalogue trial's remembered CRCs stay tied to their bytes.
class WordFeeds {
  public:
    // Nothing when some frame's covered bytes are no whole number of words.
    std::optional<std::vector<SplitFrame>> Turn(std::span<const SplitFrame> splits,
                                                std::size_t wordSize);

  private:
    std::deque<std::vector<std::uint8_t>> store_;
};

} // namespace kelvo
