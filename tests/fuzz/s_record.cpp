// The S-record reader on any text, read and written back.
#include "record_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A file without a start address ends with 0, which is read back as none.
    return FuzzRecordRoundTrip(data, size, kelvo::ImageFormat::SRecord,
                               [](const std::optional<kelvo::Address>& start) { return start; });
}
