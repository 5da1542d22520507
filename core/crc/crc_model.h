#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/crc/crc_arith.h"

namespace kelvo {

// Raised for a model that cannot be built (width out of range, a value wider than the width);
// what() is the text shown to the user.
class CrcModelError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The usual parametrised CRC model: `poly` without its x^width term, `init` and `xorout` in
// unreflected register order, `refin` reflects each input byte, `refout` the register before
// the final XOR. `check` is the CRC of the ASCII bytes "123456789". `residue` is the register
// after an error-free codeword (data followed by its CRC, sent least significant bit first when
// refout), before the final XOR and reflected when refout; for models whose CRC fills whole
// bytes and refin == refout, that is the CRC of data + CrcAppendBytes(CRC) XOR xorout.
struct CrcModel {
    int width = 0;
    CrcValue poly = 0;
    CrcValue init = 0;
    bool refin = false;
    bool refout = false;
    CrcValue xorout = 0;
    CrcValue check = 0;
    CrcValue residue = 0;
    std::string name; // empty for a model made from parameters
    std::vector<std::string> aliases;
};

// A model from its parameters, with check and residue computed. Throws CrcModelError
// ("width must be between 1 and 128", "poly 0x1FF is wider than 8 bits", likewise for init
// and xorout).
[[nodiscard]] CrcModel MakeCrcModel(int width, CrcValue poly, CrcValue init, bool refin,
                                    bool refout, CrcValue xorout);

// Hex digits with an optional "0x"/"0X" prefix, at most 32 significant digits. Throws
// CrcModelError("'<text>' is not a valid hex value").
[[nodiscard]] CrcValue ParseCrcHex(std::string_view text);
// Uppercase hex of the low `width` bits, ceil(width / 4) digits, no prefix.
[[nodiscard]] std::string FormatCrcHex(int width, CrcValue value);
[[nodiscard]] std::string FormatCrcHex(const CrcModel& model, CrcValue value);
// The CRC as a frame carries it: ceil(width / 8) bytes, least significant first when the
// model has refout, most significant first otherwise.
[[nodiscard]] std::vector<std::uint8_t> CrcAppendBytes(const CrcModel& model, CrcValue value);

// The catalogue of well-known models, ordered by width and name.
[[nodiscard]] std::span<const CrcModel> Catalogue();
// A catalogue model by its name or one of its aliases, case-insensitively; nullptr when none.
[[nodiscard]] const CrcModel* FindModel(std::string_view name);

} // namespace kelvo
