#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/crc/crc_model.h"

namespace kelvo {

// The panel's CRC registers shift right, so they hold the reflected register: its CRC-16
// polynomial box holds the reflected polynomial, its CRC-8 box the reflected polynomial shifted
// left by one, the top bit implied.
[[nodiscard]] constexpr std::uint32_t ReflectedPolynomialOfBox(std::uint32_t box, int width) {
    return width == 16 ? box : 0x80 | (box >> 1);
}
[[nodiscard]] constexpr std::uint32_t PolynomialBoxOf(std::uint32_t reflectedPoly, int width) {
    return width == 16 ? reflectedPoly : (reflectedPoly << 1) & 0xFF;
}

// The checksum panel's initial value and polynomial box texts that compute a CRC, for the
// CRCs the panel can: reflected CRC-8 and CRC-16 with no final XOR.
struct PanelBoxes {
    std::string init;
    std::string poly;
};
[[nodiscard]] std::optional<PanelBoxes> PanelBoxesFor(const CrcModel& model);

} // namespace kelvo
