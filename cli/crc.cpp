#include <memory>

#include "cli/commands.h"
#include "cli/crc_output.h"
#include "core/crc/crc_code.h"
#include "core/crc/crc_engine.h"
#include "core/digit_filters.h"

namespace kelvo::cli {
namespace {

struct CrcOptions {
    std::string model;
    int width = 0;
    std::string poly;
    std::string init = "0";
    std::string xorout = "0";
    bool refin = false;
    bool refout = false;
    bool list = false;
    std::string code;
    std::vector<std::string> data;
    std::string file;
};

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

// The bytes of one DATA argument: hex digits, everything else dropped as the data box drops it.
std::string BytesOfHex(const std::string& argument, const std::string& text) {
    const std::string digits = KeepHexDigits(text);
    if (digits.size() % 2 != 0)
        throw CLI::ValidationError("DATA", "'" + argument + "' has an odd number of hex digits");
    std::string bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

void RunCrc(Session& session, const CrcOptions& options, bool json) {
    if (options.list) {
        nlohmann::ordered_json models = nlohmann::ordered_json::array();
        for (const CrcModel& model : Catalogue()) {
            if (options.width != 0 && model.width != options.width)
                continue;
            if (json)
                models.push_back(ModelJson(model));
            else
                session.out << ModelLine(model) << '\n';
        }
        if (json)
            session.out << nlohmann::ordered_json{{"models", models}}.dump() << '\n';
        return;
    }
    const CrcModel model = ModelOf(options);
    if (!options.code.empty()) {
        session.out << GenerateCCode(model);
        return;
    }
    std::vector<std::string> inputs;
    if (!options.file.empty())
        inputs.push_back(ReadFileBytes(options.file));
    for (const std::string& argument : options.data)
        inputs.push_back(BytesOfHex(argument, ReadText(session, argument)));
    if (inputs.empty())
        throw CLI::RequiredError("DATA or --file");
    nlohmann::ordered_json crcs = nlohmann::ordered_json::array();
    nlohmann::ordered_json appended = nlohmann::ordered_json::array();
    for (const std::string& input : inputs) {
        const CrcValue crc = ComputeCrc(model, input);
        std::string bytes;
        for (const std::uint8_t byte : CrcAppendBytes(model, crc))
            bytes += FormatCrcHex(8, byte);
        crcs.push_back(FormatCrcHex(model, crc));
        appended.push_back(bytes);
        if (!json)
            session.out << FormatCrcHex(model, crc) << '\n';
    }
    if (json) {
        nlohmann::ordered_json object = ModelJson(model);
        // One DATA gives one value, several a list in their order.
        object["crc"] = crcs.size() == 1 ? crcs[0] : crcs;
        object["bytes"] = appended.size() == 1 ? appended[0] : appended;
        session.out << object.dump() << '\n';
    }
}

} // namespace

void AddCrcCommand(CLI::App& kelvo, Session& session) {
    const Command command = AddCommand(
        kelvo, "crc",
        "The CRC of any model, catalogued or given by its parameters, of hex data or a file",
        "  $ kelvo crc --model CRC-16/MODBUS 313233343536373839\n"
        "  4B37\n"
        "Models: 'kelvo crc --list'; C code for one: 'kelvo crc --code c --model NAME'; "
        "identifying an unknown CRC from frames: 'kelvo crc find --help'.");
    auto options = std::make_shared<CrcOptions>();
    CLI::App& app = *command.app;
    CLI::Option* model =
        app.add_option("--model", options->model, "A catalogue model by name or alias, any case")
            ->type_name("NAME");
    CLI::Option* width = app.add_option("--width", options->width, "Width in bits, 1 to 128")
                             ->check(CLI::Range(1, kMaxCrcWidth))
                             ->type_name("W");
    std::vector<CLI::Option*> parameters{
        app.add_option("--poly", options->poly, "Polynomial in hex, without its top term")
            ->type_name("P"),
        app.add_option("--init", options->init, "Initial register in hex (default 0)")
            ->type_name("I"),
        app.add_flag("--refin", options->refin, "Reflect each input byte"),
        app.add_flag("--refout", options->refout, "Reflect the register before the final XOR"),
        app.add_option("--xorout", options->xorout, "Final XOR in hex (default 0)")
            ->type_name("X")};
    for (CLI::Option* parameter : parameters)
        model->excludes(parameter);
    parameters.front()->needs(width);
    app.add_flag("--list", options->list, "List the catalogue (only width W with --width)");
    app.add_option("--code", options->code, "Print a C function for the model")
        ->check(CLI::IsMember({"c"}))
        ->type_name("c");
    CLI::Option* data = app.add_option("DATA", options->data,
                                       "Hex bytes, everything but hex digits dropped; one CRC a "
                                       "DATA (\"-\": standard input)")
                            ->type_name("");
    CLI::Option* file = app.add_option("--file", options->file, "The CRC of this file's bytes")
                            ->check(CLI::ExistingFile);
    data->excludes(file);
    CLI::App* find = AddCrcFindCommand(app, session);
    app.require_subcommand(0, 1);
    app.callback([&session, options, json = command.json, find] {
        if (find->parsed())
            return;
        RunCrc(session, *options, *json);
    });
}

} // namespace kelvo::cli
