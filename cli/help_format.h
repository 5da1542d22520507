#pragma once

#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

// The help of kelvo and its subcommands, fitted to a terminal of 80 columns.
namespace kelvo::cli {

inline constexpr std::size_t kHelpColumns = 80;
// Where an option's description starts.
inline constexpr std::size_t kHelpDescriptionColumn = 30;

// Folds each line of `text` longer than `columns` at blanks. A continued line keeps its indent;
// an option's description continues under the description's column; a command example ("  $ ")
// continues after " \" as a shell reads it.
[[nodiscard]] std::string FoldHelp(std::string_view text, std::size_t columns,
                                   std::size_t descriptionColumn);

// CLI11's layout with the relations of an option (needs, excludes) after its description
// rather than beside its name, and every line folded to kHelpColumns.
class HelpFormatter : public CLI::Formatter {
  public:
    HelpFormatter() { column_width(kHelpDescriptionColumn); }
    std::string make_help(const CLI::App* app, std::string name,
                          CLI::AppFormatMode mode) const override;
    std::string make_option_opts(const CLI::Option* option) const override;
    std::string make_option_desc(const CLI::Option* option) const override;
};

} // namespace kelvo::cli
