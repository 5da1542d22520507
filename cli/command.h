#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "cli/text_arguments.h"

// What every subcommand shares: where it reads and writes, how its results are printed, and how
// the program's errors end it. A subcommand parses, calls the core and hands its results here.
namespace kelvo::cli {

// Where the subcommands read and write, and the exit status of the one that ran. Standard input
// is a descriptor, read with read(2) as files are, so that a failed read keeps its reason.
struct Session {
    int in;
    std::ostream& out;
    std::ostream& err;
    // The decimal separator of the user's locale, read at start.
    char localeSeparator = '.';
    int status = 0;
};

// How a result shows in the plain output: "key value" (the key alone for an empty value, a list
// as the key and then one item a line), the value alone (a list one item a line), or only in the
// JSON object.
enum class Plain { Named, Bare, JsonOnly };

// The results of one run, in the order they were set; setting a key again replaces its value in
// place. Texts are the program's bytes and are written out as UTF-8.
class Results {
  public:
    void Text(const std::string& key, std::string_view bytes, Plain plain = Plain::Named);
    void Lines(const std::string& key, const std::vector<std::string>& lines,
               Plain plain = Plain::Bare);
    void Number(const std::string& key, long long value, Plain plain = Plain::Named);
    // A structured value (numbers, objects), shown only in the JSON object.
    void Structured(const std::string& key, nlohmann::json value);

    [[nodiscard]] nlohmann::ordered_json Json() const;
    void PrintPlain(std::ostream& out) const;

  private:
    struct Entry {
        std::string key;
        nlohmann::json value;
        Plain plain;
    };
    void Set(const std::string& key, nlohmann::json value, Plain plain);
    std::vector<Entry> entries_;
};

// Writes "kelvo: MESSAGE" on standard error as one line, after what standard output holds.
void WriteError(Session& session, std::string_view message);
// A message as one line: a control character an argument brought in is shown as \xHH.
[[nodiscard]] std::string OneLine(std::string_view message);

// Runs one computation as the window runs a handler: a ConversionError or FloatError ends it
// where it arises, and its text as the error box shows it comes back; what the computation set
// before stays.
[[nodiscard]] std::optional<std::string> RunGuarded(const std::function<void()>& compute);

// Prints the results (one JSON object with --json) on standard output and then the message, if
// any, on standard error; records exit status 1 with a message, else 0.
void Report(Session& session, bool json, const Results& results,
            const std::optional<std::string>& message);

// A subcommand with the options all share: --json.
struct Command {
    CLI::App* app;
    std::shared_ptr<bool> json;
};
[[nodiscard]] Command AddCommand(CLI::App& kelvo, const std::string& name,
                                 const std::string& description, const std::string& example);

// A text argument as the program's bytes; "-" is the whole of standard input, up to a character
// of code 0 (which no box can hold) and without its final line break. Standard input that cannot
// be read throws InputError.
[[nodiscard]] std::string ReadText(Session& session, const std::string& argument);
// Checks that the parser runs on an option's text: a rule that answers with its problem.
[[nodiscard]] CLI::Validator Rule(std::function<std::string(const std::string&)> problem,
                                  const std::string& name);
// The command line's numbers (core/parse/numbers.h), for an option to transform: its text becomes
// the number in decimal, which CLI11 then reads as it stands, or is refused with the reason.
[[nodiscard]] CLI::Validator NumberRule();
// The same for a number with an optional '-' before it.
[[nodiscard]] CLI::Validator OffsetRule();
// Refuses an empty value of every option of `app` and its subcommands (their positional
// arguments aside), after the option's own checks.
void RefuseEmptyValues(CLI::App& app);
// The characters a number box keeps (the option's text must hold no other) and, if not 0, the
// box's length limit.
[[nodiscard]] CLI::Validator BoxRule(BoxDigits digits, std::size_t longest = 0);
// An option T holding the text of one of the window's number boxes, refused when it has
// characters the box would drop.
CLI::Option* AddBoxOption(CLI::App& command, const std::string& name, std::string& text,
                          const std::string& description, BoxDigits digits);
// A ROW of a drawing, or "-" for the rows from standard input.
[[nodiscard]] CLI::Validator PixelRowRule(std::size_t longest, bool exactLength);
// The --separator option of the subcommands that read and write fractions; the locale's
// separator unless it is given.
[[nodiscard]] std::function<char()> AddSeparatorOption(CLI::App& command, const Session& session);
// The separator a run reads and writes with: "." with --json, whose numbers never depend on the
// locale or --separator, else the option's.
[[nodiscard]] char RunSeparator(bool json, const std::function<char()>& separator);

} // namespace kelvo::cli
