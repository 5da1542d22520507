#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The numbers the command line reads: one rule for every count, width, address and offset.
// A number is decimal, or hex after "0x" (or "0X"). A decimal of more than one digit may not start
// with 0, since some programs read that as octal and others as decimal: the reader is told both
// readings instead. Signs, blanks, digit separators and other prefixes ("0b", "0o") are refused.
namespace kelvo {

// A value read from text, or what is wrong with the text (a phrase that quotes it).
template <typename T> struct Parsed {
    std::optional<T> value;
    std::string problem;
};

// A number of up to 64 bits.
[[nodiscard]] Parsed<std::uint64_t> ReadNumber(std::string_view text);
// A number from `least` to `most`; the problem names the bounds in decimal.
[[nodiscard]] Parsed<std::uint64_t> ReadNumberIn(std::string_view text, std::uint64_t least,
                                                 std::uint64_t most);
// A number with an optional '-' before it, that fits 64 bits with its sign.
[[nodiscard]] Parsed<std::int64_t> ReadOffset(std::string_view text);

// The same, without the reason.
[[nodiscard]] std::optional<std::uint64_t> ParseNumber(std::string_view text);
[[nodiscard]] std::optional<std::int64_t> ParseOffset(std::string_view text);

} // namespace kelvo
