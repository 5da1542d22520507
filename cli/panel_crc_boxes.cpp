/*
 * Adds an option holding a CRC box's text, refused while parsing when LengthProblem finds it too
 * long for `length`; its current text is recorded as the default.
 */
#include "cli/panel_crc_boxes.h"

#include "cli/command.h"
#include "cli/text_arguments.h"

namespace kelvo::cli {

CLI::Option* AddCrcBoxOption(CLI::App& command, const std::string& name, std::string& text,
                             const std::string& description, std::size_t length) {
    return command.add_option(name, text, description)
        ->check(Rule([length](const std::string& box) { return LengthProblem(box, length); }, ""))
        ->capture_default_str();
}

} // namespace kelvo::cli
