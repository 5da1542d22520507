#pragma once

#include <string>
#include <vector>

#include "cli/command.h"
#include "core/identification/framing.h"

namespace kelvo::cli {

// The frames `kelvo crc find` is given: the FRAME arguments, or one a line from standard input
// when there are none or only "-". A frame is hex bytes (as DATA of `kelvo crc`, without ':'),
// "DATA:CHECKSUM" with its checksum of 1 to 8 bytes apart, or an Intel HEX record line
// ":LLAAAATT...CC" read as its record bytes. On standard input, blank lines and lines starting
// with '#' are skipped. Anything else throws CLI::ValidationError naming the frame or line.
[[nodiscard]] std::vector<Frame> ReadFrames(Session& session,
                                            const std::vector<std::string>& arguments);
// The frames of a text protocol (`kelvo crc find --text`): each argument, or each line of
// standard input, is one frame's characters, with the same rules for standard input's lines.
[[nodiscard]] std::vector<Frame> ReadTextFrames(Session& session,
                                                const std::vector<std::string>& arguments);

} // namespace kelvo::cli
