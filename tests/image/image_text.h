#pragma once

#include <string>

#include "core/hex_text.h"
#include "core/image/image.h"

namespace kelvo {

// An image as "ADDRESS: HEX BYTES" a segment and its start address, for comparing in tests.
inline std::string Describe(const Image& image) {
    std::string text;
    for (const Segment& segment : image.Segments()) {
        text += FormatAddress(segment.address) + ":";
        for (const std::uint8_t byte : segment.bytes) {
            text += ' ';
            AppendHexByte(text, byte);
        }
        text += '\n';
    }
    if (image.start)
        text += "start " + FormatAddress(*image.start) + "\n";
    return text;
}

} // namespace kelvo
