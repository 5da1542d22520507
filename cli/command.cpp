/*
 * Holds the pieces every subcommand shares: the Results collection and its two printers, error and
 * message output, guarded computation, reading text arguments, and the CLI11 validators options
 * use. A subcommand fills a Results in the order its keys are set. Report then writes the JSON
 * object or the plain lines to standard output before any message on standard error, and sets the
 * exit status. The validators are built on Rule, which wraps a function returning a problem text,
 * empty meaning accepted, into a CLI::Validator.
 */
#include "cli/command.h"

#include <algorithm>
#include <iostream>

#include "cli/byte_input.h"
#include "cli/text_arguments.h"
#include "core/codepage.h"
#include "core/digit_filters.h"
#include "core/errors.h"
#include "core/hex_text.h"
#include "core/parse/numbers.h"

namespace kelvo::cli {

void Results::Set(const std::string& key, nlohmann::json value, Plain plain) {
    // A linear search keeps the first-set order: setting a key again changes its value but not its
    // position.
    for (Entry& entry : entries_) {
        if (entry.key == key) {
            entry.value = std::move(value);
            entry.plain = plain;
            return;
        }
    }
    entries_.push_back({key, std::move(value), plain});
}

void Results::Text(const std::string& key, std::string_view bytes, Plain plain) {
    Set(key, Utf8FromBytes(bytes), plain);
}

void Results::Lines(const std::string& key, const std::vector<std::string>& lines, Plain plain) {
    nlohmann::json list = nlohmann::json::array();
    for (const std::string& line : lines)
        list.push_back(Utf8FromBytes(line));
    Set(key, std::move(list), plain);
}

void Results::Number(const std::string& key, long long value, Plain plain) {
    Set(key, value, plain);
}

void Results::Structured(const std::string& key, nlohmann::json value) {
    Set(key, std::move(value), Plain::JsonOnly);
}

nlohmann::ordered_json Results::Json() const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const Entry& entry : entries_)
        object[entry.key] = entry.value;
    return object;
}

void Results::PrintPlain(std::ostream& out) const {
    // Strings print as they are, and other values go through dump, so the number 18 prints as 18.
    const auto text = [](const nlohmann::json& value) {
        return value.is_string() ? value.get<std::string>() : value.dump();
    };
    for (const Entry& entry : entries_) {
        if (entry.plain == Plain::JsonOnly)
            continue;
        // Named writes the key first. A string value goes on the same line, an empty one leaves
        // the key alone (Text("crc8", "") prints "crc8"), and an array's items follow on their own
        // lines.
        if (entry.plain == Plain::Named) {
            out << entry.key;
            if (!entry.value.is_array() && !text(entry.value).empty())
                out << ' ' << text(entry.value);
            out << '\n';
        }
        // Array items print one a line for both Named and Bare entries, while a scalar prints here
        // only when Bare, since Named already wrote it.
        if (entry.value.is_array()) {
            for (const nlohmann::json& item : entry.value)
                out << text(item) << '\n';
        } else if (entry.plain == Plain::Bare) {
            out << text(entry.value) << '\n';
        }
    }
}

std::string OneLine(std::string_view message) {
    std::string line;
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes 0x00 to 0x1F and 0x7F are escaped. The unsigned cast keeps bytes from 0x80 up
        // positive, so they pass unchanged.
        if (byte >= 0x20 && byte != 0x7F) {
            line += c;
            continue;
        }
        line += EscapedByte(byte);
    }
    return line;
}

void WriteError(Session& session, std::string_view message) {
    // Flushing output first keeps the error after what was already printed when both streams reach
    // the same terminal.
    session.out.flush();
    session.err << "kelvo: " << OneLine(message) << '\n';
}

std::optional<std::string> RunGuarded(const std::function<void()>& compute) {
    // Only these two error types are caught; any other exception passes on to the caller.
    try {
        compute();
    } catch (const ConversionError& error) {
        return ErrorBoxText(error.what());
    } catch (const FloatError& error) {
        return ErrorBoxText(error.what());
    }
    return std::nullopt;
}

void Report(Session& session, bool json, const Results& results,
            const std::optional<std::string>& message) {
    if (json)
        session.out << results.Json().dump() << '\n';
    else
        results.PrintPlain(session.out);
    // Output is flushed before the message so the message comes after the results.
    session.out.flush();
    if (message)
        session.err << Utf8FromBytes(*message) << '\n';
    session.status = message ? 1 : 0;
}

Command AddCommand(CLI::App& kelvo, const std::string& name, const std::string& description,
                   const std::string& example) {
    CLI::App* app = kelvo.add_subcommand(name, description);
    app->footer("Example:\n" + example);
    // Held in a shared_ptr so the flag's storage outlives this function and the subcommand's
    // callback can read it.
    auto json = std::make_shared<bool>(false);
    app->add_flag("--json", *json, "Print the results as one JSON object");
    return {app, json};
}

std::string ReadText(Session& session, const std::string& argument) {
    if (argument != "-")
        return BytesFromUtf8(argument);
    std::string input = ReadWholeFile(session, "-");
    // A box cannot hold the character of code 0: its text ends before it.
    input.resize(std::min(input.size(), input.find('\0')));
    return BytesFromUtf8(WithoutFinalLineBreak(input));
}

CLI::Validator Rule(std::function<std::string(const std::string&)> problem,
                    const std::string& name) {
    return CLI::Validator(
        [problem = std::move(problem)](std::string& text) { return problem(text); }, "", name);
}

CLI::Validator NumberRule() {
    return CLI::Validator(
        [](std::string& text) {
            const Parsed<std::uint64_t> number = ReadNumber(text);
            // CLI11 treats a non-empty returned string as a refusal, and an empty one lets the
            // rewritten decimal text through.
            if (number.value)
                text = std::to_string(*number.value);
            return number.problem;
        },
        "", "");
}

CLI::Validator OffsetRule() {
    return CLI::Validator(
        [](std::string& text) {
            const Parsed<std::int64_t> offset = ReadOffset(text);
            if (offset.value)
                text = std::to_string(*offset.value);
            return offset.problem;
        },
        "", "");
}

void RefuseEmptyValues(CLI::App& app) {
    const CLI::Validator notEmpty = Rule(
        [](const std::string& text) {
            return text.empty() ? std::string("the value is empty") : std::string();
        },
        "");
    for (CLI::Option* option : app.get_options()) {
        // Only named options that take a value get the check; flags, whose type size is 0, are
        // skipped. The recursion covers nested subcommands such as crc find.
        if (option->nonpositional() && option->get_type_size_max() > 0)
            option->check(notEmpty);
    }
    for (CLI::App* command : app.get_subcommands({}))
        RefuseEmptyValues(*command);
}

CLI::Validator BoxRule(BoxDigits digits, std::size_t longest) {
    return Rule(
        [digits, longest](const std::string& text) {
            // A limit of 0 means no length check. A length problem is reported before any
            // dropped-character problem.
            const std::string tooLong = longest != 0 ? LengthProblem(text, longest) : "";
            return !tooLong.empty() ? tooLong : DroppedCharacterProblem(text, digits);
        },
        "");
}

CLI::Option* AddBoxOption(CLI::App& command, const std::string& name, std::string& text,
                          const std::string& description, BoxDigits digits) {
    return command.add_option(name, text, description)->type_name("T")->check(BoxRule(digits));
}

CLI::Validator PixelRowRule(std::size_t longest, bool exactLength) {
    return Rule(
        [longest, exactLength](const std::string& row) {
            // A lone "-" is accepted so that the callback can read the rows from standard input.
            return row == "-" ? std::string() : PixelRowProblem(row, longest, exactLength);
        },
        "ROW");
}

std::function<char()> AddSeparatorOption(CLI::App& command, const Session& session) {
    auto separator = std::make_shared<std::string>();
    command
        .add_option("--separator", *separator,
                    "Decimal separator of the numbers read and written (default: the locale's, "
                    "from LC_ALL or LC_NUMERIC)")
        ->type_name("C")
        ->check(Rule(SeparatorProblem, "SEPARATOR"));
    return [separator, &session] {
        // An empty text means the option was not given. Otherwise SeparatorProblem has already
        // checked the text, and the first byte of its converted form is used.
        return separator->empty() ? session.localeSeparator : BytesFromUtf8(*separator).front();
    };
}

char RunSeparator(bool json, const std::function<char()>& separator) {
    return json ? '.' : separator();
}

} // namespace kelvo::cli
