#pragma once

#include <string>

#include "core/identification/identify.h"

namespace kelvo {

struct Candidate;

// The catalogue name of a CRC, empty for one that is not catalogued; the name of any other
// checksum ("SUM-16/BE-WORDS/TWOS").
[[nodiscard]] std::string NameOf(const IdentifiedChecksum& checksum);

// The answer in full, with the pair of init and xorout to show: the catalogue's, else init 0,
// else init all ones, else the solver's.
[[nodiscard]] IdentifiedChecksum Present(const Candidate& candidate);

} // namespace kelvo
