#include "core/image/ti_txt.h"

#include <array>

#include "core/image/hex_digits.h"

namespace kelvo {
namespace {

constexpr kelvo::Address kLastAddress = 0xFFFFFFFF;
constexpr std::string_view kBlanks = " \t";
constexpr char kDigits[] = "0123456789ABCDEF";

} // namespace

void TiTxtReader::ReadAddress(std::string_view digits) {
    digits = digits.substr(0, digits.find_last_not_of(kBlanks) + 1);
    if (digits.empty())
        Fail("'@' without an address");
    if (digits.size() > 8)
        Fail("the address " + std::string(digits) + " is longer than 8 hex digits");
    kelvo::Address address = 0;
    for (const char c : digits) {
        const int value = hex_digits::kValues[static_cast<unsigned char>(c)];
        if (value < 0)
            Fail(hex_digits::Shown(c) + " in the address is not a hex digit");
        address = address * 16 + static_cast<unsigned>(value);
    }
    at_ = address;
}

void TiTxtReader::Record(std::string_view line) {
    line.remove_prefix(line.find_first_not_of(kBlanks));
    if (ended_) {
        if (IsEndOfFileMark(line))
            return;
        Fail("a line after the end line 'q'");
    }
    if (line.front() == '@')
        return ReadAddress(line.substr(1));
    if ((line.front() == 'q' || line.front() == 'Q') &&
        line.find_first_not_of(kBlanks, 1) == std::string_view::npos) {
        ended_ = true;
        return;
    }
    if (!at_)
        Fail("data before the first address line '@ADDR'");
    std::array<std::uint8_t, 256> bytes{};
    std::size_t count = 0;
    while (!line.empty()) {
        const std::size_t end = std::min(line.find_first_of(kBlanks), line.size());
        const std::string_view word = line.substr(0, end);
        for (const char c : word)
            if (hex_digits::kValues[static_cast<unsigned char>(c)] < 0)
                Fail(hex_digits::Shown(c) + " is not a hex digit");
        unsigned sum = 0;
        if (word.size() != 2 || !hex_digits::Decode(word.data(), 2, &bytes[count], sum))
            Fail("'" + std::string(word) + "' is not a byte of two hex digits");
        if (*at_ + count > kLastAddress)
            Fail("data past the last address of TI-TXT, 0xFFFFFFFF");
        if (++count == bytes.size()) {
            builder_.Add(*at_, {bytes.data(), count});
            *at_ += count;
            count = 0;
        }
        line.remove_prefix(end);
        const std::size_t next = line.find_first_not_of(kBlanks);
        line.remove_prefix(next == std::string_view::npos ? line.size() : next);
    }
    builder_.Add(*at_, {bytes.data(), count});
    *at_ += count;
}

Image TiTxtReader::Finish() {
    RefuseNoRecords();
    if (!ended_) {
        ++line_;
        Fail("the file ends without the end line 'q'");
    }
    return BuildWithData();
}

void WriteTiTxt(const Image& image, int bytesPerLine, const ChunkSink& sink) {
    if (!image.Empty() && image.Span().last > kLastAddress)
        throw ImageError("TI-TXT holds addresses up to 0xFFFFFFFF; the image reaches " +
                         FormatAddress(image.Span().last));
    std::string text;
    const auto flush = [&] {
        sink(text);
        text.clear();
    };
    for (const Segment& segment : image.Segments()) {
        std::string address;
        for (kelvo::Address rest = segment.address; rest != 0 || address.size() < 4; rest /= 16)
            address.insert(address.begin(), kDigits[rest % 16]);
        text += "@" + address + "\n";
        for (std::size_t i = 0; i < segment.bytes.size(); ++i) {
            const std::uint8_t byte = segment.bytes[i];
            text += kDigits[byte >> 4];
            text += kDigits[byte & 0xF];
            const bool lineEnds = (i + 1) % static_cast<std::size_t>(bytesPerLine) == 0 ||
                                  i + 1 == segment.bytes.size();
            text += lineEnds ? '\n' : ' ';
            if (text.size() >= (std::size_t{1} << 20))
                flush();
        }
    }
    text += "q\n";
    flush();
}

} // namespace kelvo
