#pragma once

#include <string>
#include <vector>

#include "cli/command.h"

namespace kelvo::cli {

// Runs kelvo on its arguments (without the program's name) with the session's streams and
// returns the exit status: 0 success, 1 a computation or input error, 2 a usage error. Every
// error is one line on the session's error stream, "kelvo: " first.
[[nodiscard]] int RunKelvo(const std::vector<std::string>& arguments, Session& session);

} // namespace kelvo::cli
