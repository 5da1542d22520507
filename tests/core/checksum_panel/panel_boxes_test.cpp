/*
 * Checks that PanelBoxesFor turns a CRC model into the panel's init and polynomial box texts, such
 * that feeding those texts to the panel's own Crc8OfData or Crc16OfData over a hex data text gives
 * the value ReferenceCrc computes from the model over the same bytes. It also checks that
 * PanelBoxesFor returns no boxes for kXmodem and kIsoHdlc.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "core/checksum_panel/panel_boxes.h"
#include "core/checksum_panel/panel_checksums.h"
#include "identification/frame_sets.h"

namespace kelvo {
namespace {

using namespace frame_sets;

// The panel's boxes for a found model compute that model in the panel's own feeders.
TEST(ChecksumIdentification, PanelBoxesComputeTheModel) {
    const CrcModel models[] = {Model(8, 0x31, 0x00, true, true, 0),
                               Model(8, 0x07, 0x5A, true, true, 0),
                               kModbus,
                               kArc,
                               Model(16, 0x1021, 0xB2AA, true, true, 0),
                               Model(16, 0x3D65, 0x1234, true, true, 0)};
    const std::string data = "C10601000169";
    ByteVector bytes;
    // Each pair of hex digits becomes one byte, so "C10601000169" gives the six bytes C1 06 01 00
    // 01 69 that ReferenceCrc is fed.
    for (std::size_t i = 0; i < data.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(data.substr(i, 2), nullptr, 16)));
    for (const CrcModel& model : models) {
        SCOPED_TRACE(static_cast<std::uint64_t>(model.poly));
        const std::optional<PanelBoxes> boxes = PanelBoxesFor(model);
        ASSERT_TRUE(boxes.has_value());
        // The polynomial is taken from the box text only when a bit step needs it, as the panel
        // reads it.
        LazyPolynomial poly([&] { return boxes->poly; });
        // The init box is parsed here as plain hex, without the "$" prefix the panel's own parsing
        // adds.
        const auto init = static_cast<std::uint32_t>(std::stoul(boxes->init, nullptr, 16));
        // A width of 8 selects the non-reversed CRC-8; any other width goes to the CRC-16 routine.
        // Both results are widened to 64 bits to compare with the reference.
        const std::uint64_t panel =
            model.width == 8 ? Crc8OfData(data, static_cast<std::uint8_t>(init), poly, false)
                             : Crc16OfData(data, init, poly);
        EXPECT_EQ(panel, ReferenceCrc(model, bytes));
    }
    EXPECT_FALSE(PanelBoxesFor(kXmodem).has_value());
    EXPECT_FALSE(PanelBoxesFor(kIsoHdlc).has_value());
}

} // namespace
} // namespace kelvo
