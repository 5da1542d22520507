/*
 * Turns FRAME arguments, or lines of standard input, into Frame values for checksum
 * identification. ReadEach chooses the source, numbers and skips lines, and hands each text to a
 * per-frame parser. For hex frames that parser is FrameOf, which handles Intel HEX records, plain
 * hex and DATA:CHECKSUM; for text protocols it is a lambda that copies characters. ReadFrames adds
 * one rule across frames: either every frame carries a separate checksum of one length, or none
 * does. Each rejection is a CLI::ValidationError naming the argument or the input line.
 */
#include "cli/frame_reader.h"

#include <algorithm>

#include "cli/byte_input.h"
#include "cli/text_arguments.h"

namespace kelvo::cli {
namespace {

// Up to 64 bits, the widest checksum searched for.
constexpr std::size_t kLongestChecksum = 8;

// `text` is the slice parsed and `quoted` the whole frame the caller got; both go to ReadHexData,
// and any problem it reports is thrown under `where`.
[[nodiscard]] std::vector<std::uint8_t> Bytes(const std::string& where, const std::string& text,
                                              const std::string& quoted) {
    HexData data = ReadHexData(text, quoted);
    if (!data.problem.empty())
        throw CLI::ValidationError(where, data.problem);
    return {data.bytes.begin(), data.bytes.end()};
}

[[nodiscard]] Frame IntelHexRecord(const std::string& where, const std::string& text) {
    // The leading ':' is dropped before the hex is read, while the full line is still passed as
    // the quoted text.
    const std::vector<std::uint8_t> record = Bytes(where, text.substr(1), text);
    // Length, two address bytes, type, the data and the checksum.
    if (record.size() < 5 || record.size() != std::size_t{record.front()} + 5)
        throw CLI::ValidationError(where, "'" + text +
                                              "' is not an Intel HEX record: its length byte "
                                              "does not match the bytes that follow");
    // The record's own checksum stays inside its bytes, so the frame has none apart. For example,
    // ":0100000041BE" reads as 6 bytes, its length byte 01 plus 5.
    return {record, std::nullopt};
}

[[nodiscard]] Frame FrameOf(const std::string& where, const std::string& text) {
    // A leading ':' always means an Intel HEX record, so a DATA:CHECKSUM frame cannot start with
    // its separator.
    if (text.starts_with(":"))
        return IntelHexRecord(where, text);
    const std::size_t colon = text.find(':');
    // Only one ':' may separate the data from the checksum.
    if (colon != std::string::npos && text.find(':', colon + 1) != std::string::npos)
        throw CLI::ValidationError(where, "'" + text +
                                              "' holds more than one ':'; write "
                                              "DATA:CHECKSUM");
    // Without a ':', colon is npos and substr(0, npos) takes the whole text.
    Frame frame{Bytes(where, text.substr(0, colon), text), std::nullopt};
    if (frame.bytes.empty())
        throw CLI::ValidationError(where, "'" + text + "' holds no bytes");
    if (colon == std::string::npos) {
        // A frame with no separate checksum must hold at least two bytes, so that both data and a
        // checksum can be in it.
        if (frame.bytes.size() < 2)
            throw CLI::ValidationError(where, "'" + text +
                                                  "' is one byte, too short to hold data and a "
                                                  "checksum");
        return frame;
    }
    // When ':' is the last character, colon + 1 equals the size and the substring is empty, which
    // is caught just below; for example "0102:".
    frame.checksum = Bytes(where, text.substr(colon + 1), text);
    if (frame.checksum->empty())
        throw CLI::ValidationError(where, "'" + text + "' gives no checksum after ':'");
    if (frame.checksum->size() > kLongestChecksum)
        throw CLI::ValidationError(where, "'" + text + "' gives a checksum of " +
                                              std::to_string(frame.checksum->size()) +
                                              " bytes; at most 8 (64 bits)");
    return frame;
}

[[nodiscard]] bool IsBlank(const std::string& line) {
    // An empty line counts as blank too, since all_of holds over no characters.
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// The frames of the arguments, or of the lines of standard input when there are none or only
// "-", each made by `frameOf` from where it was given and its text.
template <typename FrameOf>
std::vector<Frame> ReadEach(Session& session, const std::vector<std::string>& arguments,
                            FrameOf frameOf) {
    std::vector<Frame> frames;
    // Standard input is read only when there are no arguments or one lone "-"; a "-" among other
    // arguments is parsed as a frame's text.
    if (arguments.empty() || (arguments.size() == 1 && arguments.front() == "-")) {
        const std::vector<std::string> lines = LinesOf(ReadWholeFile(session, "-"));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            // Lines are counted from 1, blank and comment lines included, so the number matches
            // the line's position in the input.
            const std::string where = "standard input line " + std::to_string(i + 1);
            // Any '\r' still present after LinesOf is refused.
            if (line.find('\r') != std::string::npos)
                throw CLI::ValidationError(where, "holds a carriage return inside it; lines end "
                                                  "with a line feed or CR LF");
            // first is npos only on a blank line, and IsBlank catches that line before line[first]
            // is read.
            const std::size_t first = line.find_first_not_of(" \t");
            if (IsBlank(line) || line[first] == '#')
                continue;
            // Leading blanks are dropped before parsing; trailing ones are passed on.
            frames.push_back(frameOf(where, line.substr(first)));
        }
    } else {
        for (const std::string& argument : arguments)
            frames.push_back(frameOf("FRAME", argument));
    }
    // No frames at all, for example an input holding only comments, is reported as the missing
    // FRAME argument.
    if (frames.empty())
        throw CLI::RequiredError("FRAME");
    return frames;
}

} // namespace

std::vector<Frame> ReadFrames(Session& session, const std::vector<std::string>& arguments) {
    const std::vector<Frame> frames = ReadEach(session, arguments, FrameOf);
    for (const Frame& frame : frames) {
        // front() exists because ReadEach throws rather than return an empty list; each frame is
        // compared with the first one.
        const bool apart = frame.checksum.has_value();
        if (apart != frames.front().checksum.has_value() ||
            (apart && frame.checksum->size() != frames.front().checksum->size()))
            throw CLI::ValidationError(
                "FRAME", "either every frame or none gives its checksum after ':', all of one "
                         "length");
    }
    return frames;
}

std::vector<Frame> ReadTextFrames(Session& session, const std::vector<std::string>& arguments) {
    // The characters themselves are the frame's bytes, with no hex reading; at least two are
    // required.
    return ReadEach(session, arguments, [](const std::string& where, const std::string& text) {
        if (text.size() < 2)
            throw CLI::ValidationError(where, "'" + text + "' is too short to hold a checksum");
        return Frame{{text.begin(), text.end()}, std::nullopt};
    });
}

} // namespace kelvo::cli
