// The Intel HEX reader on any text, read and written back.
#include "record_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzRecordRoundTrip(data, size, kelvo::ImageFormat::IntelHex,
                               [](const auto& start) { return start; });
}
