#include "core/image/hex_dump.h"

#include <algorithm>
#include <string>

#include "core/hex_text.h"

namespace kelvo {
namespace {

constexpr Address kLineBytes = 16;

// The last address of a segment: End() wraps to 0 for one reaching the last address.
Address LastOf(const Segment& segment) {
    return segment.address + (segment.bytes.size() - 1);
}

// The line of 16 bytes from `line` on; `index` is the first segment that may hold one of them.
std::string DumpLine(const std::vector<Segment>& segments, std::size_t index, Address line) {
    std::string hex;
    std::string ascii;
    for (Address offset = 0; offset < kLineBytes; ++offset) {
        const Address at = line + offset;
        while (index < segments.size() && LastOf(segments[index]) < at)
            ++index;
        hex += offset == 8 ? "  " : " ";
        if (index < segments.size() && segments[index].address <= at) {
            const std::uint8_t byte =
                segments[index].bytes[static_cast<std::size_t>(at - segments[index].address)];
            AppendHexByte(hex, byte);
            ascii += byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.';
        } else {
            hex += "  ";
            ascii += ' ';
        }
    }
    return FormatAddress(line) + " " + hex + "  |" + ascii + "|";
}

} // namespace

void HexDump(const Image& image, const std::function<void(std::string_view line)>& write) {
    const std::vector<Segment>& segments = image.Segments();
    // `index`: the first segment holding data at or after `next`, the first address with data
    // not yet dumped; `gaps`: the segment whose following gap is the next to be listed.
    std::size_t index = 0;
    std::size_t gaps = 0;
    Address next = segments.empty() ? 0 : segments.front().address;
    while (index < segments.size()) {
        const Address line = next / kLineBytes * kLineBytes;
        const Address lineLast = line + (kLineBytes - 1);
        write(DumpLine(segments, index, line));
        for (; gaps + 1 < segments.size() && LastOf(segments[gaps]) <= lineLast; ++gaps) {
            const AddressRange gap{LastOf(segments[gaps]) + 1, segments[gaps + 1].address - 1};
            write("gap " + FormatRange(gap) + " (" + std::to_string(gap.Size()) + " bytes)");
        }
        while (index < segments.size() && LastOf(segments[index]) <= lineLast)
            ++index;
        if (index == segments.size())
            break;
        next = std::max(segments[index].address, lineLast + 1);
    }
    if (image.start)
        write("start " + FormatAddress(*image.start));
}

} // namespace kelvo
