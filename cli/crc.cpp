#include <fstream>
#include <memory>

#include "cli/commands.h"
#include "cli/crc_output.h"
#include "core/crc/crc_code.h"
#include "core/crc/crc_engine.h"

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

// A file of any size, read in pieces.
CrcValue CrcOfFile(const CrcModel& model, const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw CLI::ValidationError("--file", "cannot read '" + path + "'");
    CrcEngine engine(model);
    std::vector<char> piece(std::size_t{1} << 20);
    while (file.read(piece.data(), static_cast<std::streamsize>(piece.size())) || file.gcount() > 0)
        engine.Update(piece.data(), static_cast<std::size_t>(file.gcount()));
    if (file.bad())
        throw CLI::ValidationError("--file", "cannot read '" + path + "'");
    return engine.Value();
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
    std::vector<CrcValue> values;
    if (!options.file.empty())
        values.push_back(CrcOfFile(model, options.file));
    for (const std::string& argument : options.data)
        values.push_back(
            ComputeCrc(model, BytesOfHexData("DATA", argument, ReadText(session, argument))));
    if (values.empty())
        throw CLI::RequiredError("DATA or --file");
    nlohmann::ordered_json crcs = nlohmann::ordered_json::array();
    nlohmann::ordered_json appended = nlohmann::ordered_json::array();
    for (const CrcValue crc : values) {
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
