#pragma once

#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/command.h"

// Completion scripts for bash, zsh and fish, written from the parser's own commands and options
// so that they offer exactly what kelvo takes.
namespace kelvo::cli {

// An option as a shell offers it.
struct CompletedOption {
    std::string name;        // "--model"
    std::string shortName;   // "o" for -o, or empty
    std::string description; // its first clause
    bool takesValue = false;
    bool files = false;             // the value is a file name
    bool models = false;            // the value is a catalogue model's name
    bool joined = false;            // a word is completed with no blank after it ("A=")
    std::vector<std::string> words; // the values it takes, when they are few
};

// A command ("" is kelvo itself, "crc find" a nested one) with what may follow it.
struct CompletedCommand {
    std::string path;
    std::vector<std::pair<std::string, std::string>> subcommands; // name, description
    std::vector<CompletedOption> options;
    bool fileArguments = false; // its arguments are file names
};

[[nodiscard]] std::vector<CompletedCommand> CompletionTree(const CLI::App& kelvo);

[[nodiscard]] std::string BashCompletion(const std::vector<CompletedCommand>& commands);
[[nodiscard]] std::string ZshCompletion(const std::vector<CompletedCommand>& commands);
[[nodiscard]] std::string FishCompletion(const std::vector<CompletedCommand>& commands);

// kelvo --completion SHELL: prints the script and ends the run with status 0 (CLI::Success).
void AddCompletionOption(CLI::App& kelvo, Session& session);

} // namespace kelvo::cli
