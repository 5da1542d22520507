#pragma once

// The CRC straight from its definition, one bit at a time, for the tests and the fuzz target:
// the register holds the unreflected remainder; each message bit is XORed into its top bit,
// which, when set, is shifted out and the polynomial subtracted.

#include <cstdint>
#include <span>

#include "core/crc/crc_model.h"

namespace kelvo::reference {

inline CrcValue Reflect(CrcValue value, int width) {
    CrcValue reflected = 0;
    for (int bit = 0; bit < width; ++bit)
        if ((value >> bit) & 1)
            reflected |= CrcValue{1} << (width - 1 - bit);
    return reflected;
}

class BitwiseCrc {
  public:
    explicit BitwiseCrc(const CrcModel& model) : model_(model), register_(model.init) {}

    void Bit(bool bit) {
        const bool top = (((register_ >> (model_.width - 1)) & 1) != 0) != bit;
        register_ = (register_ << 1) & Mask();
        if (top)
            register_ ^= model_.poly;
    }
    // refin sends each byte least significant bit first.
    void Byte(std::uint8_t byte) {
        for (int i = 0; i < 8; ++i)
            Bit(((byte >> (model_.refin ? i : 7 - i)) & 1) != 0);
    }
    void Bytes(std::span<const std::uint8_t> bytes) {
        for (std::uint8_t byte : bytes)
            Byte(byte);
    }
    [[nodiscard]] CrcValue Register() const { return register_; }
    [[nodiscard]] CrcValue Value() const {
        return (model_.refout ? Reflect(register_, model_.width) : register_) ^ model_.xorout;
    }

  private:
    [[nodiscard]] CrcValue Mask() const {
        return model_.width == 128 ? ~CrcValue{0} : (CrcValue{1} << model_.width) - 1;
    }

    CrcModel model_;
    CrcValue register_;
};

inline CrcValue Crc(const CrcModel& model, std::span<const std::uint8_t> bytes) {
    BitwiseCrc crc(model);
    crc.Bytes(bytes);
    return crc.Value();
}

} // namespace kelvo::reference
