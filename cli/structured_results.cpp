/*
 * Reads numbers back out of the text lines printed for the results pane, so that --json can give
 * them as values: FormulaMatches works on the finder's lines and RegressionValues on the
 * regression's. Both scan the lines in order, matching fixed prefixes, and skip any line that
 * matches none. RegressionValues keeps the last line seen for each prefix, while FormulaMatches
 * collects every match line in order.
 */
#include "cli/structured_results.h"

#include <charconv>
#include <string_view>

namespace kelvo::cli {
namespace {

// A number as the pane prints it, "." or "," as its separator, an integer where it has no
// fraction; null for any other text.
[[nodiscard]] nlohmann::json NumberOf(std::string_view text) {
    // Commas become points because from_chars reads only '.'. This lets either separator parse:
    // "0,0435" gives 0.0435.
    std::string digits(text);
    for (char& c : digits) {
        if (c == ',')
            c = '.';
    }
    const char* first = digits.data();
    const char* last = digits.data() + digits.size();
    // The integer attempt comes first so that "36" stays a JSON integer; only text that is not a
    // whole number falls through to the double. Each attempt must consume the whole text, so "12
    // V" or an empty text gives null.
    long long integer = 0;
    if (const auto [end, error] = std::from_chars(first, last, integer);
        error == std::errc() && end == last)
        return integer;
    double value = 0;
    if (const auto [end, error] = std::from_chars(first, last, value);
        error == std::errc() && end == last)
        return value;
    return nullptr;
}

// "2, 4, 20" as numbers.
[[nodiscard]] nlohmann::json NumberList(std::string_view text) {
    nlohmann::json list = nlohmann::json::array();
    while (!text.empty()) {
        // Splitting happens only at a comma followed by a space, so a decimal comma inside a
        // number survives: "0,5, 1,5" gives [0.5, 1.5].
        const std::size_t comma = text.find(", ");
        list.push_back(NumberOf(text.substr(0, comma)));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 2);
    }
    return list;
}

} // namespace

nlohmann::json FormulaMatches(const std::vector<std::string>& lines) {
    constexpr std::pair<std::string_view, const char*> kHeadings[] = {
        {"Found CRC-8:", "crc8"},
        {"Found rotated CRC-8:", "crc8_rotated"},
        {"Found CRC-16:", "crc16"}};
    nlohmann::json matches = nlohmann::json::array();
    // Holds the kind of the most recent heading; a match line before any heading gets the empty
    // kind.
    const char* kind = "";
    for (const std::string& line : lines) {
        for (const auto& [heading, name] : kHeadings) {
            if (line == heading)
                kind = name;
        }
        constexpr std::string_view init = "Init: ";
        constexpr std::string_view poly = ", Polynom: ";
        const std::size_t at = line.find(poly);
        if (line.starts_with(init) && at != std::string::npos)
            matches.push_back({{"kind", kind},
                               {"init", line.substr(init.size(), at - init.size())},
                               {"poly", line.substr(at + poly.size())}});
    }
    return matches;
}

nlohmann::json RegressionValues(const std::vector<std::string>& lines) {
    constexpr std::pair<std::string_view, const char*> kRows[] = {
        {"Row of parametr: ", "parameters"},
        {"Row of resistance: ", "resistances"},
        {"Row of ADC: ", "adc_codes"}};
    constexpr std::pair<std::string_view, const char*> kCoefficients[] = {
        {"Coefficient a: ", "a"}, {"Coefficient b: ", "b"}, {"Coefficient c: ", "c"}};
    nlohmann::json values = nlohmann::json::object();
    for (const std::string& line : lines) {
        for (const auto& [prefix, key] : kRows) {
            if (line.starts_with(prefix))
                values[key] = NumberList(std::string_view(line).substr(prefix.size()));
        }
        for (const auto& [prefix, key] : kCoefficients) {
            if (line.starts_with(prefix))
                values["coefficients"][key] =
                    NumberOf(std::string_view(line).substr(prefix.size()));
        }
    }
    return values;
}

} // namespace kelvo::cli
