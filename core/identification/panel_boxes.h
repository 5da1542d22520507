#pragma once

#include <optional>
#include <string>

#include "core/crc/crc_model.h"

namespace kelvo {

// The checksum panel's initial value and polynomial box texts that compute a CRC, for the
// CRCs the panel can: reflected CRC-8 and CRC-16 with no final XOR.
struct PanelBoxes {
    std::string init;
    std::string poly;
};
[[nodiscard]] std::optional<PanelBoxes> PanelBoxesFor(const CrcModel& model);

} // namespace kelvo
