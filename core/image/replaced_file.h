#pragma once

#include <functional>
#include <string>

#include "core/image/chunk_sink.h"

namespace kelvo {

// Writes the file `path` names whole, never half: `write` hands the text to its sink, which
// writes a temporary file beside the file (through symbolic links, so that a link stays a link);
// the temporary file takes the permission bits of the file it replaces and is renamed into place
// at the end. An exception from `write`, or SIGINT, SIGTERM or SIGHUP, removes the temporary file
// and leaves the old file as it was; the signal then ends the program as it would have. A device
// or a pipe is written to as it is. Throws ImageError("PATH: cannot be written: REASON").
void ReplaceFile(const std::string& path, const std::function<void(const ChunkSink&)>& write);

} // namespace kelvo
