#include "core/image/c_array.h"

#include <cstdio>

namespace kelvo {
namespace {

constexpr int kBytesPerLine = 12;

[[nodiscard]] std::string Hex(std::uint64_t value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

} // namespace

void WriteCArray(const Image& image, const std::string& name, const ChunkSink& sink) {
    const bool wide = !image.Empty() && image.Span().last > 0xFFFFFFFF;
    const std::string constant = wide ? "UINT64_C(" : "UINT32_C(";
    const int digits = wide ? 16 : 8;
    std::string text = "/* Each range of the image's data: " + name + "_N[], " + name +
                       "_N_LENGTH bytes at " + name + "_N_ADDRESS. */\n#include <stdint.h>\n";
    std::size_t index = 0;
    for (const Segment& segment : image.Segments()) {
        const std::string array = name + "_" + std::to_string(index++);
        text += "\n#define " + array + "_ADDRESS " + constant + Hex(segment.address, digits) +
                ")\n#define " + array + "_LENGTH " + constant +
                std::to_string(segment.bytes.size()) + ")\nconst uint8_t " + array + "[] = {\n";
        for (std::size_t i = 0; i < segment.bytes.size(); ++i) {
            const bool lineStarts = i % kBytesPerLine == 0;
            const bool lineEnds = (i + 1) % kBytesPerLine == 0 || i + 1 == segment.bytes.size();
            text +=
                (lineStarts ? "    " : "") + Hex(segment.bytes[i], 2) + (lineEnds ? ",\n" : ", ");
            if (text.size() >= (std::size_t{1} << 20)) {
                sink(text);
                text.clear();
            }
        }
        text += "};\n";
    }
    text += "\n#define " + name + "_COUNT " + std::to_string(image.Segments().size()) + "\n";
    if (image.start) {
        const bool wideStart = *image.start > 0xFFFFFFFF;
        text += "#define " + name + "_START " + (wideStart ? "UINT64_C(" : "UINT32_C(") +
                Hex(*image.start, wideStart ? 16 : 8) + ")\n";
    }
    sink(text);
}

} // namespace kelvo
