#include "core/checksum/bit_crc.h"

#include "core/crc/crc_arith.h"

namespace kelvo {

CrcValue CrcOfBits(const CrcModel& model, std::span<const std::uint8_t> bits) {
    const int width = model.width;
    const CrcValue mask = CrcMask(width);
    const CrcValue top = CrcValue{1} << (width - 1);
    CrcValue reg = model.init & mask;
    for (const std::uint8_t bit : bits) {
        const bool feedback = ((reg & top) != 0) != (bit != 0);
        reg = (reg << 1) & mask;
        if (feedback)
            reg ^= model.poly;
    }
    const CrcValue xorout = model.refout ? ReflectBits(model.xorout, width) : model.xorout;
    return (reg ^ xorout) & mask;
}

std::uint64_t AfterZeroBits(std::uint64_t value, std::uint64_t poly, int width, int zeros) {
    const std::uint64_t mask = width == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1;
    const std::uint64_t top = std::uint64_t{1} << (width - 1);
    for (int i = 0; i < zeros; ++i)
        value = (value & top) != 0 ? ((value << 1) & mask) ^ poly : (value << 1) & mask;
    return value;
}

} // namespace kelvo
