// The TI-TXT reader on any text, read and written back; TI-TXT holds no start address.
#include "record_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzRecordRoundTrip(data, size, kelvo::ImageFormat::TiTxt,
                               [](const auto&) { return std::optional<kelvo::Address>(); });
}
