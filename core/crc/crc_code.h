#pragma once

#include <string>
#include <string_view>

#include "core/crc/crc_model.h"

namespace kelvo {

// A self-contained C99 function computing the model's CRC over a buffer, with its 256-entry
// table and the model's parameters and check value in a comment:
//     TYPE NAME(const void *data, size_t length);
// TYPE is the smallest of uint8_t .. uint64_t that holds the width; above 64 bits the code
// needs the unsigned __int128 of GCC and clang. NAME defaults to the model's name in lower case
// with every other character an underscore ("crc_32_iso_hdlc"); a model without a name is named
// after its width, poly, init, refin and refout (r reflected, n not) and xorout
// ("crc16_8005_ffff_rr_0000"), so that the code of several models compiles as one file.
[[nodiscard]] std::string GenerateCCode(const CrcModel& model, std::string_view functionName = {});

// The function name GenerateCCode uses by default.
[[nodiscard]] std::string CFunctionName(const CrcModel& model);

// Why a name cannot name the function GenerateCCode writes, empty when it can: it must be a C
// identifier and none of a keyword of C99 to C23, a name reserved to the compiler and library
// (a leading "__", or "_" and a capital) and a name of <stddef.h> or <stdint.h>, which the code
// includes; otherwise the code does not compile.
[[nodiscard]] std::string CFunctionNameProblem(std::string_view name);

} // namespace kelvo
