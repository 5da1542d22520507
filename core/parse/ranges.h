#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/parse/numbers.h"

namespace kelvo {

// START-END, both included: two numbers as ReadNumber reads them, START not after END.
struct NumberRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    friend bool operator==(const NumberRange&, const NumberRange&) = default;
};

[[nodiscard]] Parsed<NumberRange> ReadRange(std::string_view text);
// The same, without the reason.
[[nodiscard]] std::optional<NumberRange> ParseRange(std::string_view text);

} // namespace kelvo
