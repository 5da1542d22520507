#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// The values behind the lines some subcommands print as the window's results pane shows them,
// for --json: what a script would otherwise have to read back out of the text.
namespace kelvo::cli {

// The finder's matches: {"kind": "crc8" | "crc8_rotated" | "crc16", "init": hex, "poly": hex}.
[[nodiscard]] nlohmann::json FormulaMatches(const std::vector<std::string>& lines);

// The regression's rows and coefficients, read from its lines (fractions with either separator):
// "parameters", "resistances", "adc_codes" (lists of numbers) and "coefficients" {a, b, c}, each
// present once its line has been printed.
[[nodiscard]] nlohmann::json RegressionValues(const std::vector<std::string>& lines);

} // namespace kelvo::cli
