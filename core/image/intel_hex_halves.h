#pragma once

#include <cstdint>
#include <string>

#include "core/image/image.h"
#include "core/image/record_reader.h"

namespace kelvo {

// Reads an Intel HEX file on two threads: the text before the first line that starts at or
// after `middle` on this one, the rest on another, both with pread. The image, and the first
// error with its line, are those of reading the whole text in order: when the later text needs
// what the earlier one ends with to be judged, it is read again after it.
[[nodiscard]] Image ReadIntelHexInHalves(int descriptor, std::uint64_t size, std::uint64_t middle,
                                         const std::string& name, const ReadOptions& options);

} // namespace kelvo
