/*
 * Registers the divider subcommand, which reads five text boxes and a flag. It cleans them with
 * the chosen decimal separator, then computes the divider's output voltage, converter code and
 * ratio. The options fill a DividerInputs held by a shared pointer, because CLI11 writes into it
 * while parsing and the callback reads it only afterwards. The callback converts the strings,
 * cleans them, computes the results and reports them.
 */
#include <memory>

#include "cli/commands.h"
#include "core/analog.h"
#include "core/codepage.h"

namespace kelvo::cli {

void AddDividerCommand(CLI::App& kelvo, Session& session) {
    const Command command = AddCommand(
        kelvo, "divider", "Voltage divider output, converter code and ratio",
        "  $ kelvo divider --separator , --vin 5 --r1 10000 --r2 4700 --vref 5 --max 255\n"
        "  vout 1,5986\n"
        "  code 81\n"
        "  ratio 3,127\n"
        "Fractions may be written with \".\" or \",\"; the results use the decimal separator, "
        "\".\" with --json. The "
        "ratio is cut as the window's label \"k = ...\" cuts it. When a value is left empty by "
        "the cleaning, nothing is computed.");
    auto inputs = std::make_shared<DividerInputs>();
    CLI::App& app = *command.app;
    AddBoxOption(app, "--vin", inputs->vin, "Input voltage", BoxDigits::Real)->required();
    AddBoxOption(app, "--r1", inputs->r1, "Upper resistor, ohms", BoxDigits::Real)->required();
    AddBoxOption(app, "--r2", inputs->r2, "Lower resistor, ohms", BoxDigits::Real)->required();
    AddBoxOption(app, "--vref", inputs->vref, "The converter's reference voltage", BoxDigits::Real)
        ->required();
    AddBoxOption(app, "--max", inputs->max, "The converter's full-scale code", BoxDigits::Decimal)
        ->required();
    app.add_flag("--shl8", inputs->shiftBy8, "Shift the code left by 8 bits");
    const std::function<char()> separator = AddSeparatorOption(app, session);
    app.callback([&session, inputs, separator, json = command.json] {
        // The option strings arrive as UTF-8 and are turned into the byte form the core functions
        // take; the --shl8 flag passes through unchanged.
        const DividerInputs typed{BytesFromUtf8(inputs->vin), BytesFromUtf8(inputs->r1),
                                  BytesFromUtf8(inputs->r2),  BytesFromUtf8(inputs->vref),
                                  BytesFromUtf8(inputs->max), inputs->shiftBy8};
        // The one character chosen here drives both the cleaning and the computing, and it depends
        // on whether JSON output is on.
        const char written = RunSeparator(*json, separator);
        const DividerInputs cleaned = CleanDividerInputs(typed, written);
        DividerOutputs outputs;
        std::optional<std::string> message;
        // With incomplete inputs, outputs keeps its defaults, so every result is reported empty
        // and no message is set; otherwise any text RunGuarded returns becomes the message.
        if (DividerInputsComplete(cleaned))
            message = RunGuarded([&] { ComputeDivider(cleaned, written, outputs); });
        // The label shows "k = " and the ratio.
        const std::string_view label = outputs.ratio;
        const std::string_view prefix = "k = ";
        Results results;
        results.Text("vout", outputs.vout);
        results.Text("code", outputs.code);
        // Strips the label's prefix so only the number is reported: "k = 3,127" gives "3,127". A
        // ratio without the prefix, an empty one included, passes as it is.
        results.Text("ratio", label.starts_with(prefix) ? label.substr(prefix.size()) : label);
        Report(session, *json, results, message);
    });
}

} // namespace kelvo::cli
