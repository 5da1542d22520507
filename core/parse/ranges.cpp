/*
 * Splits the text at its first '-' and reads each side with ReadNumber, quoting the whole text
 * before each problem.
 */
#include "core/parse/ranges.h"

#include <string>

namespace kelvo {

Parsed<NumberRange> ReadRange(std::string_view text) {
    const std::string quoted = "'" + std::string(text) + "'";
    if (text.empty())
        return {std::nullopt, "the value is empty"};
    // Only the first '-' splits: in "1-2-3" END is "2-3", which ReadNumber refuses.
    const std::size_t dash = text.find('-');
    if (dash == std::string_view::npos)
        return {std::nullopt, quoted + " is not START-END"};
    const std::string_view start = text.substr(0, dash);
    const std::string_view end = text.substr(dash + 1);
    if (start.empty() || end.empty())
        return {std::nullopt,
                quoted + " is not START-END: " + (start.empty() ? "START" : "END") + " is missing"};
    // A word whose parts do not start as numbers (a file name, say) is not a range at all.
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // This also refuses a negative side: "5--3" is not START-END.
    if (!isDigit(start.front()) || !isDigit(end.front()))
        return {std::nullopt, quoted + " is not START-END"};
    const Parsed<std::uint64_t> first = ReadNumber(start);
    if (!first.value)
        return {std::nullopt, quoted + ": " + first.problem};
    const Parsed<std::uint64_t> last = ReadNumber(end);
    if (!last.value)
        return {std::nullopt, quoted + ": " + last.problem};
    // Equal bounds are a range of one, so "5-5" reads; "0x10-0x20" gives 16 to 32.
    if (*first.value > *last.value)
        return {std::nullopt, quoted + ": START is after END"};
    return {NumberRange{*first.value, *last.value}, {}};
}

std::optional<NumberRange> ParseRange(std::string_view text) {
    return ReadRange(text).value;
}

} // namespace kelvo
