/*
 * Registers the convert command, which takes one number in exactly one of four forms (decimal,
 * hex, character or binary digits) and prints it in all four. The options are bound into a shared
 * ConvertOptions that the parse fills and the callback reads. The callback takes the first form
 * given and passes its index, as a ConverterBox, to RunConvert. RunConvert converts through the
 * core converters, can mirror the binary digits and convert again from them, then reports every
 * form, with any error message, through Report.
 */
#include <memory>

#include "cli/commands.h"
#include "core/codepage.h"
#include "core/converters.h"

namespace kelvo::cli {
namespace {

struct ConvertOptions {
    std::string decimal;
    std::string hex;
    std::string character;
    std::string binary;
    bool mirror = false;
};

// Both pointer arrays are indexed by the ConverterBox value. Their order must stay decimal, hex,
// character, binary, matching the forms array in AddConvertCommand, whose indexes 0 to 3 the
// callback casts to ConverterBox.
void RunConvert(Session& session, const ConvertOptions& options, ConverterBox source, bool json) {
    const std::string* texts[] = {&options.decimal, &options.hex, &options.character,
                                  &options.binary};
    const std::string text = BytesFromUtf8(*texts[static_cast<int>(source)]);
    ConvertedValue value;
    // The source box keeps its cleaned text when the conversion fails.
    std::string* forms[] = {&value.decimal, &value.hex, &value.character, &value.binary};
    *forms[static_cast<int>(source)] = CleanConverterText(source, text);
    // When RunGuarded returns a message, value still holds only the cleaned source text set above.
    // When it returns none, the whole value is replaced by the four converted forms.
    std::optional<std::string> message = RunGuarded([&] { value = ConvertBoxText(source, text); });
    // "Binary (sw)" mirrors the binary form, which then drives the others.
    if (!message && options.mirror) {
        // Mirroring runs only after a successful first conversion. If MirroredBits yields nothing,
        // kNotEightBits is reported and the first conversion's forms are still printed.
        if (const std::optional<std::string> mirrored = MirroredBits(value.binary))
            message = RunGuarded([&] { value = ConvertBoxText(ConverterBox::Binary, *mirrored); });
        else
            message = std::string(kNotEightBits);
    }
    Results results;
    results.Text("decimal", value.decimal);
    results.Text("hex", value.hex);
    results.Text("character", value.character);
    results.Text("binary", value.binary);
    Report(session, json, results, message);
}

} // namespace

void AddConvertCommand(CLI::App& kelvo, Session& session) {
    const Command command =
        AddCommand(kelvo, "convert", "One number as decimal, hex, character and binary digits",
                   "  $ kelvo convert --hex 41\n"
                   "  decimal 65\n"
                   "  hex 41\n"
                   "  character A\n"
                   "  binary 01000001\n"
                   "The given text holds only the digits of its base; a value above 255 has "
                   "no character or binary form, one above FFFFFF no hex form.");
    auto options = std::make_shared<ConvertOptions>();
    CLI::App& app = *command.app;
    CLI::Option* forms[] = {
        app.add_option("--dec", options->decimal, "Decimal digits")
            ->type_name("DIGITS")
            ->check(BoxRule(BoxDigits::Decimal)),
        app.add_option("--hex", options->hex, "Hex digits")
            ->type_name("DIGITS")
            ->check(BoxRule(BoxDigits::Hex)),
        app.add_option("--char", options->character, "One character")
            ->type_name("C")
            ->check(Rule(CharacterProblem, "")),
        app.add_option("--bin", options->binary, "Binary digits; the last eight weigh")
            ->type_name("DIGITS")
            ->check(BoxRule(BoxDigits::Binary)),
    };
    // Each form excludes the other three, so CLI11 rejects a command line naming two of them
    // before the callback runs.
    for (CLI::Option* form : forms) {
        for (CLI::Option* other : forms) {
            if (other != form)
                form->excludes(other);
        }
    }
    app.add_flag("--mirror", options->mirror,
                 "Binary (sw): mirror the eight binary digits, which then drive the others");
    // options is captured by shared pointer, so the strings the options write into outlive this
    // function. The forms array of pointers is copied into the lambda.
    app.callback([&session, options, json = command.json, forms] {
        // The first form with a count wins; the exclusions leave at most one. With none given, the
        // RequiredError names all four.
        for (int source = 0; source < 4; ++source) {
            if (forms[source]->count() > 0) {
                RunConvert(session, *options, static_cast<ConverterBox>(source), *json);
                return;
            }
        }
        throw CLI::RequiredError("--dec, --hex, --char or --bin");
    });
}

} // namespace kelvo::cli
