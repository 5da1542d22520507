#include "cli/panel_crc_boxes.h"

#include "cli/command.h"
#include "cli/text_arguments.h"

namespace kelvo::cli {

std::string CrcBoxProblem(std::string_view text, std::size_t length) {
    return LengthProblem(text, length);
}

CLI::Option* AddCrcBoxOption(CLI::App& command, const std::string& name, std::string& text,
                             const std::string& description, std::size_t length) {
    return command.add_option(name, text, description)
        ->check(Rule([length](const std::string& box) { return CrcBoxProblem(box, length); }, ""))
        ->capture_default_str();
}

} // namespace kelvo::cli
