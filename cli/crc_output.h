#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "core/crc/crc_model.h"

// How `kelvo crc` and `kelvo crc find` show a CRC model.
namespace kelvo::cli {

// "CRC-16/MODBUS width=16 poly=8005 init=FFFF refin=true refout=true xorout=0000 check=4B37"
[[nodiscard]] std::string ModelLine(const CrcModel& model);
// name (null without one), width, poly, init, refin, refout, xorout, check; values as hex text.
[[nodiscard]] nlohmann::ordered_json ModelJson(const CrcModel& model);

} // namespace kelvo::cli
