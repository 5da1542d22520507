#pragma once

#include <string>
#include <string_view>

#include "core/image/image.h"

namespace kelvo {

// The loadable segments of an ELF file (32- or 64-bit, either byte order) at their physical
// addresses, as they are flashed: the bytes the file holds for each, not the zeroed rest of its
// memory size. The entry point becomes the start address. Throws ImageError naming `name`.
// Without libelf, which the build may leave out, it throws that it reads no ELF files.
[[nodiscard]] Image ReadElf(std::string_view content, const std::string& name);
// Whether this build reads ELF files.
[[nodiscard]] bool ElfReadable();

} // namespace kelvo
