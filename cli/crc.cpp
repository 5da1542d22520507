/*
 * Registers the crc command and runs it. A CRC model, taken from the catalogue or built from
 * explicit parameters, is applied to hex DATA arguments, files or standard input; the command can
 * instead list the catalogue, print C code, check a sums file or take bit strings. AddCrcCommand
 * binds every option into a shared CrcOptions and declares the options' needs and exclusions in
 * CLI11. Its callback hands the filled options to RunCrc unless the nested find command was
 * parsed. RunCrc dispatches in a fixed order (list, bits, code, check, then plain CRCs) and writes
 * text or JSON to session.out; a file that fails to read sets session.status to 1 without stopping
 * the run.
 */
#include <algorithm>
#include <memory>

#include "cli/byte_input.h"
#include "cli/commands.h"
#include "cli/crc_bits.h"
#include "cli/crc_check.h"
#include "cli/crc_output.h"
#include "cli/json_names.h"
#include "cli/text_arguments.h"
#include "core/crc/crc_code.h"
#include "core/crc/crc_engine.h"
#include "core/crc/crc_feed.h"

namespace kelvo::cli {
namespace {

// init and xorout default to "0", so a model given by parameters needs only --width and --poly;
// width 0 means --width was not given.
struct CrcOptions {
    std::string model;
    int width = 0;
    std::string poly;
    std::string init = "0";
    std::string xorout = "0";
    bool refin = false;
    bool refout = false;
    bool list = false;
    bool aliases = false;
    std::string code;
    std::string name;
    std::vector<std::string> data;
    std::vector<std::string> files;
    std::string check;
    bool quiet = false;
    bool status = false;
    bool ignoreMissing = false;
    bool strict = false;
    bool bits = false;
    std::string feed = "bytes";
};

// Any text ParseDataFeed rejects becomes a CLI11 validation error that lists the five accepted
// names.
DataFeed FeedOf(const CrcOptions& options) {
    if (const std::optional<DataFeed> feed = ParseDataFeed(options.feed))
        return *feed;
    throw CLI::ValidationError("--feed", "'" + options.feed +
                                             "' is not one of bytes, le16, be16, le32, be32");
}

// The word-fed CRC of data whose length must be a whole number of the feed's words.
std::string WholeWordsText(DataFeed feed, std::size_t size) {
    // For example, size 5 with a word size of 2 and the feed name le16 reads "5 bytes are no whole
    // number of 2-byte words (--feed le16)".
    return std::to_string(size) + " bytes are no whole number of " +
           std::to_string(DataFeedWordSize(feed)) + "-byte words (--feed " +
           std::string(DataFeedName(feed)) + ")";
}

// A name wins: the catalogue match is copied out, and an unknown name is a validation error.
// Without a name, --width and --poly are both required; 0 is the unset width, since --width's
// range starts at 1. A CrcModelError thrown while parsing or building becomes a ValidationError
// under "model".
CrcModel ModelOf(const CrcOptions& options) {
    if (!options.model.empty()) {
        if (const CrcModel* known = FindModel(options.model))
            return *known;
        throw CLI::ValidationError("--model", "unknown model '" + options.model +
                                                  "' (kelvo crc --list shows the catalogue)");
    }
    if (options.width == 0 || options.poly.empty())
        throw CLI::RequiredError("--model, or --width and --poly");
    try {
        return MakeCrcModel(options.width, ParseCrcHex(options.poly), ParseCrcHex(options.init),
                            options.refin, options.refout, ParseCrcHex(options.xorout));
    } catch (const CrcModelError& error) {
        throw CLI::ValidationError("model", error.what());
    }
}

// When --width was given, only catalogue models of that width are shown. Text mode writes one
// ModelLine per model, with a comma-separated alias list under --aliases. JSON mode collects each
// model with its aliases and prints a single {"models": [...]} object after the loop.
void ListModels(Session& session, const CrcOptions& options, bool json) {
    nlohmann::ordered_json models = nlohmann::ordered_json::array();
    for (const CrcModel& model : Catalogue()) {
        if (options.width != 0 && model.width != options.width)
            continue;
        if (json) {
            nlohmann::ordered_json object = ModelJson(model);
            object["aliases"] = model.aliases;
            models.push_back(std::move(object));
        } else {
            std::string line = ModelLine(model);
            if (options.aliases) {
                line += " aliases=";
                for (std::size_t i = 0; i < model.aliases.size(); ++i)
                    line += (i == 0 ? "" : ",") + model.aliases[i];
            }
            session.out << line << '\n';
        }
    }
    if (json)
        session.out << nlohmann::ordered_json{{"models", models}}.dump() << '\n';
    // models is filled only in JSON mode, so in text mode the catalogue scan decides alone. In
    // both modes a width that no catalogue model has is reported with status 1, after JSON mode
    // has already printed an empty list.
    if (models.empty() && options.width != 0 &&
        std::none_of(Catalogue().begin(), Catalogue().end(),
                     [&](const CrcModel& model) { return model.width == options.width; })) {
        WriteError(session, "the catalogue has no model of width " + std::to_string(options.width));
        session.status = 1;
    }
}

// The model as `crc --json` shows it, with how the register reads the data: the same keys
// whatever the options.
nlohmann::ordered_json ModelFeedJson(const CrcModel& model, DataFeed feed) {
    nlohmann::ordered_json object = ModelJson(model);
    object["feed"] = std::string(DataFeedName(feed));
    return object;
}

// The CRC of a file ("-": standard input). A folding CRC takes a small part of the time of
// read(2)'s copy, so a file is read in place (bench/README.md, "kelvo crc --file").
CrcValue CrcOfFile(Session& session, const CrcModel& model, DataFeed feed,
                   const std::string& path) {
    // FedCrc takes the pieces in the order they are read. size counts bytes only for the error
    // message.
    FedCrc crc(model, feed);
    std::size_t size = 0;
    ReadPiecesInPlace(session, path, [&](std::string_view piece) {
        crc.Update({reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()});
        size += piece.size();
    });
    // A trailing partial word is found only after the whole input is read. It becomes an
    // InputError naming the path, or "standard input" for "-".
    if (!crc.WholeWords())
        throw InputError((path == "-" ? std::string("standard input") : path) + ": " +
                         WholeWordsText(feed, size));
    return crc.Value();
}

// --list returns before the model is resolved, so it needs no --model or --width and --poly. The
// duplicate "-" checks come before any reading, because standard input can be consumed only once.
void RunCrc(Session& session, const CrcOptions& options, bool json) {
    if (options.list)
        return ListModels(session, options, json);
    if (std::count(options.data.begin(), options.data.end(), "-") > 1)
        throw CLI::ValidationError("DATA", "standard input ('-') can be read only once");
    if (std::count(options.files.begin(), options.files.end(), "-") > 1)
        throw CLI::ValidationError("--file", "standard input ('-') can be read only once");
    const CrcModel model = ModelOf(options);
    const DataFeed feed = FeedOf(options);
    // --bits and --code both reject a word feed. Both tests follow ModelOf, so a bad model is
    // reported first.
    if (options.bits) {
        if (feed != DataFeed::Bytes)
            throw CLI::ValidationError("--bits", "a bit string has no words to feed");
        return RunCrcOfBits(session, model, options.data, json);
    }
    if (!options.code.empty()) {
        if (feed != DataFeed::Bytes)
            throw CLI::ValidationError("--code", "the C code reads bytes; it has no --feed");
        if (json) {
            nlohmann::ordered_json object = ModelFeedJson(model, feed);
            object["code"] = GenerateCCode(model, options.name);
            session.out << object.dump() << '\n';
        } else {
            session.out << GenerateCCode(model, options.name);
        }
        return;
    }
    // CheckOptions is brace-initialised by position, so this order must match its field order. The
    // last field is the length of the model's formatted CRC, measured by formatting zero. Each
    // path in the sums file is summed by CrcOfFile and formatted just as the output lines are.
    if (!options.check.empty()) {
        const CheckOptions check{options.quiet,
                                 options.status,
                                 options.ignoreMissing,
                                 options.strict,
                                 json,
                                 ModelFeedJson(model, feed),
                                 FormatCrcHex(model, 0).size()};
        return CheckSums(session, options.check, check, [&](const std::string& path) {
            return FormatCrcHex(model, CrcOfFile(session, model, feed, path));
        });
    }
    // Every DATA is checked before any result is printed.
    std::vector<std::string> bytes;
    // Each DATA is decoded and its length tested against the feed's word size. One bad argument
    // stops the run before anything is printed.
    for (const std::string& argument : options.data) {
        bytes.push_back(BytesOfStrictHexData(session, "DATA", argument));
        if (bytes.back().size() % DataFeedWordSize(feed) != 0)
            throw CLI::ValidationError(
                "DATA", "'" + argument + "': " + WholeWordsText(feed, bytes.back().size()));
    }
    // With neither DATA nor --file, standard input's bytes, as cksum reads them.
    const bool fromStandardInput = options.data.empty() && options.files.empty();
    // When no input was named, a single "-" is read as raw bytes and printed without a name, so
    // its line is the bare CRC.
    const std::vector<std::string> files =
        fromStandardInput ? std::vector<std::string>{"-"} : options.files;

    nlohmann::ordered_json crcs = nlohmann::ordered_json::array();
    nlohmann::ordered_json appended = nlohmann::ordered_json::array();
    std::vector<std::string> names;
    // The JSON's lists are made only for --json: a run of many DATA spends its time here.
    const auto print = [&](CrcValue crc, const std::string* name) {
        if (!json) {
            session.out << (name ? SumsLine(FormatCrcHex(model, crc), *name)
                                 : FormatCrcHex(model, crc))
                        << '\n';
            return;
        }
        std::string frameBytes;
        for (const std::uint8_t byte : CrcAppendBytes(model, crc))
            frameBytes += FormatCrcHex(8, byte);
        crcs.push_back(FormatCrcHex(model, crc));
        appended.push_back(frameBytes);
        if (name)
            names.push_back(*name);
    };
    // DATA results are printed in argument order. DATA and --file exclude each other, so a run
    // gets either these or the file loop below, except that with no input the file loop reads "-".
    for (const std::string& data : bytes)
        print(ComputeFedCrc(model, feed,
                            {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()}),
              nullptr);
    // Only InputError is caught here; any other exception from CrcOfFile ends the run.
    for (const std::string& path : files) {
        try {
            const CrcValue crc = CrcOfFile(session, model, feed, path);
            print(crc, fromStandardInput ? nullptr : &path);
        } catch (const InputError& error) {
            // As cksum: the other files are still read; the status tells of the one that failed.
            WriteError(session, error.what());
            session.status = 1;
        }
    }
    // names holds only files that were read successfully, each pushed together with its crc and
    // bytes entries, so the three lists stay aligned and a failed file is absent from all of them.
    if (json) {
        nlohmann::ordered_json object = ModelFeedJson(model, feed);
        object["crc"] = crcs;
        object["bytes"] = appended;
        // File names need not be UTF-8: they are written beside the library.
        session.out << (options.files.empty() ? object.dump()
                                              : DumpWithNames(object, "files", names))
                    << '\n';
    }
}

} // namespace

void AddCrcCommand(CLI::App& kelvo, Session& session) {
    const Command command = AddCommand(
        kelvo, "crc",
        "The CRC of any model, catalogued or given by its parameters, of hex data, files or "
        "standard input",
        "  $ kelvo crc --model CRC-16/MODBUS 313233343536373839\n"
        "  4B37\n"
        "Models: 'kelvo crc --list'; C code for one: 'kelvo crc --code c --model NAME'; "
        "identifying an unknown CRC from frames: 'kelvo crc find --help'. With neither DATA nor "
        "--file, the CRC of standard input's bytes. Files: one line each, the CRC and the "
        "file's name, which --check reads back.");
    auto options = std::make_shared<CrcOptions>();
    CLI::App& app = *command.app;
    // notEmpty rejects an empty value such as --poly ""; malformed hex digits surface later, from
    // ParseCrcHex in ModelOf.
    const CLI::Validator notEmpty = Rule(
        [](const std::string& text) {
            return text.empty() ? std::string("is empty; give hex digits") : std::string();
        },
        "HEX");
    CLI::Option* model =
        app.add_option("--model", options->model, "A catalogue model by name or alias, any case")
            ->type_name("NAME");
    // NumberRule transforms the text before the range 1 to kMaxCrcWidth is checked.
    CLI::Option* width = app.add_option("--width", options->width, "Width in bits, 1 to 128")
                             ->transform(NumberRule())
                             ->check(CLI::Range(1, kMaxCrcWidth))
                             ->type_name("W");
    std::vector<CLI::Option*> parameters{
        width,
        app.add_option("--poly", options->poly, "Polynomial in hex, without its top term")
            ->type_name("P")
            ->check(notEmpty),
        app.add_option("--init", options->init, "Initial register in hex (default 0)")
            ->type_name("I")
            ->check(notEmpty),
        app.add_flag("--refin", options->refin, "Reflect each input byte"),
        app.add_flag("--refout", options->refout, "Reflect the register before the final XOR"),
        app.add_option("--xorout", options->xorout, "Final XOR in hex (default 0)")
            ->type_name("X")
            ->check(notEmpty)};
    // --model excludes all six parameters, --width included.
    for (CLI::Option* parameter : parameters)
        model->excludes(parameter);
    // parameters[1] is --poly, which needs --width; reordering the vector would put this rule on
    // another option.
    parameters[1]->needs(width);
    CLI::Option* list =
        app.add_flag("--list", options->list, "List the catalogue (only width W with --width)");
    app.add_flag("--aliases", options->aliases, "With --list, each model's aliases")->needs(list);
    CLI::Option* code = app.add_option("--code", options->code, "Print a C function for the model")
                            ->check(CLI::IsMember({"c"}))
                            ->type_name("c");
    app.add_option("--feed", options->feed,
                   "How the register reads the data: bytes (default), or 16- or 32-bit words in "
                   "either byte order, as a microcontroller's CRC unit reads memory: le16, be16, "
                   "le32, be32")
        ->type_name("F");
    app.add_option("--name", options->name, "With --code, the C function's name")
        ->type_name("NAME")
        ->needs(code)
        ->check(Rule([](const std::string& name) { return CFunctionNameProblem(name); }, "NAME"));
    CLI::Option* data = app.add_option("DATA", options->data,
                                       "Hex bytes: pairs of hex digits, blanks, ',', ':' or '-' "
                                       "between bytes, \"0x\" before a byte allowed; one CRC a "
                                       "DATA (\"-\": hex text from standard input)")
                            ->type_name("");
    CLI::Option* file =
        app.add_option("--file", options->files,
                       "The CRC of each file's bytes, one line each with its name (\"-\": "
                       "standard input)")
            ->type_name("PATH");
    CLI::Option* check =
        app.add_option("--check", options->check,
                       "Read lines 'CRC NAME' (\"-\": from standard input) and check each file, "
                       "as sha256sum -c: NAME: OK or NAME: FAILED; blank lines are skipped")
            ->type_name("SUMS");
    // --json must already be on the app, since CLI11's get_option throws for an unknown name.
    CLI::Option* jsonFlag = app.get_option("--json");
    app.add_flag("--quiet", options->quiet, "With --check, print no OK lines")
        ->needs(check)
        ->excludes(jsonFlag);
    app.add_flag("--status", options->status,
                 "With --check, print no result lines nor warnings: the exit status tells")
        ->needs(check)
        ->excludes(jsonFlag);
    app.add_flag("--ignore-missing", options->ignoreMissing,
                 "With --check, neither report nor fail on files that do not exist")
        ->needs(check);
    app.add_flag("--strict", options->strict, "With --check, fail on lines that are not 'CRC NAME'")
        ->needs(check);
    app.add_flag("--bits", options->bits,
                 "Read each DATA as a bit string in the order sent, as a serial register "
                 "takes it (CAN, USB tokens); prints the CRC and its bits")
        ->excludes(file)
        ->excludes(check)
        ->excludes(code);
    // These exclusions keep the modes apart: DATA or --file for plain CRCs, --check, --code, and
    // --list.
    data->excludes(file);
    check->excludes(data)->excludes(file);
    code->excludes(data)->excludes(file)->excludes(check);
    list->excludes(model)->excludes(code)->excludes(data)->excludes(file)->excludes(check);
    // The loop starts at 1, so --list excludes every parameter except --width, which filters the
    // list.
    for (std::size_t i = 1; i < parameters.size(); ++i)
        list->excludes(parameters[i]);
    // find is a nested command of crc, and require_subcommand(0, 1) allows at most one. When find
    // was parsed, the callback returns and crc's own options are not run.
    CLI::App* find = AddCrcFindCommand(app, session);
    app.require_subcommand(0, 1);
    app.callback([&session, options, json = command.json, find] {
        if (find->parsed())
            return;
        RunCrc(session, *options, *json);
    });
}

} // namespace kelvo::cli
