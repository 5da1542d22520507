/*
 * Registers the regression subcommand. It collects the parameter and resistance ranges and the
 * divider's four texts, cleans the divider texts with the run's separator, runs the core
 * regression under a guard, and reports both the pane's lines and the values the run stored.
 * Option storage sits on the heap behind shared pointers because the callback runs after parsing,
 * once this function has returned, and must still see what the parser wrote there. Every JSON key
 * is emitted even when the run fails, with null for a value it never reached.
 */
#include <memory>

#include "cli/commands.h"
#include "core/analog.h"
#include "core/codepage.h"

namespace kelvo::cli {
namespace {

// A value the run reached, or null where an error ended it first.
template <typename T> [[nodiscard]] nlohmann::json ValueOrNull(const std::optional<T>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json();
}

[[nodiscard]] nlohmann::json CoefficientsJson(const std::optional<RegressionCoefficients>& found) {
    // No coefficients means the run stopped before the fit, so the key holds null rather than an
    // object with missing members.
    if (!found)
        return nullptr;
    return {{"a", found->a}, {"b", found->b}, {"c", found->c}};
}

} // namespace

void AddRegressionCommand(CLI::App& kelvo, Session& session) {
    const Command command =
        AddCommand(kelvo, "regression", "A quadratic calibration formula for a resistive sensor",
                   "  $ kelvo regression --separator , --par 0 40 --res 0 1200\n"
                   "  Formula is:\n"
                   "  y = ((0,0033)*V^2)+(0,6449*V)+0,0435\n"
                   "\n"
                   "  Sequence of calculations:\n"
                   "  Proportionality factor: 30 Ohm/Parametr\n"
                   "  In 1 ADC digit voltage: 0,0196078431372549\n"
                   "\n"
                   "  Row of parametr: 2, 4, 20, 36, 40\n"
                   "  Row of resistance: 60, 120, 600, 1091, 1200\n"
                   "  Row of ADC: 3, 6, 27, 46, 49\n"
                   "\n"
                   "  Resistive quadratic regression:\n"
                   "  Coefficient a: 0,0435\n"
                   "  Coefficient b: 0,6449\n"
                   "  Coefficient c: 0,0033\n"
                   "\n"
                   "  y = ax^2 + bx + c\n"
                   "  y = ((0,0033)*V^2)+(0,6449*V)+0,0435");
    // The parser's bound references and the callback's captures share these vectors. Because of
    // required() and expected(2), each one holds exactly two texts by the time the callback runs,
    // so indexing 0 and 1 below stays in range.
    auto ranges = std::make_shared<std::vector<std::string>>();
    auto resistances = std::make_shared<std::vector<std::string>>();
    // The defaults are 5 V in, a 5000 ohm upper resistor, a 5 V reference and a full-scale code of
    // 255. The r2 text stays empty because the regression works out its own resistances.
    auto divider = std::make_shared<DividerInputs>(DividerInputs{"5", "5000", "", "5", "255"});
    CLI::App& app = *command.app;
    app.add_option("--par", *ranges, "The parameter's range, MIN MAX (integers)")
        ->required()
        ->type_name("N")
        ->expected(2);
    app.add_option("--res", *resistances,
                   "The sensor resistance R2 over that range, MIN MAX (ohms)")
        ->required()
        ->type_name("N")
        ->expected(2);
    AddBoxOption(app, "--vin", divider->vin, "Divider input voltage", BoxDigits::Real)
        ->capture_default_str();
    AddBoxOption(app, "--r1", divider->r1, "Upper resistor, ohms", BoxDigits::Real)
        ->capture_default_str();
    AddBoxOption(app, "--vref", divider->vref, "The converter's reference voltage", BoxDigits::Real)
        ->capture_default_str();
    AddBoxOption(app, "--max", divider->max, "The converter's full-scale code", BoxDigits::Decimal)
        ->capture_default_str();
    const std::function<char()> separator = AddSeparatorOption(app, session);
    app.callback([&session, ranges, resistances, divider, separator, json = command.json] {
        // Cleaning turns every '.' and ',' in the divider texts into this character, and the core
        // parses with it. Both steps must therefore use the same separator.
        const char written = RunSeparator(*json, separator);
        // The divider's texts as its boxes keep them, cleaned.
        const DividerInputs cleaned =
            CleanDividerInputs({BytesFromUtf8(divider->vin), BytesFromUtf8(divider->r1), "",
                                BytesFromUtf8(divider->vref), BytesFromUtf8(divider->max), false},
                               written);
        // The range texts reach the core as typed, only converted to the code page; only the
        // divider texts are cleaned.
        const RegressionInputs inputs{BytesFromUtf8((*ranges)[0]),
                                      BytesFromUtf8((*ranges)[1]),
                                      BytesFromUtf8((*resistances)[0]),
                                      BytesFromUtf8((*resistances)[1]),
                                      cleaned.vin,
                                      cleaned.r1,
                                      cleaned.vref,
                                      cleaned.max};
        RegressionOutput output;
        const std::optional<std::string> message =
            RunGuarded([&] { GenerateRegression(inputs, written, output); });
        Results results;
        // The lines pass through RegressionPaneLines so that, once computed, the formula replaces
        // the placeholder second line.
        results.Lines("lines", RegressionPaneLines(output), Plain::Bare);
        // Every key in every outcome: null for a value the run did not reach.
        results.Structured("adc_codes", ValueOrNull(output.values.adcCodes));
        results.Structured("coefficients", CoefficientsJson(output.values.coefficients));
        results.Structured("parameters", ValueOrNull(output.values.parameters));
        results.Structured("resistances", ValueOrNull(output.values.resistances));
        Report(session, *json, results, message);
    });
}

} // namespace kelvo::cli
