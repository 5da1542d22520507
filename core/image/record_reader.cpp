#include "core/image/record_reader.h"

#include <cstring>

namespace kelvo {

void RecordReader::Read(std::string_view lines) {
    const char* at = lines.data();
    const char* const end = at + lines.size();
    while (at < end) {
        const auto* feed = static_cast<const char*>(std::memchr(at, '\n', end - at));
        const char* lineEnd = feed ? feed : end;
        ++line_;
        std::string_view line(at, static_cast<std::size_t>(lineEnd - at));
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty())
            Record(line);
        at = feed ? feed + 1 : end;
    }
}

void RecordReader::Fail(const std::string& what) const {
    throw ImageError(name_ + ":" + std::to_string(line_) + ": " + what);
}

} // namespace kelvo
