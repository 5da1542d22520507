#pragma once

#include <string>

#include "core/image/chunk_sink.h"
#include "core/image/record_reader.h"

namespace kelvo {

// Motorola S-records: header (S0), data with 16-, 24- and 32-bit addresses (S1, S2, S3), record
// counts (S5, S6) and the end records with the start address (S9, S8, S7), where 0 stands for
// none; data past 0xFFFFFFFF is an error. Lower-case type letters and digits are read; blank lines
// and a Ctrl-Z after the end record are passed over.
class SRecordReader final : public RecordReader {
  public:
    explicit SRecordReader(std::string name, ReadOptions options = {})
        : RecordReader(std::move(name), options) {}
    [[nodiscard]] Image Finish() override;

  private:
    void Record(std::string_view line) override;

    long long dataRecords_ = 0;
    bool headerRead_ = false;
    bool ended_ = false;
    // The last record read is a count record that matched.
    bool counted_ = false;
};

// How S-records are written.
struct SRecordForm {
    int recordSize = 16;
    // 16, 24 or 32: S1, S2 or S3 records alone; 0: as the highest address needs.
    int addressBits = 0;
    // The S0 header record's text.
    std::string header = {};
};

// S1, S2 or S3 records of `form.recordSize` data bytes each (at most 255 less the address and the
// checksum: 252, 251 or 250), the S0 header, an S5 count when the count fits 16 bits, and the
// matching end record with the start address (0 without one). Throws ImageError naming the
// first address that the records cannot hold.
void WriteSRecords(const Image& image, const SRecordForm& form, const ChunkSink& sink);

} // namespace kelvo
