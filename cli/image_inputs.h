#pragma once

#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/command.h"
#include "core/image/elf_reader.h"
#include "core/image/image.h"

// What the subcommands of `kelvo image` share: their inputs and how they read them, a range
// option's value, and how an image error ends a run.
namespace kelvo::cli {

struct InputOptions {
    std::vector<std::string> inputs;
    std::string from;
    bool ignoreChecksums = false;
    // --section, --remove-section.
    ElfSections sections;
};

// The INPUT arguments (FILE, FILE@ADDRESS, "-", "-@ADDRESS"), --from, --ignore-checksums,
// --section and --remove-section;
// returns the INPUT option. `name` and `description` name the arguments in the help.
CLI::Option* AddInputOptions(CLI::App& app, InputOptions& options,
                             const std::string& name = "INPUT",
                             const std::string& description =
                                 "Image files, the format found from the content; FILE@ADDRESS: "
                                 "a raw binary placed at ADDRESS; \"-\": standard input "
                                 "(\"-@ADDRESS\": a raw binary)");

// The inputs merged into one image.
[[nodiscard]] Image ReadInputs(const InputOptions& options);
// One input alone, read with the options' --from, --ignore-checksums and sections.
[[nodiscard]] Image ReadInput(const InputOptions& options, const std::string& input);

// START-END of an option, refused with the reason.
[[nodiscard]] AddressRange RangeOf(const std::string& option, const std::string& text);

// Runs the reading and the work; an image or file error ends the run with status 1.
void Guarded(Session& session, const std::function<void()>& run);

} // namespace kelvo::cli
