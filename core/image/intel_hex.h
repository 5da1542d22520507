#pragma once

#include "core/image/chunk_sink.h"
#include "core/image/record_reader.h"

namespace kelvo {

// Intel HEX: data (00), end of file (01), extended segment address (02), start segment address
// (03), extended linear address (04) and start linear address (05) records.
class IntelHexReader final : public RecordReader {
  public:
    explicit IntelHexReader(std::string name, ReadOptions options = {})
        : RecordReader(std::move(name), options) {}
    [[nodiscard]] Image Finish() override;

  private:
    void Record(std::string_view line) override;

    Address base_ = 0;
    bool ended_ = false;
};

// Records of `recordSize` data bytes (1 to 255), none crossing a 64 KiB boundary; extended
// segment address records when the data lies below 1 MiB, extended linear address records above.
// Throws ImageError for addresses past 0xFFFFFFFF.
void WriteIntelHex(const Image& image, int recordSize, const ChunkSink& sink);

} // namespace kelvo
