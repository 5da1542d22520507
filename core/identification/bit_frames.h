#pragma once

#include <span>

#include "core/identification/identify.h"
#include "core/parse/bit_strings.h"

namespace kelvo {

// The CRCs of frames given as bit strings in the order the bits are sent, their checksum last
// (CAN's CRC-15 after 19 to 83 bits, USB tokens' CRC-5 after 11): the last W bits of each frame
// hold the register as a serial one leaves it (core/checksum/bit_crc.h), sent most significant
// bit first (byte order big) or least significant first (little), for every width W the frames
// allow or `options.widths`. The catalogue's CRCs are tried at any lengths; CRCs of unknown
// polynomial are solved for where the frames' messages are all as long modulo 8 bits (leading
// zero bits then make them bytes without changing what the solver sees but init).
[[nodiscard]] Identification IdentifyBitChecksum(std::span<const BitString> frames,
                                                 const IdentifyOptions& options);

} // namespace kelvo
