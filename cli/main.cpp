// kelvo: the workbench's tools from the command line, for scripts, build systems and CI.
#include <clocale>
#include <iostream>

#include "cli/commands.h"
#include "cli/text_arguments.h"

namespace {

// The subcommands in the order --help lists them. A new one is a source of its own with an
// Add...Command function declared in cli/commands.h, added here.
constexpr void (*kCommands[])(CLI::App&, kelvo::cli::Session&) = {
    kelvo::cli::AddChecksumCommand,   kelvo::cli::AddFindCommand,
    kelvo::cli::AddCrcCommand,        kelvo::cli::AddConvertCommand,
    kelvo::cli::AddHex2TextCommand,   kelvo::cli::AddText2HexCommand,
    kelvo::cli::AddCellCommand,       kelvo::cli::AddSegmentsCommand,
    kelvo::cli::AddColumnsCommand,    kelvo::cli::AddDividerCommand,
    kelvo::cli::AddRegressionCommand, kelvo::cli::AddImageCommand,
};

} // namespace

int main(int argc, char** argv) {
    // The decimal separator follows the locale (LC_ALL, LC_NUMERIC, LANG), as the window's
    // follows the desktop's regional settings. The program's own number rules never read the C
    // library's locale.
    std::setlocale(LC_ALL, "");
    kelvo::cli::Session session{std::cin, std::cout, std::cerr};
    session.localeSeparator = kelvo::cli::SeparatorOfDecimalPoint(std::localeconv()->decimal_point);

    CLI::App kelvo("The tools of Kelvo Calculator from the command line: checksums, converters, "
                   "pixel editors and analog calculators, with the window's rules, texts and "
                   "error messages.",
                   "kelvo");
    kelvo.set_version_flag("--version", "kelvo " KELVO_VERSION);
    kelvo.require_subcommand(1);
    for (auto add : kCommands)
        add(kelvo, session);
    kelvo.footer(
        "Run 'kelvo SUBCOMMAND --help' for a subcommand's options and an example. Every "
        "subcommand prints one result a line, or one JSON object with --json; DATA arguments "
        "may be \"-\" for standard input.\n"
        "Exit status: 0 on success, 1 when the computation ends with one of the program's "
        "errors (its message on standard error, after the results computed before it), 2 for "
        "a usage error.");
    try {
        kelvo.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // --help and --version end the parse too, with status 0.
        return kelvo.exit(error) == 0 ? 0 : 2;
    }
    return session.status;
}
