#include "core/identification/panel_boxes.h"

#include <cstdint>

#include "core/crc/crc_arith.h"
#include "core/number_text.h"

namespace kelvo {

std::optional<PanelBoxes> PanelBoxesFor(const CrcModel& model) {
    if (!model.refin || !model.refout || model.xorout != 0 ||
        (model.width != 8 && model.width != 16))
        return std::nullopt;
    // The panel's registers shift right, so they hold the reflected register. Its CRC-8 box
    // holds the reflected polynomial shifted left by one, the top bit implied.
    const auto hex = [&](CrcValue value) {
        return FormatHex(static_cast<std::int32_t>(value), model.width / 4);
    };
    const CrcValue poly = ReflectBits(model.poly, model.width);
    return PanelBoxes{hex(ReflectBits(model.init, model.width)),
                      hex(model.width == 8 ? (poly << 1) & 0xFF : poly)};
}

} // namespace kelvo
