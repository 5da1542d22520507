// The ELF reader (libelf under it) on any bytes, most of them made to start like an ELF header:
// an image or an ImageError, never a crash, and never more data than the file holds.
#include "core/image/elf_reader.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const auto header = input.Take<std::uint8_t>();
    std::string file = input.Rest();
    // Most inputs get the magic number and a valid class and byte order, so that the fuzzer
    // spends its time in the headers behind them.
    if (header & 1) {
        const std::string magic = std::string("\x7F"
                                              "ELF") +
                                  static_cast<char>(1 + (header >> 1 & 1)) +
                                  static_cast<char>(1 + (header >> 2 & 1)) + '\x01';
        file = magic + file.substr(std::min(file.size(), magic.size()));
    }
    try {
        const kelvo::Image image = kelvo::ReadElf(file, "fuzz");
        if (image.Size() > file.size() * 64 + 64)
            __builtin_trap();
    } catch (const kelvo::ImageError&) {
    }
    return 0;
}
