#pragma once

#include <CLI/CLI.hpp>

#include "cli/command.h"

namespace kelvo::cli {

// One function per subcommand: each declares its options on a new subcommand of `kelvo` and
// runs it when the command line names it.
void AddChecksumCommand(CLI::App& kelvo, Session& session);
void AddConvertCommand(CLI::App& kelvo, Session& session);
void AddHex2TextCommand(CLI::App& kelvo, Session& session);
void AddText2HexCommand(CLI::App& kelvo, Session& session);
void AddCellCommand(CLI::App& kelvo, Session& session);
void AddSegmentsCommand(CLI::App& kelvo, Session& session);
void AddColumnsCommand(CLI::App& kelvo, Session& session);
void AddDividerCommand(CLI::App& kelvo, Session& session);
void AddRegressionCommand(CLI::App& kelvo, Session& session);
void AddFindCommand(CLI::App& kelvo, Session& session);
void AddCrcCommand(CLI::App& kelvo, Session& session);
void AddImageCommand(CLI::App& kelvo, Session& session);
// `kelvo crc find`, a subcommand of `kelvo crc`.
CLI::App* AddCrcFindCommand(CLI::App& crc, Session& session);

} // namespace kelvo::cli
