#include "cli/program.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "cli/byte_input.h"
#include "cli/commands.h"
#include "cli/completion.h"
#include "cli/help_format.h"

namespace kelvo::cli {
namespace {

// The subcommands in the order --help lists them. A new one is a source of its own with an
// Add...Command function declared in cli/commands.h, added here.
constexpr void (*kCommands[])(CLI::App&, Session&) = {
    AddChecksumCommand, AddFindCommand,     AddCrcCommand,        AddConvertCommand,
    AddHex2TextCommand, AddText2HexCommand, AddCellCommand,       AddSegmentsCommand,
    AddColumnsCommand,  AddDividerCommand,  AddRegressionCommand, AddImageCommand,
};

// How many single-character edits turn one word into the other.
[[nodiscard]] std::size_t EditDistance(std::string_view from, std::string_view to) {
    std::vector<std::size_t> row(to.size() + 1);
    for (std::size_t j = 0; j <= to.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= from.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= to.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min(
                {row[j] + 1, row[j - 1] + 1, diagonal + (from[i - 1] == to[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[to.size()];
}

// The candidate a mistyped word is nearest to, within two edits; empty when none is that near.
[[nodiscard]] std::string Nearest(std::string_view word,
                                  const std::vector<std::string>& candidates) {
    std::string nearest;
    std::size_t best = 3;
    for (const std::string& candidate : candidates) {
        const std::size_t distance = EditDistance(word, candidate);
        if (distance < best) {
            best = distance;
            nearest = candidate;
        }
    }
    return nearest;
}

// "'crcx' is not a kelvo command; did you mean 'crc'? (kelvo --help lists them)", as git
// answers a mistyped verb.
[[nodiscard]] std::string UnknownMessage(const std::string& word, const std::string& what,
                                         const std::vector<std::string>& known,
                                         const std::string& lister) {
    std::string message = "'" + word + "' is not " + what;
    if (const std::string nearest = Nearest(word, known); !nearest.empty())
        message += "; did you mean '" + nearest + "'?";
    return message + " (" + lister + " --help lists them)";
}

[[nodiscard]] std::string UnknownCommandMessage(const CLI::App& kelvo, const std::string& word) {
    std::vector<std::string> names;
    for (const CLI::App* command : kelvo.get_subcommands({}))
        names.push_back(command->get_name());
    return UnknownMessage(word, "a kelvo command", names, "kelvo");
}

// The words that name a command: "kelvo crc find".
[[nodiscard]] std::string CommandPath(const CLI::App& command) {
    const CLI::App* parent = command.get_parent();
    return parent ? CommandPath(*parent) + " " + command.get_name() : command.get_name();
}

// A word the parser left over that has the form of an option ("--nmae", "--nmae=x", "-x"), not
// of a value: "-" is standard input, "-5" and "-.5" are numbers, and every word after "--" is a
// value. `options` are the words of the command line before "--".
[[nodiscard]] bool IsOptionWord(std::string_view word, const std::vector<std::string>& options) {
    return word.size() > 1 && word.front() == '-' &&
           std::isdigit(static_cast<unsigned char>(word[1])) == 0 && word[1] != '.' &&
           std::ranges::find(options, word) != options.end();
}

// The first option the command line gives a command, or one of the subcommands it ran, that the
// command does not have, with the nearest of its options: nothing when every option is known.
[[nodiscard]] std::optional<std::string>
UnknownOptionMessage(const CLI::App& command, const std::vector<std::string>& options) {
    for (const std::string& word : command.remaining()) {
        if (!IsOptionWord(word, options))
            continue;
        std::vector<std::string> names;
        for (const CLI::Option* option : command.get_options()) {
            for (const std::string& name : option->get_lnames())
                names.push_back("--" + name);
        }
        const std::string path = CommandPath(command);
        return UnknownMessage(word.substr(0, word.find('=')), "an option of " + path, names, path);
    }
    for (const CLI::App* subcommand : command.get_subcommands()) {
        if (std::optional<std::string> message = UnknownOptionMessage(*subcommand, options))
            return message;
    }
    return std::nullopt;
}

// The command the words run: the last of the chain of subcommands they name.
[[nodiscard]] const CLI::App* CommandRun(const CLI::App& kelvo,
                                         const std::vector<std::string>& words) {
    const CLI::App* command = &kelvo;
    for (const std::string& word : words) {
        const auto named =
            command->get_subcommands([&](const CLI::App* sub) { return sub->get_name() == word; });
        if (!named.empty())
            command = named.front();
    }
    return command;
}

// Whether CLI11 lets an occurrence of the option take words after a value written with '=': an
// option of a varying number of values, save a list given one value at a time.
[[nodiscard]] bool TakesFurtherWords(const CLI::Option& option) {
    const int most = option.get_items_expected_max();
    const bool oneAtATime =
        most >= CLI::detail::expected_max_vector_size / 16 && !option.get_allow_extra_args();
    return most > option.get_items_expected_min() && !oneAtATime;
}

// The words as CLI11 is to read them, or a usage problem. A value written with '=' is the whole
// value, where CLI11 reads "--name=" as "--name" alone, which takes the next word, and lets
// "--name=value" of an option with optional further values take the next words too: "--name="
// is refused as empty, and "--name=value" of such an option is moved behind the other options,
// where no word follows it.
struct Words {
    std::vector<std::string> words;
    std::string problem;
};
[[nodiscard]] Words Prepared(const CLI::App& kelvo, const std::vector<std::string>& arguments) {
    const auto end = std::ranges::find(arguments, "--");
    const CLI::App* last = CommandRun(kelvo, {arguments.begin(), end});
    Words prepared;
    std::vector<std::string> moved;
    const CLI::App* command = &kelvo;
    for (auto word = arguments.begin(); word != end; ++word) {
        command = CommandRun(*command, {*word});
        const std::size_t equals = word->find('=');
        const CLI::Option* option = word->starts_with("--") && equals != std::string::npos
                                        ? command->get_option_no_throw(word->substr(0, equals))
                                        : nullptr;
        if (option != nullptr && equals + 1 == word->size())
            return {{}, word->substr(0, equals) + ": the value is empty"};
        // One value after '=' of an option that takes several would take the next words.
        if (option != nullptr && option->get_items_expected_min() > 1)
            return {{},
                    word->substr(0, equals) + ": takes " +
                        std::to_string(option->get_items_expected_min()) +
                        " values; write them after a blank, not after '='"};
        // "-o=x" is the value "=x" to CLI11: a file name nobody means.
        if (word->size() > 2 && !word->starts_with("--") && word->front() == '-' &&
            (*word)[2] == '=' && command->get_option_no_throw(word->substr(0, 2)) != nullptr)
            return {{},
                    word->substr(0, 2) + ": write its value after a blank (" + word->substr(0, 2) +
                        " " + word->substr(3) + "), not after '='"};
        if (option != nullptr && command == last && TakesFurtherWords(*option))
            moved.push_back(*word);
        else
            prepared.words.push_back(*word);
    }
    prepared.words.insert(prepared.words.end(), moved.begin(), moved.end());
    prepared.words.insert(prepared.words.end(), end, arguments.end());
    return prepared;
}

} // namespace

int RunKelvo(const std::vector<std::string>& arguments, Session& session) {
    CLI::App kelvo("The tools of Kelvo Calculator from the command line: checksums, converters, "
                   "pixel editors and analog calculators, with the window's rules, texts and "
                   "error messages.",
                   "kelvo");
    // Set before the subcommands are added: each takes its parent's formatter.
    kelvo.formatter(std::make_shared<HelpFormatter>());
    kelvo.set_version_flag("--version", "kelvo " KELVO_VERSION);
    kelvo.require_subcommand(1);
    for (auto add : kCommands)
        add(kelvo, session);
    AddCompletionOption(kelvo, session);
    kelvo.footer(
        "Run 'kelvo SUBCOMMAND --help' for a subcommand's options and an example. Every "
        "subcommand prints one result a line, or one JSON object with --json; DATA arguments "
        "may be \"-\" for standard input.\n"
        "Exit status: 0 on success, 1 when the computation ends with one of the program's "
        "errors (its message on standard error, after the results computed before it), a "
        "file cannot be read or written or a search (find, crc find) finds nothing, 2 for a "
        "usage error; every error is one line on standard error.\n"
        "Numbers and addresses are decimal, or hex after 0x; a decimal with a leading zero "
        "(012) is refused, as is an empty value. Hex bytes (DATA of crc, frames of crc find) are "
        "two hex digits a byte, or 0x with one or two; blanks go between bytes, and one ',', "
        "':' or '-' between two bytes. Hex parameters (--poly, --init, --xorout, --init8, "
        "--init16) need no 0x; "
        "DATA of checksum keeps the data box's rule.");
    if (!arguments.empty() && !arguments.front().starts_with("-") &&
        kelvo
            .get_subcommands(
                [&](CLI::App* command) { return command->get_name() == arguments.front(); })
            .empty()) {
        WriteError(session, UnknownCommandMessage(kelvo, arguments.front()));
        return 2;
    }
    RefuseEmptyValues(kelvo);
    const Words words = Prepared(kelvo, arguments);
    if (!words.problem.empty()) {
        WriteError(session, words.problem);
        return 2;
    }
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(words.words.rbegin(), words.words.rend());
    try {
        kelvo.parse(reversed);
    } catch (const CLI::CallForHelp& help) {
        return kelvo.exit(help, session.out, session.err);
    } catch (const CLI::CallForAllHelp& help) {
        return kelvo.exit(help, session.out, session.err);
    } catch (const CLI::CallForVersion& version) {
        return kelvo.exit(version, session.out, session.err);
    } catch (const CLI::Success&) {
        return 0;
    } catch (const CLI::ParseError& error) {
        // An unknown option is named, whatever it left the parser missing.
        const std::vector<std::string> options(arguments.begin(),
                                               std::ranges::find(arguments, "--"));
        WriteError(session, UnknownOptionMessage(kelvo, options).value_or(error.what()));
        return 2;
    } catch (const InputError& error) {
        WriteError(session, error.what());
        return 1;
    }
    return session.status;
}

} // namespace kelvo::cli
