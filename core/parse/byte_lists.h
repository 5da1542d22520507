#pragma once

#include <string>
#include <string_view>

// Hex byte lists as the command line reads them (crc DATA, crc find frames): each byte is two
// hex digits, or "0x" with one or two; a run of pairs ("313233") is a run of bytes. Blanks, ',',
// ':' and '-' separate whole bytes and nothing else: "1,2,3" and "A-B" are refused rather than
// read as "123" or "AB".
namespace kelvo {

struct ByteList {
    std::string bytes;
    // What is wrong, quoting the part of the text that is not whole bytes; empty when read.
    std::string problem;
    // That part, a view of the text read, and whether the problem starts by quoting it.
    std::string_view part;
    bool quotesPart = false;
};

[[nodiscard]] ByteList ReadByteList(std::string_view text);
// The bytes as the list that reads back to them: two upper-case hex digits each, blank between.
[[nodiscard]] std::string FormatByteList(std::string_view bytes);

} // namespace kelvo
