/*
 * Turns a CRC model into the checksum panel's initial value and polynomial box texts, when the
 * panel's right-shifting registers can compute it.
 */
#include "core/checksum_panel/panel_boxes.h"

#include <cstdint>

#include "core/crc/crc_arith.h"
#include "core/number_text.h"

namespace kelvo {

std::optional<PanelBoxes> PanelBoxesFor(const CrcModel& model) {
    if (!model.refin || !model.refout || model.xorout != 0 ||
        (model.width != 8 && model.width != 16))
        return std::nullopt;
    const auto hex = [&](CrcValue value) {
        return FormatHex(static_cast<std::int32_t>(value), model.width / 4);
    };
    const auto poly = static_cast<std::uint32_t>(ReflectBits(model.poly, model.width));
    // For width 8, a reflected polynomial 0x8C becomes the box (0x8C << 1) & 0xFF = 0x18, with the
    // top bit dropped.
    return PanelBoxes{hex(ReflectBits(model.init, model.width)),
                      hex(PolynomialBoxOf(poly, model.width))};
}

} // namespace kelvo
