#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cli/command.h"

// The lines `kelvo crc --file` prints, "CRC NAME", and `kelvo crc --check`, which reads them back
// and checks each file as sha256sum -c checks its lines.
namespace kelvo::cli {

// "CRC NAME"; a name holding a backslash, a line feed or a carriage return is written with
// those as \\, \n and \r and the line starts with a backslash, as sha256sum writes such names,
// so that every name reads back as it is.
[[nodiscard]] std::string SumsLine(std::string_view crc, std::string_view name);

struct CheckOptions {
    // Leave out the OK lines.
    bool quiet = false;
    // Print no result lines nor warnings: the exit status tells.
    bool status = false;
    // Neither report nor fail on a file that does not exist.
    bool ignoreMissing = false;
    // Fail on a line that is not a line of a CRC and a name.
    bool strict = false;
    // One JSON object with `model` and each file's outcome instead of the lines.
    bool json = false;
    nlohmann::ordered_json model;
    // How many hex digits the model's CRC has.
    std::size_t digits = 0;
};

// The CRC of a file ("-": standard input) as hex digits, upper case; throws InputError.
using CrcOfFile = std::function<std::string(const std::string& path)>;

// Reads the lines of `sums` ("-": standard input) and checks each file: "NAME: OK",
// "NAME: FAILED" or "NAME: FAILED open or read"; blank lines are skipped, a line that is not
// "CRC NAME" is warned about. Ends with sha256sum's warnings counting the lines not formatted,
// the files not read and the CRCs that did not match. Exit status 1 when a file fails, or with
// `strict` a line is not formatted, or no line is.
void CheckSums(Session& session, const std::string& sums, const CheckOptions& options,
               const CrcOfFile& crcOf);

} // namespace kelvo::cli
