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

// Hands the text of chunks 0 to count - 1 to `sink` in order, on the calling thread. With
// `threads` above 1, threads - 1 helpers format the chunks ahead of the writing, a few chunks
// each, so that the sink is called back to back. An exception from formatting or from the sink
// ends the work and is thrown here: the first in chunk order, as formatting and writing in order
// on one thread would throw it.
void FormatInOrder(std::size_t count, int threads, const ChunkFormatter& format,
                   const ChunkSink& sink);

} // namespace kelvo
