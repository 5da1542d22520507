#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "core/image/chunk_sink.h"

namespace kelvo {

// Writes the text of chunk `index` at the start of `buffer`, making it longer when it needs more
// room, and returns the text's length. The buffer is kept from chunk to chunk so that its memory
// is taken once.
using ChunkFormatter = std::function<std::size_t(std::size_t index, std::string& buffer)>;

// Formats chunks 0 to count - 1 on `threads` threads, chunk k on thread k % threads, and hands
// each chunk's text to `sink` in order, so that one thread writes while the other formats. An
// exception from formatting or from the sink ends the work and is thrown here: the first in
// chunk order, as writing in order on one thread would throw it.
void FormatInOrder(std::size_t count, int threads, const ChunkFormatter& format,
                   const ChunkSink& sink);

} // namespace kelvo
