#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/parse/numbers.h"

// Bit strings as the command line reads them (crc --bits, crc find --bits): binary digits in the
// order the bits are sent, blanks and '_' allowed between digits to group them ("0100 0000",
// "0100_0000"); nothing else, and at least one digit.
namespace kelvo {

// One element a bit, 0 or 1, in the order written.
using BitString = std::vector<std::uint8_t>;

[[nodiscard]] Parsed<BitString> ReadBitString(std::string_view text);

} // namespace kelvo
