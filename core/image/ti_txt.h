#pragma once

#include <optional>
#include <string>

#include "core/image/chunk_sink.h"
#include "core/image/record_reader.h"

namespace kelvo {

// TI-TXT, as TI's MSP430 tools write it: "@ADDR" (hex) starts a section, lines of bytes as two
// hex digits each separated by blanks follow it, and a line "q" ends the file. Either case,
// blank lines and any number of blanks between bytes are read; an address needs at most 8 hex
// digits (TI-TXT holds 32-bit addresses). Data before the first address, a byte that is not two
// hex digits, a section reaching past 0xFFFFFFFF, a line after "q" (but a Ctrl-Z) and a file
// without "q" are errors naming the line.
class TiTxtReader : public RecordReader {
  public:
    TiTxtReader(std::string name, ReadOptions options) : RecordReader(std::move(name), options) {}
    [[nodiscard]] Image Finish() override;

  private:
    void Record(std::string_view line) override;
    void ReadAddress(std::string_view digits);

    std::optional<kelvo::Address> at_;
    bool ended_ = false;
};

// `bytesPerLine` bytes a line (TI writes 16), a section at each gap, then "q". TI-TXT holds no
// start address: the image's is not written. Throws ImageError for data past 0xFFFFFFFF.
void WriteTiTxt(const Image& image, int bytesPerLine, const ChunkSink& sink);

} // namespace kelvo
