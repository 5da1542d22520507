/*
 * Adapts CLI11's help to 80 columns. HelpFormatter lets CLI11 build the help, then passes the
 * whole text through FoldHelp. It also reshapes each option's entry: the type, a "..." for lists
 * and REQUIRED stay beside the name, while needs and excludes move into the description. FoldHelp
 * works line by line and needs the description column to recognise option entries, so it is handed
 * the formatter's column width.
 */
#include "cli/help_format.h"

#include <algorithm>
#include <set>
#include <vector>

namespace kelvo::cli {
namespace {

[[nodiscard]] std::size_t IndentOf(std::string_view line) {
    const std::size_t first = line.find_first_not_of(' ');
    return first == std::string_view::npos ? 0 : first;
}

// The first line of an option's entry: "  --name T" padded to the description's column.
[[nodiscard]] bool IsOptionEntry(std::string_view line, std::size_t descriptionColumn) {
    // The entry has two leading blanks, then a name, a blank just before the column and text at
    // the column. With column 30, "  --vin TEXT" padded to 30 and then "Input voltage" matches. A
    // continued description has a blank at index 2 and fails.
    return line.size() > descriptionColumn && line.starts_with("  ") && line[2] != ' ' &&
           line[descriptionColumn - 1] == ' ' && line[descriptionColumn] != ' ';
}

// The names of the options, as they are written on the command line.
[[nodiscard]] std::string NamesOf(const std::set<CLI::Option*>& options) {
    // Sorting makes the listing independent of the set's pointer order: {--r2, --r1} gives "--r1,
    // --r2".
    std::vector<std::string> sorted;
    for (const CLI::Option* option : options)
        sorted.push_back(option->get_name());
    std::ranges::sort(sorted);
    std::string names;
    for (const std::string& name : sorted)
        names += (names.empty() ? "" : ", ") + name;
    return names;
}

} // namespace

std::string FoldHelp(std::string_view text, std::size_t columns, std::size_t descriptionColumn) {
    std::string folded;
    std::size_t begin = 0;
    while (begin < text.size()) {
        // On a last line with no '\n', find returns npos and min turns it into the text's end; the
        // newline is put back only where the text had one.
        const std::size_t end = std::min(text.find('\n', begin), text.size());
        std::string line(text.substr(begin, end - begin));
        begin = end + 1;
        const bool example = line.starts_with("  $ ");
        // A shell example continues with " \" at the end of each folded part.
        const std::size_t room = example ? columns - 2 : columns;
        // Continuations of an example indent by 6, past the "  $ " prompt; an option entry
        // continues at the description column; any other line continues at its own indent.
        const std::size_t indent = example                                  ? 6
                                   : IsOptionEntry(line, descriptionColumn) ? descriptionColumn
                                                                            : IndentOf(line);
        // Blanks before `lead` are the layout's, never a place to fold.
        std::size_t lead = std::max(indent, IndentOf(line));
        while (line.size() > room) {
            // Looks for the last blank at or before `room`. A cut inside the leading blanks would
            // leave an empty part, so then the first blank after `room` is taken instead.
            std::size_t cut = line.rfind(' ', room);
            if (cut == std::string::npos || cut <= lead)
                cut = line.find(' ', room); // a word longer than the line is left whole
            if (cut == std::string::npos)
                break;
            // The blanks at the cut are dropped; if only blanks follow, the line is left as it is.
            const std::size_t next = line.find_first_not_of(' ', cut);
            if (next == std::string::npos)
                break;
            folded.append(line, 0, cut).append(example ? " \\\n" : "\n");
            // After the first fold, the only blanks before the text are the new indent, so lead
            // falls to it.
            line = std::string(indent, ' ') + line.substr(next);
            lead = indent;
        }
        folded.append(line);
        if (end < text.size())
            folded.push_back('\n');
    }
    return folded;
}

std::string HelpFormatter::make_help(const CLI::App* app, std::string name,
                                     CLI::AppFormatMode mode) const {
    // The column width set in the constructor is handed on, so FoldHelp can find the option
    // entries.
    return FoldHelp(CLI::Formatter::make_help(app, std::move(name), mode), kHelpColumns,
                    get_column_width());
}

std::string HelpFormatter::make_option_opts(const CLI::Option* option) const {
    std::string opts;
    // Flags have type size 0 and show nothing beside their name.
    if (option->get_type_size() != 0) {
        if (!option->get_type_name().empty())
            opts += " " + option->get_type_name();
        if (option->get_expected_max() == CLI::detail::expected_max_vector_size)
            opts += " ...";
        if (option->get_required())
            opts += " REQUIRED";
    }
    return opts;
}

std::string HelpFormatter::make_option_desc(const CLI::Option* option) const {
    std::vector<std::string> relations;
    if (!option->get_needs().empty())
        relations.push_back("with " + NamesOf(option->get_needs()));
    if (!option->get_excludes().empty())
        relations.push_back("not with " + NamesOf(option->get_excludes()));
    std::string description = option->get_description();
    for (std::size_t i = 0; i < relations.size(); ++i)
        description += (i == 0 ? " (" : "; ") + relations[i];
    // For example, "Write no start address" with excludes {--start} gives "Write no start address
    // (not with --start)"; needs and excludes are joined by "; ".
    return relations.empty() ? description : description + ")";
}

} // namespace kelvo::cli
