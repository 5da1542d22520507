#include "core/image/hex_dump.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/hex_text.h"
#include "core/image/hex_digits.h"

namespace kelvo {
namespace {

constexpr Address kLineBytes = 16;

// The last address of a segment: End() wraps to 0 for one reaching the last address.
Address LastOf(const Segment& segment) {
    return segment.address + (segment.bytes.size() - 1);
}

// The longest line: "0x", 16 address digits, the bytes, the ASCII column.
constexpr std::size_t kLongestLine = 2 + 16 + 1 + 3 * kLineBytes + 1 + 3 + kLineBytes + 1;

// "0x" and the address in at least 8 upper-case hex digits, as FormatAddress writes it, at `out`;
// returns the end.
char* PutAddress(char* out, Address address) {
    int digits = 8;
    while (digits < 16 && (address >> (4 * digits)) != 0)
        ++digits;
    *out++ = '0';
    *out++ = 'x';
    for (int i = digits - 1; i >= 0; --i)
        *out++ = kHexDigits[(address >> (4 * i)) & 0xF];
    return out;
}

// The line of 16 bytes from `line` on, written into `text`; `index` is the first segment that
// may hold one of them. Filled in place rather than appended to, as a dump runs to millions of
// lines.
std::string_view DumpLine(const std::vector<Segment>& segments, std::size_t index, Address line,
                          std::array<char, kLongestLine>& text) {
    char* const hex = PutAddress(text.data(), line) + 1;
    char* const ascii = hex + 3 * kLineBytes + 1 + 3;
    std::fill(hex - 1, ascii + kLineBytes, ' ');
    ascii[-1] = '|';
    ascii[kLineBytes] = '|';
    const auto put = [&](Address offset, std::uint8_t byte) {
        hex_digits::Put(hex + 3 * offset + (offset >= 8 ? 2 : 1), byte);
        ascii[offset] = byte >= 0x20 && byte <= 0x7E ? static_cast<char>(byte) : '.';
    };
    // Most lines lie inside one segment.
    if (index < segments.size() && segments[index].address <= line &&
        LastOf(segments[index]) >= line + (kLineBytes - 1)) {
        const std::uint8_t* bytes =
            segments[index].bytes.data() + static_cast<std::size_t>(line - segments[index].address);
        for (Address offset = 0; offset < kLineBytes; ++offset)
            put(offset, bytes[offset]);
        return {text.data(), static_cast<std::size_t>(ascii + kLineBytes + 1 - text.data())};
    }
    for (Address offset = 0; offset < kLineBytes; ++offset) {
        const Address at = line + offset;
        while (index < segments.size() && LastOf(segments[index]) < at)
            ++index;
        if (index == segments.size())
            break;
        if (segments[index].address > at)
            continue;
        put(offset, segments[index].bytes[static_cast<std::size_t>(at - segments[index].address)]);
    }
    return {text.data(), static_cast<std::size_t>(ascii + kLineBytes + 1 - text.data())};
}

} // namespace

void HexDump(const Image& image, const std::function<void(std::string_view line)>& write) {
    const std::vector<Segment>& segments = image.Segments();
    // `index`: the first segment holding data at or after `next`, the first address with data
    // not yet dumped; `gaps`: the segment whose following gap is the next to be listed.
    std::size_t index = 0;
    std::size_t gaps = 0;
    std::array<char, kLongestLine> text{};
    Address next = segments.empty() ? 0 : segments.front().address;
    while (index < segments.size()) {
        const Address line = next / kLineBytes * kLineBytes;
        const Address lineLast = line + (kLineBytes - 1);
        write(DumpLine(segments, index, line, text));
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
