#pragma once

#include <cstddef>
#include <optional>

#include "core/image/chunk_sink.h"
#include "core/image/record_reader.h"

namespace kelvo {

// Intel HEX: data (00), end of file (01), extended segment address (02), start segment address
// (03), extended linear address (04) and start linear address (05) records. After a segment
// address record a record's data wraps inside its 64 KiB segment, as Intel's format has it;
// otherwise data past 0xFFFFFFFF is an error. Blank lines and a Ctrl-Z after the end-of-file
// record are passed over.
class IntelHexReader final : public RecordReader {
  public:
    // Where the reader's text starts: at the start of a file, or at a line in the middle, for
    // reading a large file on two threads.
    enum class Start { FileStart, MidFile };

    explicit IntelHexReader(std::string name, ReadOptions options = {},
                            Start start = Start::FileStart)
        : RecordReader(std::move(name), options, start == Start::FileStart),
          baseKnown_(start == Start::FileStart), awaitingBase_(name_) {}
    [[nodiscard]] Image Finish() override;

    // Takes what `later`, a MidFile reader that read the text right after this one's without an
    // error, has read, as if this reader had read that text itself. Returns false, taking nothing,
    // when this reader has read the end-of-file record: then the later text must be read again
    // by this reader, for its error.
    [[nodiscard]] bool Continue(IntelHexReader& later);

  private:
    void Record(std::string_view line) override;
    // A data record's bytes at their addresses.
    void AddData(Address offset, std::span<const std::uint8_t> data);

    Address base_ = 0;
    // The base is a segment's (record 02), inside which addresses wrap, not a linear one.
    bool segmented_ = false;
    bool ended_ = false;
    // A MidFile reader does not know the address the earlier text set until it reads an address
    // record of its own; until then data goes to awaitingBase_ at its offset alone.
    bool baseKnown_ = true;
    ImageBuilder awaitingBase_;
};

// How a writer shares its work: the records are formatted in chunks of about `chunkBytes` data
// bytes on `threads` threads and handed to the sink in order.
struct WriteSharing {
    int threads = 1;
    // The chunk size: bench/README.md, "kelvo image against srec_cat".
    std::size_t chunkBytes = std::size_t{1} << 17;
    // Two threads for a large image when there are two cores, else one.
    [[nodiscard]] static WriteSharing For(const Image& image);
};

// How Intel HEX records are written.
struct IntelHexForm {
    // Data bytes a record, 1 to 255.
    int recordSize = 16;
    // 16: no extended address records; 20: extended segment address records (02) alone, 32:
    // extended linear address records (04) alone, both from the first record on; 0: segment
    // records when the data lies below 1 MiB, linear ones above.
    int addressBits = 0;
};

// Records of `form.recordSize` data bytes, none crossing a 64 KiB boundary, and the start
// address in a start segment address record (03), or a start linear address record (05) with
// linear records or a start from 1 MiB on. The text does not depend on the sharing, by default
// WriteSharing::For(image). Throws ImageError naming the first address that the records cannot
// hold.
void WriteIntelHex(const Image& image, const IntelHexForm& form, const ChunkSink& sink,
                   std::optional<WriteSharing> sharing = std::nullopt);

} // namespace kelvo
