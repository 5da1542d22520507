#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/image/image.h"

namespace kelvo {

// Sections chosen as objcopy's -j and -R choose them: only the allocated sections named in `kept`
// when it is not empty, less those named in `removed`. Names are compared whole, byte for byte;
// each must name a section of the file (any of its sections of that name), else the error names
// it and the file.
struct ElfSections {
    std::vector<std::string> kept;
    std::vector<std::string> removed;
    [[nodiscard]] bool Empty() const { return kept.empty() && removed.empty(); }
};

// What is flashed from an ELF executable (32- or 64-bit, either byte order), as objcopy makes an
// Intel HEX file of it: the bytes of each allocated section that has contents in the file (not
// .bss or a NOLOAD section), at its load address: the section's address moved as the loadable
// segment holding it is moved from its virtual to its physical address, so initialised data
// that runs in RAM is placed in flash. The ELF header and the program headers, which the linker
// may put in the first loadable segment, are in no section and are not read. A file without
// program headers gives its sections at their addresses; one without section headers gives its
// loadable segments' bytes at their physical addresses. The entry point becomes the start
// address. A relocatable object (.o) is refused, and so is a file cut short, naming what is
// missing. Throws ImageError naming `name`. Without libelf, which the build may leave out, it
// throws that it reads no ELF files.
// `sections` are chosen as ElfSections says.
[[nodiscard]] Image ReadElf(std::string_view content, const std::string& name,
                            const ElfSections& sections = {});
// Whether this build reads ELF files.
[[nodiscard]] bool ElfReadable();

} // namespace kelvo
