#pragma once

#include <functional>
#include <string_view>

#include "core/image/image.h"

namespace kelvo {

// An image as text, a line at a time:
//   0x08000000  54 68 65 20 71 75 69 63  6B 20 62 72 6F 77 6E 20  |The quick brown |
// 16 bytes a line from an address that is a multiple of 16, an address without data shown as
// blanks; the ASCII column shows 0x20 to 0x7E as they are and every other byte as '.'. Each gap
// between the data is a line of its own after the line holding the last byte before it,
//   gap 0x0800001C-0x080000FF (228 bytes)
// and the start address, if any, is the last line: "start 0x08000004".
void HexDump(const Image& image, const std::function<void(std::string_view line)>& write);

} // namespace kelvo
