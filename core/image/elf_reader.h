#pragma once

#include <string>
#include <string_view>

#include "core/image/image.h"

namespace kelvo {

// The loadable segments of an ELF file (32- or 64-bit, either byte order) at their physical
// addresses, as they are flashed: the bytes the file holds for each, not the zeroed rest of its
// memory size. The entry point becomes the start address. Throws ImageError naming `name`.
[[nodiscard]] Image ReadElf(std::string_view content, const std::string& name);

} // namespace kelvo
