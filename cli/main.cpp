// kelvo: the workbench's tools from the command line, for scripts, build systems and CI.
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <iostream>

#include "cli/output_check.h"
#include "cli/program.h"
#include "cli/text_arguments.h"

int main(int argc, char** argv) {
    // The decimal separator follows the locale (LC_ALL, LC_NUMERIC, LANG), as the window's
    // follows the desktop's regional settings. The program's own number rules never read the C
    // library's locale.
    std::setlocale(LC_ALL, "");
    kelvo::cli::CheckedOutput output(STDOUT_FILENO);
    std::ostream out(&output);
    kelvo::cli::Session session{STDIN_FILENO, out, std::cerr};
    session.localeSeparator = kelvo::cli::SeparatorOfDecimalPoint(std::localeconv()->decimal_point);
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status = kelvo::cli::RunKelvo(arguments, session);
    out.flush();
    // A reader that closed the pipe has all it wanted: that ends quietly (when SIGPIPE has not
    // ended the program already).
    if (output.error() == EPIPE)
        return status == 0 ? 1 : status;
    if (output.error() != 0) {
        kelvo::cli::WriteError(session,
                               std::string("write error: ") + std::strerror(output.error()));
        return 1;
    }
    return status;
}
