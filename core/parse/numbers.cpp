/*
 * ReadNumber checks the text's form itself and leaves only the conversion to std::from_chars. The
 * other readers build on it: one adds a bound check, one a sign, and two drop the problem.
 */
#include "core/parse/numbers.h"

#include <charconv>
#include <limits>

namespace kelvo {
namespace {

[[nodiscard]] bool IsHexPrefix(std::string_view text) {
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

[[nodiscard]] std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

} // namespace

Parsed<std::uint64_t> ReadNumber(std::string_view text) {
    if (text.empty())
        return {std::nullopt, "the value is empty"};
    const bool hex = IsHexPrefix(text);
    const std::string_view digits = hex ? text.substr(2) : text;
    const auto isDigit = [hex](char c) {
        return (c >= '0' && c <= '9') ||
               (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    };
    // "0x" alone ends here, since its digits are empty.
    if (digits.empty())
        return {std::nullopt, Quoted(text) + " has no hex digits after 0x"};
    for (const char c : digits) {
        if (!isDigit(c))
            return {std::nullopt, Quoted(text) +
                                      " is not a number: write decimal digits, or hex digits "
                                      "after 0x"};
    }
    // Only decimals are checked, so "0x007" reads. The suggestion strips the zeros but keeps the
    // last digit: "007" suggests 7, and "000" suggests 0.
    if (!hex && digits.size() > 1 && digits[0] == '0') {
        const std::string unpadded(
            digits.substr(std::min(digits.find_first_not_of('0'), digits.size() - 1)));
        return {std::nullopt,
                Quoted(text) + " has a leading zero; write " + unpadded + " or 0x" + unpadded};
    }
    std::uint64_t value = 0;
    const auto [stop, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
    // The form is already checked, so only overflow fails here: "18446744073709551616" (2^64) is
    // past 64 bits.
    if (error != std::errc() || stop != digits.data() + digits.size())
        return {std::nullopt, Quoted(text) + " is past 64 bits"};
    return {value, {}};
}

Parsed<std::uint64_t> ReadNumberIn(std::string_view text, std::uint64_t least, std::uint64_t most) {
    Parsed<std::uint64_t> number = ReadNumber(text);
    // A ReadNumber problem passes through as it is, and both bounds are included.
    if (number.value && (*number.value < least || *number.value > most))
        return {std::nullopt,
                Quoted(text) + " is not " + std::to_string(least) + " to " + std::to_string(most)};
    return number;
}

// "--5" fails, since to ReadNumber the second '-' is not a digit.
Parsed<std::int64_t> ReadOffset(std::string_view text) {
    const bool negative = text.starts_with('-');
    const Parsed<std::uint64_t> size = ReadNumber(negative ? text.substr(1) : text);
    if (!size.value)
        return {std::nullopt, !negative          ? size.problem
                              : text.size() == 1 ? Quoted(text) + " is a sign without a number"
                                                 : Quoted(text) + ": " + size.problem};
    constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // A negative value may be one larger: "-9223372036854775808" reads, but "9223372036854775808"
    // does not.
    if (*size.value > kLargest + (negative ? 1 : 0))
        return {std::nullopt, Quoted(text) + " is past 64 bits with its sign"};
    if (!negative)
        return {static_cast<std::int64_t>(*size.value), {}};
    // -2^63 has no positive counterpart: negate in unsigned arithmetic.
    return {static_cast<std::int64_t>(std::uint64_t{0} - *size.value), {}};
}

std::optional<std::uint64_t> ParseNumber(std::string_view text) {
    return ReadNumber(text).value;
}

std::optional<std::int64_t> ParseOffset(std::string_view text) {
    return ReadOffset(text).value;
}

} // namespace kelvo
