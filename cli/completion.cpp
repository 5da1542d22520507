/*
 * Builds shell completion scripts for bash, zsh and fish from the CLI11 command tree. Walk
 * flattens the tree into CompletedCommands, each keyed by its blank-joined path: "" for the top
 * level, "crc find" for a nested one. Each command records its long options, its subcommands, and
 * whether it takes INPUT files. Every generated script first replays the words already typed to
 * find the command path, descending on subcommand names and skipping the value after an option
 * that takes one. It then offers either the values of the option just before the cursor, or the
 * current command's subcommands and options. AddCompletionOption prints the chosen script and
 * stops parsing with CLI::Success.
 */
#include "cli/completion.h"

#include <algorithm>
#include <functional>
#include <ostream>

#include "cli/text_arguments.h"
#include "core/byte_order.h"

namespace kelvo::cli {
namespace {

// The values of an option the parser checks against a list: its type name ends in "{a,b,c}".
[[nodiscard]] std::vector<std::string> ListedValues(const std::string& typeName) {
    // For "MODE:{a, b}" the text between the first '{' and the last '}' is split on commas with
    // blanks dropped, giving "a" and "b". A "{}" gives one empty value.
    const std::size_t open = typeName.find('{');
    const std::size_t close = typeName.rfind('}');
    std::vector<std::string> values;
    if (open == std::string::npos || close == std::string::npos || close < open)
        return values;
    std::string value;
    for (const char c : typeName.substr(open + 1, close - open - 1)) {
        if (c == ',') {
            values.push_back(value);
            value.clear();
        } else if (c != ' ') {
            value += c;
        }
    }
    values.push_back(value);
    return values;
}

// An option's description up to the end of its first clause, for a shell's menu.
[[nodiscard]] std::string FirstClause(const std::string& description) {
    std::size_t end = description.size();
    // The earliest of the stop strings ends the clause; one that is missing gives npos and leaves
    // `end` unchanged. "Hex digits, two a byte" becomes "Hex digits".
    for (const std::string_view stop : {". ", "; ", " (", ": ", ", "})
        end = std::min(end, description.find(stop));
    std::string clause = description.substr(0, end);
    // A clause over 60 characters is cut at its last blank at or before position 60.
    if (clause.size() > 60)
        clause = clause.substr(0, clause.rfind(' ', 60));
    return clause;
}

[[nodiscard]] CompletedOption OptionOf(const CLI::Option& option) {
    CompletedOption completed;
    // Walk passes only options that have a long name, so front() has an element.
    completed.name = "--" + option.get_lnames().front();
    if (!option.get_snames().empty())
        completed.shortName = option.get_snames().front();
    completed.description = FirstClause(option.get_description());
    // A flag expects no value and gets 0 here; any option that takes a value gets more.
    completed.takesValue = option.get_expected_max() > 0;
    const std::string& typeName = option.get_type_name();
    // Only the part of the type name before ':' decides whether the value is a file name.
    const std::string valueName = typeName.substr(0, typeName.find(':'));
    completed.files =
        valueName == "PATH" || valueName == "SUMS" || valueName == "OUTPUT" || valueName == "FILE";
    completed.models = completed.name == "--model";
    completed.words = ListedValues(typeName);
    // The values of --feed and --bit are not listed in their type names, so they are added here.
    if (completed.name == "--feed") {
        for (const DataFeed feed :
             {DataFeed::Bytes, DataFeed::Le16, DataFeed::Be16, DataFeed::Le32, DataFeed::Be32})
            completed.words.emplace_back(DataFeedName(feed));
    }
    if (completed.name == "--bit") {
        for (const char letter : kSegmentLetters)
            completed.words.push_back(std::string(1, letter) + "=");
        // Joined words end in "=", so the scripts add no blank after them and the user can type
        // the value straight on.
        completed.joined = true;
    }
    return completed;
}

void Walk(const CLI::App& app, const std::string& path, std::vector<CompletedCommand>& commands) {
    CompletedCommand command{path, {}, {}, false};
    for (const CLI::Option* option : app.get_options()) {
        // A positional named INPUT marks the command as taking file arguments.
        if (option->nonpositional() && !option->get_lnames().empty())
            command.options.push_back(OptionOf(*option));
        else if (option->get_positional() && option->get_name() == "INPUT")
            command.fileArguments = true;
    }
    std::vector<const CLI::App*> subcommands = app.get_subcommands({});
    for (const CLI::App* subcommand : subcommands)
        command.subcommands.emplace_back(subcommand->get_name(),
                                         FirstClause(subcommand->get_description()));
    // The parent is pushed before its children, so the list is in preorder and the top level, with
    // path "", comes first.
    commands.push_back(std::move(command));
    for (const CLI::App* subcommand : subcommands)
        Walk(*subcommand,
             path.empty() ? subcommand->get_name() : path + " " + subcommand->get_name(), commands);
}

// A word for a POSIX shell, in single quotes.
[[nodiscard]] std::string Quoted(const std::string& word) {
    // A quote closes the quoting, is escaped, and reopens it, so it's becomes 'it'\''s'.
    std::string quoted = "'";
    for (const char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A word for fish, in single quotes, where a backslash escapes a quote or a backslash.
[[nodiscard]] std::string FishQuoted(const std::string& word) {
    // it's becomes 'it\'s', and a backslash becomes two.
    std::string quoted = "'";
    for (const char c : word) {
        if (c == '\'' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

// "path|word" patterns of a case statement, joined by " | ", each quoted.
template <typename Select>
[[nodiscard]] std::string Patterns(const std::vector<CompletedCommand>& commands, Select select,
                                   const std::string& separator,
                                   std::string (*quote)(const std::string&)) {
    std::string patterns;
    for (const CompletedCommand& command : commands) {
        // Each pattern joins a command path and a word, for example "crc|find".
        for (const std::string& word : select(command))
            patterns += (patterns.empty() ? "" : separator) + quote(command.path + "|" + word);
    }
    return patterns;
}

[[nodiscard]] std::vector<std::string> SubcommandNames(const CompletedCommand& command) {
    std::vector<std::string> names;
    for (const auto& [name, description] : command.subcommands)
        names.push_back(name);
    return names;
}

template <typename Keep>
[[nodiscard]] std::vector<std::string> OptionNames(const CompletedCommand& command, Keep keep) {
    std::vector<std::string> names;
    for (const CompletedOption& option : command.options) {
        if (keep(option)) {
            names.push_back(option.name);
            if (!option.shortName.empty())
                names.push_back("-" + option.shortName);
        }
    }
    return names;
}

[[nodiscard]] bool TakesValue(const CompletedOption& option) {
    return option.takesValue;
}

// zsh writes a case statement's patterns in parentheses.
enum class Shell { Bash, Zsh };

// The shell code that finds the command path of the words before the one completed: a word
// that names a subcommand of the path so far descends, an option that takes a value skips the
// word after it. It reads the shell's `word` and sets `command_path` and `skip`.
[[nodiscard]] std::string PathFinder(const std::vector<CompletedCommand>& commands, Shell shell) {
    // The same patterns serve bash and zsh, but zsh gets an opening parenthesis before each arm.
    const std::string open = shell == Shell::Zsh ? "(" : "";
    std::string code;
    code += "        case \"$command_path|$word\" in\n";
    // The subcommand arm appends the word, with a blank only when the path is not empty: ""
    // becomes "crc", then "crc find".
    code += "            " + open + Patterns(commands, SubcommandNames, " | ", Quoted) +
            ") command_path=${command_path:+$command_path }$word ;;\n";
    // The option arm sets skip, so the loop's next pass ignores that option's value.
    code += "            " + open +
            Patterns(
                commands, [](const CompletedCommand& c) { return OptionNames(c, TakesValue); },
                " | ", Quoted) +
            ") skip=1 ;;\n";
    code += "        esac\n";
    return code;
}

// The words with a blank between them.
[[nodiscard]] std::string Joined(const std::vector<std::string>& words) {
    std::string joined;
    for (const std::string& word : words)
        joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

// The arms "PATH|OPTION)" of a case statement for every option that takes a value, each with
// the code that offers its values.
[[nodiscard]] std::string
ValueArms(const std::vector<CompletedCommand>& commands, Shell shell,
          const std::function<std::string(const CompletedOption&)>& offerValues) {
    std::string arms;
    for (const CompletedCommand& command : commands) {
        for (const CompletedOption& option : command.options) {
            if (!option.takesValue)
                continue;
            // The arm matches both the long name and the short name after the command path.
            std::string names = Quoted(command.path + "|" + option.name);
            if (!option.shortName.empty())
                names += " | " + Quoted(command.path + "|-" + option.shortName);
            arms += std::string("        ") + (shell == Shell::Zsh ? "(" : "") + names + ")\n" +
                    offerValues(option);
        }
    }
    return arms;
}

} // namespace

std::vector<CompletedCommand> CompletionTree(const CLI::App& kelvo) {
    std::vector<CompletedCommand> commands;
    Walk(kelvo, "", commands);
    return commands;
}

std::string BashCompletion(const std::vector<CompletedCommand>& commands) {
    // The bash loop starts at 1 to pass over the program name and stops before COMP_CWORD, the
    // word being completed.
    std::string script =
        "# bash completion for kelvo, written by `kelvo --completion bash`.\n"
        "_kelvo() {\n"
        "    local current=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD - 1]}\n"
        "    local command_path=\"\" word skip=0 i\n"
        "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
        "        word=${COMP_WORDS[i]}\n"
        "        if ((skip)); then\n"
        "            skip=0\n"
        "            continue\n"
        "        fi\n" +
        PathFinder(commands, Shell::Bash) + "    done\n";
    // The value of the option before the word completed.
    script += "    case \"$command_path|$previous\" in\n" +
              ValueArms(commands, Shell::Bash, [](const CompletedOption& option) {
                  std::string value;
                  // File options complete file names, and --model takes the first field of each
                  // line from `kelvo crc --list`. Listed values come from the option's words, and
                  // any other option offers nothing. Each arm returns, so the general completion
                  // below does not run.
                  if (option.files) {
                      value = "            COMPREPLY=($(compgen -f -- \"$current\"))\n";
                  } else if (option.models) {
                      value = "            local IFS=$'\\n'\n"
                              "            COMPREPLY=($(compgen -W \"$(\"${COMP_WORDS[0]}\" crc "
                              "--list 2>/dev/null | cut -d' ' -f1)\" -- \"$current\"))\n";
                  } else if (!option.words.empty()) {
                      value = "            COMPREPLY=($(compgen -W " +
                              Quoted(Joined(option.words)) + " -- \"$current\"))\n";
                      // compopt's error output is discarded.
                      if (option.joined)
                          value += "            compopt -o nospace 2>/dev/null\n";
                  } else {
                      value = "            COMPREPLY=()\n";
                  }
                  return value + "            return ;;\n";
              });
    script += "    esac\n"
              "    local words=\"\" files=0\n"
              "    case $command_path in\n";
    // One arm per command path offers its subcommand names and all its option names, long and
    // short.
    for (const CompletedCommand& command : commands) {
        std::vector<std::string> words = SubcommandNames(command);
        for (std::string& name : OptionNames(command, [](const CompletedOption&) { return true; }))
            words.push_back(std::move(name));
        script += "        " + Quoted(command.path) + ") words=" + Quoted(Joined(words)) +
                  (command.fileArguments ? "; files=1" : "") + " ;;\n";
    }
    script += "    esac\n"
              "    COMPREPLY=($(compgen -W \"$words\" -- \"$current\"))\n"
              "    if ((files)) && [[ $current != -* ]]; then\n"
              "        COMPREPLY+=($(compgen -f -- \"$current\"))\n"
              "    fi\n"
              "}\n"
              "complete -F _kelvo kelvo\n";
    return script;
}

std::string ZshCompletion(const std::vector<CompletedCommand>& commands) {
    std::string script = "#compdef kelvo\n"
                         "# zsh completion for kelvo, written by `kelvo --completion zsh`.\n"
                         "_kelvo() {\n"
                         "    local command_path=\"\" word skip=0 i\n"
                         "    for ((i = 2; i < CURRENT; i++)); do\n"
                         "        word=${words[i]}\n"
                         "        if ((skip)); then\n"
                         "            skip=0\n"
                         "            continue\n"
                         "        fi\n" +
                         PathFinder(commands, Shell::Zsh) + "    done\n";
    script += "    case \"$command_path|${words[CURRENT - 1]}\" in\n" +
              ValueArms(commands, Shell::Zsh, [](const CompletedOption& option) {
                  if (option.files)
                      return std::string("            _files ;;\n");
                  if (option.models)
                      return std::string("            local -a models\n"
                                         "            models=(${(f)\"$(${words[1]} crc --list "
                                         "2>/dev/null | cut -d' ' -f1)\"})\n"
                                         "            compadd -a models ;;\n");
                  // With no values to offer, zsh shows the option's description as a message.
                  if (option.words.empty())
                      return "            _message " + Quoted(option.description) + " ;;\n";
                  std::string words;
                  for (const std::string& value : option.words)
                      words += " " + Quoted(value);
                  // -S '' gives joined words an empty suffix, so no blank follows them.
                  return std::string("            compadd ") + (option.joined ? "-S '' " : "") +
                         "--" + words + " ;;\n";
              });
    // The (*) arm belongs to the same case statement and runs when the previous word is not an
    // option that takes a value.
    script += "        (*)\n"
              "            local -a entries\n"
              "            local files=0\n"
              "            case $command_path in\n";
    for (const CompletedCommand& command : commands) {
        std::string entries;
        for (const auto& [name, description] : command.subcommands)
            entries += " " + Quoted(name + ":" + description);
        for (const CompletedOption& option : command.options) {
            entries += " " + Quoted(option.name + ":" + option.description);
            if (!option.shortName.empty())
                entries += " " + Quoted("-" + option.shortName + ":" + option.description);
        }
        // substr(1) drops the blank that comes before the first entry.
        script += "                (" + Quoted(command.path) + ") entries=(" + entries.substr(1) +
                  ")" + (command.fileArguments ? "; files=1" : "") + " ;;\n";
    }
    script += "            esac\n"
              "            _describe kelvo entries\n"
              "            if ((files)); then\n"
              "                _files\n"
              "            fi ;;\n"
              "    esac\n"
              "}\n"
              "_kelvo \"$@\"\n";
    return script;
}

std::string FishCompletion(const std::vector<CompletedCommand>& commands) {
    // commandline -opc gives the tokens before the cursor, and [2..-1] skips the program name.
    // string trim removes the leading blank that the top-level path "" would leave.
    std::string script =
        "# fish completion for kelvo, written by `kelvo --completion fish`.\n"
        "function __kelvo_command_path\n"
        "    set -l command_path ''\n"
        "    set -l skip 0\n"
        "    for word in (commandline -opc)[2..-1]\n"
        "        if test $skip = 1\n"
        "            set skip 0\n"
        "            continue\n"
        "        end\n"
        "        switch \"$command_path|$word\"\n"
        "            case " +
        Patterns(commands, SubcommandNames, " ", FishQuoted) +
        "\n"
        "                set command_path (string trim -- \"$command_path "
        "$word\")\n"
        "            case " +
        Patterns(
            commands, [](const CompletedCommand& c) { return OptionNames(c, TakesValue); }, " ",
            FishQuoted) +
        "\n"
        "                set skip 1\n"
        "        end\n"
        "    end\n"
        "    echo $command_path\n"
        "end\n"
        "function __kelvo_at\n"
        "    set -l command_path (__kelvo_command_path)\n"
        "    test \"$command_path\" = \"$argv[1]\"\n"
        "end\n"
        "complete -c kelvo -f\n";
    // The script's default `complete -c kelvo -f` turns off file completion. It is turned back on
    // only by -F for file options and for commands that take INPUT.
    for (const CompletedCommand& command : commands) {
        // The command path is quoted for the shell once and then again for fish, since the whole
        // condition is one fish argument.
        const std::string at =
            "complete -c kelvo -n " + FishQuoted("__kelvo_at " + Quoted(command.path));
        for (const auto& [name, description] : command.subcommands)
            script += at + " -a " + FishQuoted(name) + " -d " + FishQuoted(description) + "\n";
        for (const CompletedOption& option : command.options) {
            script += at + " -l " + option.name.substr(2);
            if (!option.shortName.empty())
                script += " -s " + option.shortName;
            if (option.files) {
                // -r means the option needs a value and -F offers files; -x means it needs a value
                // and offers no files.
                script += " -r -F";
            } else if (option.models) {
                script += " -x -a " + FishQuoted("(kelvo crc --list 2>/dev/null | string split "
                                                 "-f1 ' ')");
            } else if (option.takesValue) {
                script +=
                    " -x" + (option.words.empty() ? std::string()
                                                  : " -a " + FishQuoted(Joined(option.words)));
            }
            script += " -d " + FishQuoted(option.description) + "\n";
        }
        if (command.fileArguments)
            script += at + " -F\n";
    }
    return script;
}

void AddCompletionOption(CLI::App& kelvo, Session& session) {
    kelvo
        .add_option_function<std::string>(
            "--completion",
            [&kelvo, &session](const std::string& shell) {
                // The tree is built from `kelvo` as it stands when the option runs.
                const std::vector<CompletedCommand> commands = CompletionTree(kelvo);
                // IsMember lets only the three names through, so anything that is not bash or zsh
                // is fish.
                session.out << (shell == "bash"  ? BashCompletion(commands)
                                : shell == "zsh" ? ZshCompletion(commands)
                                                 : FishCompletion(commands));
                session.out.flush();
                // CLI::Success stops parsing and ends the run as a success once the script is
                // written.
                throw CLI::Success();
            },
            "Print the completion script of a shell, to be installed or sourced")
        ->check(CLI::IsMember({"bash", "zsh", "fish"}))
        ->type_name("SHELL");
}

} // namespace kelvo::cli
