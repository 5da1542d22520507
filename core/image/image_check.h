#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/byte_order.h"
#include "core/checksum/families.h"
#include "core/crc/crc_feed.h"
#include "core/crc/crc_model.h"
#include "core/image/image.h"

namespace kelvo {

// Raised for a check description that cannot be read; what() is the message.
class ImageCheckError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A value computed over a range of the image and stored at an address, as a bootloader checks
// it: a CRC (any model, fed bytes or words), a sum, XOR, Fletcher, Adler, the range's length or
// its SHA-256 digest.
struct ImageCheck {
    enum class Kind { Crc, Arithmetic, Length, Sha256 };
    Kind kind = Kind::Crc;
    CrcModel model;                  // Kind::Crc
    ArithmeticChecksum checksum;     // Kind::Arithmetic
    int lengthBytes = 4;             // Kind::Length
    DataFeed feed = DataFeed::Bytes; // CRCs; sums and Fletcher-32 read 16-bit words by le16/be16
    AddressRange range;
    Address at = 0;
    // How a number is stored: by default a CRC as its model sends it (least significant byte
    // first when refout), every other number most significant first. A digest is stored as it is.
    ByteOrder order = ByteOrder::Big;
    // The name shown: the model's name, "custom" or the checksum's name.
    std::string name;

    // The bytes the stored value takes.
    [[nodiscard]] int ValueBytes() const;
    [[nodiscard]] AddressRange ValueRange() const;
};

// The name of the preset for the CRC unit of STM32 microcontrollers with its defaults:
// CRC-32/MPEG-2 fed 32-bit little-endian words, stored little-endian.
inline constexpr std::string_view kStm32Preset = "STM32";

// A check's value: a number, or the bytes of a digest (Kind::Sha256), too long for one.
using CheckValue = std::variant<CrcValue, std::vector<std::uint8_t>>;

// Reads "crc=CRC-32/ISO-HDLC,range=0x08000000-0x0800FFFB,at=0x0800FFFC,order=le" and the like.
// Throws ImageCheckError for an unknown key or value, a missing range or at, a range that is not
// a whole number of fed words, or a value stored inside the range it covers.
[[nodiscard]] ImageCheck ParseImageCheck(std::string_view text);

// The value over the check's range. Throws ImageError when part of the range holds no data.
[[nodiscard]] CheckValue ComputeCheckValue(const Image& image, const ImageCheck& check);
// The value as stored: ValueBytes() bytes, a number in the check's order.
[[nodiscard]] std::vector<std::uint8_t> StoredBytes(const ImageCheck& check,
                                                    const CheckValue& value);
// Computes the value, writes it at the check's address and returns it.
CheckValue InsertCheck(Image& image, const ImageCheck& check);

struct CheckOutcome {
    CheckValue stored;
    CheckValue computed;
    [[nodiscard]] bool Matches() const { return stored == computed; }
};
// The value stored in the image against the one computed. Throws ImageError when the image holds
// no data where the value is stored.
[[nodiscard]] CheckOutcome VerifyCheck(const Image& image, const ImageCheck& check);
// The value in hex, two digits a stored byte: a number most significant digit first, a digest
// in its stored order.
[[nodiscard]] std::string FormatCheckValue(const ImageCheck& check, const CheckValue& value);

} // namespace kelvo
