#pragma once

#include <cstddef>
#include <string>

#include <CLI/CLI.hpp>

// The CRC boxes of the checksum panel as options of `kelvo checksum` and `kelvo find`: each
// holds two hex digits for CRC-8 and four for CRC-16.
namespace kelvo::cli {

inline constexpr std::size_t kCrc8BoxLength = 2;
inline constexpr std::size_t kCrc16BoxLength = 4;

// An option holding a CRC box's text, refused when the box cannot hold it (LengthProblem). One
// that fits is read as the panel reads it, so a malformed one ends the computation with the
// panel's own message, as in the window.
CLI::Option* AddCrcBoxOption(CLI::App& command, const std::string& name, std::string& text,
                             const std::string& description, std::size_t length);

} // namespace kelvo::cli
