/*
 * Registers the find subcommand, which takes two sample frames with their checksums and sweeps CRC
 * init values and polynomials for formulas that give both checksums. The four positionals and the
 * two init options fill a shared FormulaFinderBoxes. The callback works on a copy: it reads each
 * box through ReadText, validates the copy, runs RunFormulaSearch, and reports the printout lines
 * plus a JSON list of matches. An empty match list sets exit status 1.
 */
#include <algorithm>
#include <memory>
#include <tuple>

#include "cli/commands.h"
#include "cli/panel_crc_boxes.h"
#include "cli/text_arguments.h"
#include "core/codepage.h"
#include "core/digit_filters.h"
#include "core/errors.h"
#include "core/formula_finder/printout.h"

namespace kelvo::cli {
namespace {

// The window searches whatever its boxes hold and answers a malformed one with "Finish!" alone;
// a script is told which argument is wrong before any search.
void ValidateFormulaSearch(const FormulaFinderBoxes& search) {
    // Holds for the empty string too, which is why the samples test emptiness separately; an empty
    // checksum is caught by its length test instead.
    const auto isHex = [](const std::string& text) {
        return std::all_of(text.begin(), text.end(), [](char c) { return HexDigitValue(c) >= 0; });
    };
    for (const auto& [name, sample] :
         {std::pair{"SAMPLE1", &search.sample1}, std::pair{"SAMPLE2", &search.sample2}}) {
        // A sample must be a whole number of bytes: "0102" passes, "012" fails on its odd length,
        // and "" fails on emptiness.
        if (sample->empty() || sample->size() % 2 != 0 || !isHex(*sample))
            throw CLI::ValidationError(name,
                                       "'" + *sample + "' is not hex bytes, two hex digits each");
    }
    for (const auto& [name, checksum] :
         {std::pair{"CHECKSUM1", &search.checksum1}, std::pair{"CHECKSUM2", &search.checksum2}}) {
        // Two digits select the CRC-8 sweeps and four the CRC-16 one, so any other length fails,
        // even when every character is hex.
        if ((checksum->size() != 2 && checksum->size() != 4) || !isHex(*checksum))
            throw CLI::ValidationError(name, "'" + *checksum +
                                                 "' is not a checksum of two or four hex digits");
    }
    // Both checksums must select the same sweep; "78" with "00D8" would mix widths.
    if (search.checksum1.size() != search.checksum2.size())
        throw CLI::ValidationError("CHECKSUM2", "the checksums differ in length");
    // The init boxes as `kelvo checksum` takes them, here also when read from standard input:
    // a value beyond the box would sweep nothing.
    for (const auto& [name, init, length] :
         {std::tuple{"--init8", &search.init8, kCrc8BoxLength},
          std::tuple{"--init16", &search.init16, kCrc16BoxLength}}) {
        // LengthProblem takes the init text as UTF-8 and returns an empty string when the text
        // fits the box length.
        if (const std::string problem = LengthProblem(Utf8FromBytes(*init), length);
            !problem.empty())
            throw CLI::ValidationError(name, problem);
    }
}

// Names a sweep for the JSON "kind" field; the final return is reached only by a value outside the
// three listed enumerators.
[[nodiscard]] const char* KindOf(FormulaSweep sweep) {
    switch (sweep) {
    case FormulaSweep::Crc8:
        return "crc8";
    case FormulaSweep::RotatedCrc8:
        return "crc8_rotated";
    case FormulaSweep::Crc16:
        return "crc16";
    }
    return "";
}

// Each match becomes an object of kind, init and poly, in the order the search returned them. No
// matches give an empty array rather than null.
[[nodiscard]] nlohmann::json MatchesJson(const std::vector<FormulaMatch>& matches) {
    nlohmann::json list = nlohmann::json::array();
    for (const FormulaMatch& match : matches)
        list.push_back({{"kind", KindOf(match.sweep)}, {"init", match.init}, {"poly", match.poly}});
    return list;
}

} // namespace

void AddFindCommand(CLI::App& kelvo, Session& session) {
    const Command command = AddCommand(
        kelvo, "find",
        "The checksum formula finder: every CRC init value and polynomial of the checksum "
        "panel that gives both checksums",
        "  $ kelvo find 0102 78 010203 D8\n"
        "  Found CRC-8:\n"
        "  Init: 00, Polynom: 18\n"
        "  Init: 00, Polynom: 19\n"
        "  Init: 11, Polynom: 74\n"
        "  Init: 11, Polynom: 75\n"
        "  Found rotated CRC-8:\n"
        "  Finish!\n"
        "Two-digit checksums sweep CRC-8 and the CRC-8 over the reversed bytes, four-digit ones "
        "CRC-16, each from the given init value to its last; the samples are read as they stand. "
        "Exit status 1 when no formula gives both checksums.");
    auto search = std::make_shared<FormulaFinderBoxes>();
    CLI::App& app = *command.app;
    // Member pointers let one loop register the four positionals in command-line order: SAMPLE1,
    // CHECKSUM1, SAMPLE2, CHECKSUM2.
    const std::pair<const char*, std::string FormulaFinderBoxes::*> boxes[] = {
        {"SAMPLE1", &FormulaFinderBoxes::sample1},
        {"CHECKSUM1", &FormulaFinderBoxes::checksum1},
        {"SAMPLE2", &FormulaFinderBoxes::sample2},
        {"CHECKSUM2", &FormulaFinderBoxes::checksum2},
    };
    for (const auto& [name, member] : boxes) {
        // The help text is picked by the name's prefix, and the empty type name leaves no type
        // shown after each positional.
        app.add_option(name, (*search).*member,
                       std::string(name).starts_with("SAMPLE")
                           ? "A frame as hex bytes, two digits each (\"-\": standard input)"
                           : "Its checksum: two hex digits for CRC-8, four for CRC-16")
            ->required()
            ->type_name("");
    }
    AddCrcBoxOption(app, "--init8", search->init8, "Where the CRC-8 sweep starts, hex",
                    kCrc8BoxLength);
    AddCrcBoxOption(app, "--init16", search->init16, "Where the CRC-16 sweep starts, hex",
                    kCrc16BoxLength);
    app.callback([&session, search, json = command.json] {
        // The copy receives whatever ReadText returns, so the parsed values in `search` stay
        // exactly as the command line gave them.
        FormulaFinderBoxes read = *search;
        // Every box, the init options included, goes through ReadText. Validation therefore
        // follows this loop, so that it judges the text actually searched.
        for (std::string* text : {&read.sample1, &read.checksum1, &read.sample2, &read.checksum2,
                                  &read.init8, &read.init16})
            *text = ReadText(session, *text);
        ValidateFormulaSearch(read);
        const FormulaFinderResults found = RunFormulaSearch(read);
        Results results;
        results.Lines("lines", found.printout.lines, Plain::Bare);
        results.Structured("matches", MatchesJson(found.matches));
        std::optional<std::string> message;
        // A printout error becomes the reported message; the lines and matches are reported
        // alongside it.
        if (found.printout.error)
            message = ErrorBoxText(*found.printout.error);
        Report(session, *json, results, message);
        // As grep: a search that finds nothing fails.
        if (found.matches.empty())
            session.status = 1;
    });
}

} // namespace kelvo::cli
