/*
 * Runs a CRC register one bit per step, over a bit string through AfterMessageBit and over
 * appended zero bits through TimesXModulo.
 */
#include "core/checksum/bit_crc.h"

#include "core/crc/crc_arith.h"

namespace kelvo {

CrcValue CrcOfBits(const CrcModel& model, std::span<const std::uint8_t> bits) {
    const int width = model.width;
    const CrcValue mask = CrcMask(width);
    CrcValue reg = model.init & mask;
    for (const std::uint8_t bit : bits)
        reg = AfterMessageBit(reg, bit != 0, width, model.poly);
    // Only xorout is reflected for refout; init and poly are used exactly as the model gives them.
    const CrcValue xorout = model.refout ? ReflectBits(model.xorout, width) : model.xorout;
    return (reg ^ xorout) & mask;
}

std::uint64_t AfterZeroBits(std::uint64_t value, std::uint64_t poly, int width, int zeros) {
    CrcValue reg = value;
    for (int i = 0; i < zeros; ++i)
        reg = TimesXModulo(reg, width, poly);
    return static_cast<std::uint64_t>(reg);
}

} // namespace kelvo
