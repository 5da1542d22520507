/*
 * Writes the CRC NAME lines of a sums file and reads them back to check each listed file. SumsLine
 * writes a line and escapes the name through Escaped. CheckSums splits the sums file into lines,
 * and ParseSumsLine turns each one into an upper-case CRC and a name, undoing any escape with
 * Unescaped. The caller's CrcOfFile then recomputes the file's CRC for comparison. Counters kept
 * across the loop decide the closing warnings, the JSON summary and session.status, and standard
 * input is consumed at most once, whether it holds the sums or is a listed name.
 */
#include "cli/crc_check.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "cli/byte_input.h"
#include "cli/json_names.h"
#include "cli/text_arguments.h"

namespace kelvo::cli {
namespace {

// The characters a line cannot hold as they are.
[[nodiscard]] bool HasLineBreak(std::string_view name) {
    return name.find_first_of("\n\r") != std::string_view::npos;
}

// The backslash is doubled so that Unescaped can tell a real backslash followed by n from an
// escaped line feed: a name of a, line feed, b becomes the four characters a, backslash, n, b.
[[nodiscard]] std::string Escaped(std::string_view name) {
    std::string escaped;
    for (const char c : name) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else
            escaped += c;
    }
    return escaped;
}

// The name an escaped line spells; nothing for an escape other than \\, \n and \r.
[[nodiscard]] std::optional<std::string> Unescaped(std::string_view text) {
    std::string name;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            name += text[i];
            continue;
        }
        // A lone backslash at the end has nothing to escape, so the whole line is refused.
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\':
            name += '\\';
            break;
        case 'n':
            name += '\n';
            break;
        case 'r':
            name += '\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return name;
}

struct SumsEntry {
    std::string crc; // upper case
    std::string name;
};

// "CRC NAME" with a CRC of the model's digit count, or "\CRC NAME" with an escaped name.
[[nodiscard]] std::optional<SumsEntry> ParseSumsLine(std::string_view line, std::size_t digits) {
    const bool escaped = line.starts_with('\\');
    if (escaped)
        line.remove_prefix(1);
    const std::size_t space = line.find(' ');
    // The CRC must fill exactly `digits` characters before the first space, and a name must follow
    // it: with digits 8, "1234ABCD x" parses, while "1234ABC x" and "1234ABCD " do not.
    if (space == std::string_view::npos || space != digits || space + 1 == line.size())
        return std::nullopt;
    SumsEntry entry;
    for (const char c : line.substr(0, space)) {
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0)
            return std::nullopt;
        // The CRC is upper-cased so that it compares equal to the upper-case hex that CrcOfFile
        // returns.
        entry.crc += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const std::string_view name = line.substr(space + 1);
    if (!escaped) {
        entry.name = name;
        return entry;
    }
    const std::optional<std::string> unescaped = Unescaped(name);
    if (!unescaped)
        return std::nullopt;
    entry.name = *unescaped;
    return entry;
}

// A name as an OK or FAILED line shows it: escaped, after a backslash, where it would break the
// line, as sha256sum -c shows it.
[[nodiscard]] std::string ShownName(const std::string& name) {
    // Unlike SumsLine, a backslash alone does not cause escaping here, so only names that would
    // split the output line are changed.
    return HasLineBreak(name) ? "\\" + Escaped(name) : name;
}

[[nodiscard]] bool IsMissing(const std::string& path) {
    // Standard input always counts as present, so --ignore-missing never skips "-".
    if (path == "-")
        return false;
    std::error_code error;
    const std::filesystem::file_status found = std::filesystem::status(path, error);
    // Both the status and the error code must say "not found". Any other failure leaves the file
    // to be checked, and it is then reported as unreadable.
    return found.type() == std::filesystem::file_type::not_found &&
           error == std::errc::no_such_file_or_directory;
}

// "1 line is", "2 lines are".
[[nodiscard]] std::string Count(int count, const std::string& one, const std::string& many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

std::string SumsLine(std::string_view crc, std::string_view name) {
    // A name holding a backslash is escaped as well: the name a\b gives the line \CRC a\\b, while
    // a name with no backslash, line feed or carriage return is written as it is.
    const bool escape = HasLineBreak(name) || name.find('\\') != std::string_view::npos;
    return (escape ? "\\" : "") + std::string(crc) + " " +
           (escape ? Escaped(name) : std::string(name));
}

void CheckSums(Session& session, const std::string& sums, const CheckOptions& options,
               const CrcOfFile& crcOf) {
    const std::vector<std::string> lines = LinesOf(ReadWholeFile(session, sums));
    const auto warn = [&session](const std::string& text) { WriteError(session, text); };
    // Result lines are dropped both for --json and for --status, while warnings depend on --status
    // alone.
    const bool printLines = !options.json && !options.status;
    // Standard input is read once, and not at all when it held the lines.
    bool standardInputRead = sums == "-";
    int improper = 0;
    int formatted = 0;
    int checked = 0;
    int unreadable = 0;
    int failed = 0;
    std::vector<NamedItem> files;
    // Line numbers count from 1, and skipped blank lines still count, so each warning names the
    // line where it stands in the file.
    for (std::size_t number = 1; number <= lines.size(); ++number) {
        const std::string& line = lines[number - 1];
        if (line.empty())
            continue;
        const std::optional<SumsEntry> entry = ParseSumsLine(line, options.digits);
        if (!entry) {
            ++improper;
            if (!options.status)
                warn(ShownName(sums) + ":" + std::to_string(number) +
                     ": not a line of a CRC, a blank and a file name");
            continue;
        }
        ++formatted;
        // A missing file under --ignore-missing is neither checked nor counted, but it still
        // appears in the JSON list as "missing".
        if (options.ignoreMissing && IsMissing(entry->name)) {
            files.push_back({entry->name, {{"status", "missing"}}});
            continue;
        }
        ++checked;
        try {
            // A second "-", or a "-" after the sums themselves came from standard input, throws
            // InputError and so takes the unreadable branch below.
            if (entry->name == "-") {
                if (standardInputRead)
                    throw InputError("standard input: already read; it is read once");
                standardInputRead = true;
            }
            const bool same = crcOf(entry->name) == entry->crc;
            if (!same)
                ++failed;
            if (printLines && !(same && options.quiet))
                session.out << ShownName(entry->name) << (same ? ": OK" : ": FAILED") << '\n';
            files.push_back({entry->name, {{"status", same ? "OK" : "FAILED"}}});
        } catch (const InputError& error) {
            ++unreadable;
            if (printLines)
                session.out << ShownName(entry->name) << ": FAILED open or read\n";
            // As sha256sum, also with --status: the reason a file could not be read, on one
            // line however the name breaks it.
            std::string reason = error.what();
            // The error text is rewritten only when it begins with the raw name, which is then
            // replaced by ShownName's one-line form.
            if (reason.starts_with(entry->name))
                reason.replace(0, entry->name.size(), ShownName(entry->name));
            warn(reason);
            files.push_back({entry->name, {{"status", "unreadable"}}});
        }
    }
    if (options.json) {
        nlohmann::ordered_json object = options.model;
        object["improperly_formatted"] = improper;
        object["unreadable"] = unreadable;
        object["failed"] = failed;
        session.out << DumpWithNamedItems(object, "files", files) << '\n';
    }
    // The status is set before the checks below, which can only raise it to 1.
    session.status = failed > 0 || unreadable > 0 || (options.strict && improper > 0) ? 1 : 0;
    // With no formatted line, the summary warnings are skipped and this warning is given even
    // under --status.
    if (formatted == 0) {
        warn(ShownName(sums) + ": no properly formatted CRC lines found");
        session.status = 1;
        return;
    }
    if (!options.status) {
        if (improper > 0)
            warn("WARNING: " + Count(improper, "line is", "lines are") + " improperly formatted");
        if (unreadable > 0)
            warn("WARNING: " + Count(unreadable, "listed file", "listed files") +
                 " could not be read");
        if (failed > 0)
            warn("WARNING: " + Count(failed, "computed checksum", "computed checksums") +
                 " did NOT match");
    }
    // checked counts every entry not skipped as missing, so this applies only when every formatted
    // line named a missing file.
    if (options.ignoreMissing && checked == 0) {
        if (!options.status)
            warn(ShownName(sums) + ": no file was verified");
        session.status = 1;
    }
}

} // namespace kelvo::cli
