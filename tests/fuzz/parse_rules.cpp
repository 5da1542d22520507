// The command line's readers of numbers, offsets, ranges and hex byte lists: every text one
// accepts is in the form it reads back from. An accepted decimal is its canonical text itself
// (no leading zero, sign or blank gets through), an accepted hex number and range read back from
// their canonical decimal texts, and a byte list is accepted exactly when each of its words is
// whole bytes with at most one ',', ':' or '-' between two of them and none before or after,
// and reads back from its canonical list.
#include <algorithm>
#include <string>
#include <string_view>

#include "core/parse/byte_lists.h"
#include "core/parse/numbers.h"
#include "core/parse/ranges.h"
#include "fuzz_input.h"

namespace {

void Check(bool holds) {
    if (!holds)
        __builtin_trap();
}

[[nodiscard]] bool IsHex(std::string_view text) {
    return text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

// How many bytes a list holds, counted word by word as the rule says, or -1 when a word between
// separators is neither two hex digits a byte nor "0x" with one or two, or a ',', ':' or '-' is
// not the one such mark between two words.
[[nodiscard]] long WholeBytes(std::string_view text) {
    const auto isHexDigit = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    const auto isMark = [](char c) { return c == ',' || c == ':' || c == '-'; };
    long count = 0;
    long words = 0;
    long marks = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t stop = std::min(text.find_first_of(" \t\r\n,:-", start), text.size());
        const std::string_view word = text.substr(start, stop - start);
        if (!word.empty()) {
            const std::string_view digits = IsHex(word) ? word.substr(2) : word;
            if (!std::all_of(digits.begin(), digits.end(), isHexDigit))
                return -1;
            if (IsHex(word) ? digits.empty() || digits.size() > 2 : digits.size() % 2 != 0)
                return -1;
            if (marks > (words == 0 ? 0 : 1))
                return -1;
            count += IsHex(word) ? 1 : static_cast<long>(digits.size() / 2);
            ++words;
            marks = 0;
        }
        if (stop < text.size() && isMark(text[stop]))
            ++marks;
        start = stop + 1;
    }
    return marks > 0 ? -1 : count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kelvo;
    const std::string text = FuzzInput(data, size).Rest();

    const Parsed<std::uint64_t> number = ReadNumber(text);
    Check(number.value.has_value() == number.problem.empty());
    if (number.value) {
        const std::string canonical = std::to_string(*number.value);
        Check(IsHex(text) || text == canonical);
        Check(ReadNumber(canonical).value == number.value);
    }

    const Parsed<std::int64_t> offset = ReadOffset(text);
    Check(offset.value.has_value() == offset.problem.empty());
    if (offset.value) {
        const std::string canonical = std::to_string(*offset.value);
        Check(ReadOffset(canonical).value == offset.value);
        // A non-negative offset is a number as ReadNumber reads it.
        if (!text.starts_with('-'))
            Check(number.value && static_cast<std::uint64_t>(*offset.value) == *number.value);
    }

    const Parsed<NumberRange> range = ReadRange(text);
    Check(range.value.has_value() == range.problem.empty());
    if (range.value) {
        Check(range.value->first <= range.value->last);
        const std::string canonical =
            std::to_string(range.value->first) + "-" + std::to_string(range.value->last);
        Check(ReadRange(canonical).value == range.value);
    }

    const ByteList list = ReadByteList(text);
    Check(list.problem.empty() || list.bytes.empty());
    // Accepted exactly when every word is whole bytes, with as many bytes as the words hold.
    const long wholeBytes = WholeBytes(text);
    Check(list.problem.empty() == (wholeBytes >= 0));
    Check(!list.problem.empty() || static_cast<long>(list.bytes.size()) == wholeBytes);
    if (list.problem.empty()) {
        // Every byte took two characters of the text at least.
        Check(list.bytes.size() * 2 <= text.size());
        const std::string canonical = FormatByteList(list.bytes);
        const ByteList again = ReadByteList(canonical);
        Check(again.problem.empty() && again.bytes == list.bytes);
        Check(FormatByteList(again.bytes) == canonical);
    } else {
        // The part named is a piece of the text.
        Check(!list.part.empty() && list.part.data() >= text.data() &&
              list.part.data() + list.part.size() <= text.data() + text.size());
    }
    return 0;
}
