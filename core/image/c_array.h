#pragma once

#include <string>

#include "core/image/chunk_sink.h"
#include "core/image/image.h"

namespace kelvo {

// C99 source holding the image: after "#include <stdint.h>", for each range N from 0 in address
// order the macros NAME_N_ADDRESS and NAME_N_LENGTH and the array "const uint8_t NAME_N[]" of
// its bytes, 0xNN twelve a line; then NAME_COUNT, the number of ranges, and NAME_START when the
// image has a start address. Addresses are UINT32_C constants, UINT64_C when the image reaches
// past 0xFFFFFFFF. The constants are macros so that the file compiles without a warning whichever
// of them a program uses (it may #include the file); the arrays are defined with external
// linkage. `name` must be a C identifier (CFunctionNameProblem in core/crc/crc_code.h).
void WriteCArray(const Image& image, const std::string& name, const ChunkSink& sink);

} // namespace kelvo
