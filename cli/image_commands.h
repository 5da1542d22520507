#pragma once

#include <functional>
#include <memory>

#include <CLI/CLI.hpp>

#include "cli/command.h"

namespace kelvo::cli {

// The subcommands of `kelvo image` with a source of their own, each added to `image`; `json`
// tells whether `kelvo image --json` was given.
void AddImageCompareCommand(CLI::App& image, Session& session, std::shared_ptr<bool> json);
void AddImageDumpCommand(CLI::App& image, Session& session, std::shared_ptr<bool> json);

} // namespace kelvo::cli
