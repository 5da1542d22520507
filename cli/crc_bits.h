#pragma once

#include <string>
#include <vector>

#include "cli/command.h"
#include "core/crc/crc_model.h"

namespace kelvo::cli {

// `kelvo crc --bits`: the CRC of each DATA read as a bit string in the order the bits are sent,
// as a serial register takes them (core/checksum/bit_crc.h); with --json, the model, "crc" and
// "bits", each CRC's bits as sent, most significant first.
void RunCrcOfBits(Session& session, const CrcModel& model, const std::vector<std::string>& data,
                  bool json);

} // namespace kelvo::cli
