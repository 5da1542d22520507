#include "core/image/elf_reader.h"

#ifdef KELVO_HAS_LIBELF
#include <gelf.h>
#include <libelf.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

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

// Whether `size` bytes from `offset` lie within a file of `fileSize` bytes.
[[nodiscard]] bool Within(std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize) {
    return offset <= fileSize && size <= fileSize - offset;
}

// "the section headers lie past the end of the file": what a file cut short is missing.
[[nodiscard]] std::string PastTheEnd(const std::string& whatLies) {
    return whatLies + " past the end of the file";
}

// The section's own name; empty when it has none or the names cannot be read.
[[nodiscard]] std::string OwnName(Elf* elf, std::size_t names, const GElf_Shdr& header) {
    const char* text = names == 0 ? nullptr : elf_strptr(elf, names, header.sh_name);
    return text ? text : "";
}

[[nodiscard]] std::string SectionName(const std::string& own, std::size_t index) {
    return "section " + std::to_string(index) + (own.empty() ? "" : " (" + own + ")");
}

[[nodiscard]] bool Names(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

[[nodiscard]] std::vector<GElf_Phdr>
ProgramHeaders(Elf* elf, const GElf_Ehdr& header, std::uint64_t fileSize, const std::string& name) {
    // libelf counts only the program headers that fit in the file; the header says how many
    // there are, unless they are too many for it to hold.
    std::size_t count = header.e_phnum;
    if (count == PN_XNUM && elf_getphdrnum(elf, &count) != 0)
        Fail(name, "the program headers cannot be read: " + LibraryError());
    if (count == 0)
        return {};
    const std::uint64_t tableSize = std::uint64_t{header.e_phentsize} * count;
    if (!Within(header.e_phoff, tableSize, fileSize))
        Fail(name, PastTheEnd("the program headers lie"));
    std::vector<GElf_Phdr> headers(count);
    for (std::size_t i = 0; i < count; ++i)
        if (!gelf_getphdr(elf, static_cast<int>(i), &headers[i]))
            Fail(name,
                 "program header " + std::to_string(i) + " cannot be read: " + LibraryError());
    return headers;
}

// The number of section headers, after checking that the table lies within the file.
[[nodiscard]] std::size_t SectionCount(Elf* elf, const GElf_Ehdr& header, std::uint64_t fileSize,
                                       const std::string& name) {
    if (header.e_shoff == 0)
        return 0;
    // With more sections than e_shnum holds, the first section header holds their number.
    const std::uint64_t first =
        std::uint64_t{header.e_shentsize} * std::max<std::uint64_t>(header.e_shnum, 1);
    if (!Within(header.e_shoff, first, fileSize))
        Fail(name, PastTheEnd("the section headers lie"));
    std::size_t count = 0;
    if (elf_getshdrnum(elf, &count) != 0)
        Fail(name, "the section headers cannot be read: " + LibraryError());
    const std::uint64_t tableSize = std::uint64_t{header.e_shentsize} * count;
    if (!Within(header.e_shoff, tableSize, fileSize))
        Fail(name, PastTheEnd("the section headers lie"));
    return count;
}

// Where a section is loaded: moved as the loadable segment holding it, in the file and in
// memory, is moved from its virtual address to its physical one; its own address when no
// segment holds it.
[[nodiscard]] Address LoadAddress(const GElf_Shdr& section,
                                  const std::vector<GElf_Phdr>& segments) {
    for (const GElf_Phdr& segment : segments) {
        if (segment.p_type != PT_LOAD)
            continue;
        const bool inFile =
            section.sh_offset >= segment.p_offset &&
            section.sh_offset - segment.p_offset + section.sh_size <= segment.p_filesz;
        const bool inMemory =
            section.sh_addr >= segment.p_vaddr &&
            section.sh_addr - segment.p_vaddr + section.sh_size <= segment.p_memsz;
        if (inFile && inMemory)
            return segment.p_paddr + (section.sh_addr - segment.p_vaddr);
    }
    return section.sh_addr;
}

void AddBytes(ImageBuilder& builder, std::string_view content, Address address,
              std::uint64_t offset, std::uint64_t size, const std::string& what,
              const std::string& name) {
    if (!Within(offset, size, content.size()))
        Fail(name, PastTheEnd(what + " lies"));
    if (address + size < address)
        Fail(name, what + " runs past the last address");
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(content.data()) + offset;
    builder.Add(address, {bytes, static_cast<std::size_t>(size)});
}

} // namespace

Image ReadElf(std::string_view content, const std::string& name, const ElfSections& chosen) {
    // libelf checks the version its caller was built for once; asking again is harmless.
    if (elf_version(EV_CURRENT) == EV_NONE)
        Fail(name, "the ELF library cannot be used: " + LibraryError());
    // A file cut inside its header is not known to libelf as ELF at all.
    const bool is64 = content.size() > EI_CLASS && content[EI_CLASS] == ELFCLASS64;
    const std::size_t headerSize = is64 ? sizeof(Elf64_Ehdr) : sizeof(Elf32_Ehdr);
    if (content.substr(0, SELFMAG) == ELFMAG && content.size() < headerSize)
        Fail(name, PastTheEnd("the ELF header (" + std::to_string(headerSize) + " bytes) lies"));
    // elf_memory only reads the buffer with ELF_C_READ; its parameter is not const.
    std::string copy(content);
    const std::unique_ptr<Elf, ElfCloser> elf(elf_memory(copy.data(), copy.size()));
    if (!elf || elf_kind(elf.get()) != ELF_K_ELF)
        Fail(name, "not an ELF file");
    GElf_Ehdr header;
    if (!gelf_getehdr(elf.get(), &header))
        Fail(name, "the ELF header cannot be read: " + LibraryError());
    if (header.e_type == ET_REL)
        Fail(name, "a relocatable object file, not yet placed at addresses: link it first");
    const std::uint64_t fileSize = content.size();
    const std::vector<GElf_Phdr> segments = ProgramHeaders(elf.get(), header, fileSize, name);
    const std::size_t sections = SectionCount(elf.get(), header, fileSize, name);
    ImageBuilder builder(name);
    builder.start = header.e_entry;
    if (sections == 0) {
        if (!chosen.Empty())
            Fail(name, "has no section headers, so no section can be kept or removed");
        for (std::size_t i = 0; i < segments.size(); ++i) {
            const GElf_Phdr& segment = segments[i];
            if (segment.p_type == PT_LOAD && segment.p_filesz != 0)
                AddBytes(builder, content, segment.p_paddr, segment.p_offset, segment.p_filesz,
                         "loadable segment " + std::to_string(i), name);
        }
        return builder.Build();
    }
    std::size_t names = 0;
    if (elf_getshdrstrndx(elf.get(), &names) != 0)
        names = 0;
    std::vector<std::string> unseen = chosen.kept;
    unseen.insert(unseen.end(), chosen.removed.begin(), chosen.removed.end());
    for (std::size_t i = 1; i < sections; ++i) {
        Elf_Scn* section = elf_getscn(elf.get(), i);
        GElf_Shdr sectionHeader;
        if (!section || !gelf_getshdr(section, &sectionHeader))
            Fail(name,
                 "section header " + std::to_string(i) + " cannot be read: " + LibraryError());
        const std::string own = OwnName(elf.get(), names, sectionHeader);
        std::erase(unseen, own);
        if ((!chosen.kept.empty() && !Names(chosen.kept, own)) || Names(chosen.removed, own))
            continue;
        if ((sectionHeader.sh_flags & SHF_ALLOC) == 0 || sectionHeader.sh_type == SHT_NOBITS ||
            sectionHeader.sh_type == SHT_NULL || sectionHeader.sh_size == 0)
            continue;
        AddBytes(builder, content, LoadAddress(sectionHeader, segments), sectionHeader.sh_offset,
                 sectionHeader.sh_size, SectionName(own, i), name);
    }
    if (!unseen.empty())
        Fail(name, "has no section '" + unseen.front() + "'");
    return builder.Build();
}

bool ElfReadable() {
    return true;
}

} // namespace kelvo

#else

namespace kelvo {

Image ReadElf(std::string_view, const std::string& name, const ElfSections&) {
    throw ImageError(name + ": this kelvo was built without libelf and reads no ELF files");
}

bool ElfReadable() {
    return false;
}

} // namespace kelvo

#endif
