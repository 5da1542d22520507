// The S-record reader on any text, read and written back.
#include "record_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Every S-record file ends with a start address: 0 when the image has none.
    return FuzzRecordRoundTrip(data, size, kelvo::ImageFormat::SRecord,
                               [](const std::optional<kelvo::Address>& start) {
                                   return std::optional<kelvo::Address>(start.value_or(0));
                               });
}
