#include "core/image/elf_reader.h"

#ifdef KELVO_HAS_LIBELF
#include <gelf.h>
#include <libelf.h>

#include <memory>

namespace kelvo {
namespace {

struct ElfCloser {
    void operator()(Elf* elf) const { elf_end(elf); }
};

[[noreturn]] void Fail(const std::string& name, const std::string& what) {
    throw ImageError(name + ": " + what);
}

[[nodiscard]] std::string LibraryError() {
    const char* message = elf_errmsg(-1);
    return message ? message : "unknown error";
}

} // namespace

Image ReadElf(std::string_view content, const std::string& name) {
    // libelf checks the version its caller was built for once; asking again is harmless.
    if (elf_version(EV_CURRENT) == EV_NONE)
        Fail(name, "the ELF library cannot be used: " + LibraryError());
    // elf_memory only reads the buffer with ELF_C_READ; its parameter is not const.
    std::string copy(content);
    const std::unique_ptr<Elf, ElfCloser> elf(elf_memory(copy.data(), copy.size()));
    if (!elf || elf_kind(elf.get()) != ELF_K_ELF)
        Fail(name, "not an ELF file");
    GElf_Ehdr header;
    if (!gelf_getehdr(elf.get(), &header))
        Fail(name, "the ELF header cannot be read: " + LibraryError());
    std::size_t count = 0;
    if (elf_getphdrnum(elf.get(), &count) != 0)
        Fail(name, "the program headers cannot be read: " + LibraryError());
    ImageBuilder builder(name);
    for (std::size_t i = 0; i < count; ++i) {
        GElf_Phdr segment;
        if (!gelf_getphdr(elf.get(), static_cast<int>(i), &segment))
            Fail(name,
                 "program header " + std::to_string(i) + " cannot be read: " + LibraryError());
        if (segment.p_type != PT_LOAD || segment.p_filesz == 0)
            continue;
        if (segment.p_offset > content.size() ||
            segment.p_filesz > content.size() - segment.p_offset)
            Fail(name, "loadable segment " + std::to_string(i) + " lies past the end of the file");
        if (segment.p_paddr + segment.p_filesz < segment.p_paddr)
            Fail(name, "loadable segment " + std::to_string(i) + " runs past the last address");
        const auto* bytes =
            reinterpret_cast<const std::uint8_t*>(content.data()) + segment.p_offset;
        builder.Add(segment.p_paddr, {bytes, static_cast<std::size_t>(segment.p_filesz)});
    }
    builder.start = header.e_entry;
    return builder.Build();
}

bool ElfReadable() {
    return true;
}

} // namespace kelvo

#else

namespace kelvo {

Image ReadElf(std::string_view, const std::string& name) {
    throw ImageError(name + ": this kelvo was built without libelf and reads no ELF files");
}

bool ElfReadable() {
    return false;
}

} // namespace kelvo

#endif
