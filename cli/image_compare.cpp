/*
 * Implements `kelvo image compare`, which reads two images A and B and reports where their bytes
 * or start addresses disagree. AddImageCompareCommand registers the options, whose callbacks fill
 * a shared CompareArguments. Its own callback restores the command-line order of A and B with
 * InOrder and hands them to RunCompare. RunCompare reads both images, compares them and writes
 * either plain lines or one JSON object. If they differ, it also writes an error message and sets
 * status 1.
 */
#include <memory>
#include <optional>
#include <string>

#include "cli/image_commands.h"
#include "cli/image_inputs.h"
#include "core/hex_text.h"
#include "core/image/image_compare.h"
#include "core/parse/numbers.h"

namespace kelvo::cli {
namespace {

// Filled piece by piece by the option callbacks while CLI11 parses, then read once by RunCompare.
struct CompareArguments {
    InputOptions input;
    // Set only by --range; when set, both images must hold data somewhere in it.
    std::optional<AddressRange> range;
    // Set only by --fill and passed through to CompareImages for addresses without data.
    std::optional<std::uint8_t> fill;
};

// JSON uses underscores and plain text uses hyphens, so "only_a" and "only-a" name the same kind.
[[nodiscard]] std::string KindName(DifferenceKind kind, bool json) {
    switch (kind) {
    case DifferenceKind::Differ:
        return "differ";
    case DifferenceKind::OnlyA:
        return json ? "only_a" : "only-a";
    case DifferenceKind::OnlyB:
        return json ? "only_b" : "only-b";
    }
    // Reached only by an enum value outside the three cases, which gets an empty name.
    return {};
}

// Absent bytes become JSON null, so a side without data is distinguishable from any byte value.
[[nodiscard]] nlohmann::ordered_json ByteJson(std::optional<std::uint8_t> byte) {
    if (!byte)
        return nullptr;
    std::string text;
    AppendHexByte(text, *byte);
    return text;
}

[[nodiscard]] nlohmann::ordered_json AddressJson(std::optional<Address> address) {
    return address ? nlohmann::ordered_json(FormatAddress(*address)) : nullptr;
}

// "differ 0x08000012-0x08000013 A=41 B=42": the bytes are those at the range's first address.
[[nodiscard]] std::string PlainLine(const ImageDifference& difference) {
    std::string line = KindName(difference.kind, false) + " " + FormatRange(difference.range);
    if (difference.a) {
        line += " A=";
        AppendHexByte(line, *difference.a);
    }
    if (difference.b) {
        line += " B=";
        AppendHexByte(line, *difference.b);
    }
    return line;
}

// Plain output prints "none" for an image without a start address, where JSON prints null.
[[nodiscard]] std::string StartText(std::optional<Address> start) {
    return start ? FormatAddress(*start) : "none";
}

// A and B in the order the command line gave them: CLI11 hands "-@ADDRESS" over after the
// other arguments, so the order they were parsed in decides.
[[nodiscard]] std::vector<std::string> InOrder(const CLI::App& app, const CLI::Option* images,
                                               const std::vector<std::string>& inputs) {
    // Plain inputs sit at the front of `inputs` and "-@ADDRESS" ones at the back, so `binary`
    // starts where the back part begins.
    const CLI::Option* standardInput = app.get_option_no_throw("-@");
    std::size_t fromStandardInput = 0;
    for (const CLI::Option* option : app.parse_order())
        fromStandardInput += option == standardInput ? 1 : 0;
    std::size_t plain = 0;
    std::size_t binary = inputs.size() - fromStandardInput;
    std::vector<std::string> ordered;
    // Example: "-@0x100 b.hex" parses as [-@, images] with inputs ["b.hex", the -@ entry];
    // `binary` starts at 1, so ordered becomes [inputs[1], inputs[0]] and A is the raw binary. The
    // `plain` guard keeps the plain index from reaching the back part.
    for (const CLI::Option* option : app.parse_order()) {
        if (option == images && plain < inputs.size() - fromStandardInput)
            ordered.push_back(inputs[plain++]);
        else if (option == standardInput)
            ordered.push_back(inputs[binary++]);
    }
    return ordered;
}

void RunCompare(Session& session, const CompareArguments& arguments,
                const std::vector<std::string>& images, bool json) {
    // The count is checked here rather than by CLI11, because "-@ADDRESS" entries join the inputs
    // only after CLI11 counts them.
    if (images.size() != 2)
        throw CLI::ValidationError("INPUT", "give two images, A and B");
    const auto standardInput = [](const std::string& image) {
        // Both "-" and "-@ADDRESS" read standard input, so either spelling counts toward the
        // one-only rule.
        return image == "-" || image.rfind("-@", 0) == 0;
    };
    if (standardInput(images[0]) && standardInput(images[1]))
        throw CLI::ValidationError("INPUT", "only one of A and B can be standard input");
    Guarded(session, [&] {
        // A is read before B, so a failure in A is reported first.
        const Image a = ReadInput(arguments.input, images[0]);
        const Image b = ReadInput(arguments.input, images[1]);
        // Two windows without data agree, but surely the range is mistaken.
        if (arguments.range && !HoldsData(a, *arguments.range) && !HoldsData(b, *arguments.range))
            throw ImageError("neither image holds data in " + FormatRange(*arguments.range));
        const ImageComparison comparison =
            CompareImages(a, b, {arguments.range, arguments.fill, 20});
        if (json) {
            nlohmann::ordered_json differences = nlohmann::ordered_json::array();
            for (const ImageDifference& difference : comparison.differences)
                differences.push_back({{"kind", KindName(difference.kind, true)},
                                       {"range", FormatRange(difference.range)},
                                       {"first", FormatAddress(difference.range.first)},
                                       {"a", ByteJson(difference.a)},
                                       {"b", ByteJson(difference.b)}});
            // Keys keep this insertion order because the JSON is ordered; "start.same" reports the
            // start addresses separately from "same".
            session.out << nlohmann::ordered_json{{"same", comparison.Same()},
                                                  {"differences", differences},
                                                  {"more", comparison.more},
                                                  {"start",
                                                   {{"a", AddressJson(a.start)},
                                                    {"b", AddressJson(b.start)},
                                                    {"same", comparison.startsAgree}}}}
                               .dump()
                        << '\n';
        } else {
            for (const ImageDifference& difference : comparison.differences)
                session.out << PlainLine(difference) << '\n';
            if (comparison.more > 0)
                session.out << "and " << comparison.more << " more\n";
            if (!comparison.startsAgree)
                session.out << "start A=" << StartText(a.start) << " B=" << StartText(b.start)
                            << '\n';
            if (comparison.Same())
                session.out << "same\n";
        }
        // Flushed before WriteError so the report comes out ahead of the error message.
        session.out.flush();
        if (!comparison.Same()) {
            // The listed ranges plus `more` give the total. For example, 3 ranges with disagreeing
            // starts yield "the images differ in 3 ranges and in their start addresses".
            const std::uint64_t ranges = comparison.differences.size() + comparison.more;
            std::string message = "the images differ";
            if (ranges > 0)
                message += " in " + std::to_string(ranges) + (ranges == 1 ? " range" : " ranges");
            if (!comparison.startsAgree)
                message +=
                    ranges > 0 ? " and in their start addresses" : " in their start addresses";
            WriteError(session, message);
            // Differing images are reported through status 1, not an exception, so the report
            // above is still written in full.
            session.status = 1;
        }
    });
}

} // namespace

void AddImageCompareCommand(CLI::App& image, Session& session, std::shared_ptr<bool> json) {
    const Command compare = AddCommand(
        image, "compare",
        "Whether two images hold the same bytes at the same addresses, whatever their formats "
        "and records, and the same start address; status 1 with the ranges that differ",
        "  $ kelvo image compare app.hex app-crc.hex --range 0x08000000-0x0800001B\n");
    // Shared so that the option callbacks and the run callback all write to and read from one
    // object that outlives this function.
    auto arguments = std::make_shared<CompareArguments>();
    CLI::App& app = *compare.app;
    // Two in all, counted as the run starts: "-@ADDRESS" is added after CLI11 counts.
    CLI::Option* images = AddInputOptions(
        app, arguments->input, "INPUT",
        "A and B, each FILE (the format found from the content), FILE@ADDRESS (a raw binary "
        "placed at ADDRESS) or \"-\" (standard input; \"-@ADDRESS\": a raw binary)");
    app.add_option_function<std::string>(
           "--range",
           [arguments](const std::string& text) { arguments->range = RangeOf("--range", text); },
           "Compare only the addresses in START-END (both included)")
        ->type_name("START-END");
    app.add_option_function<std::string>(
           "--fill",
           [arguments](const std::string& text) {
               // Accepts 0 to 255 in decimal or hex; anything else becomes a ValidationError
               // naming --fill.
               const Parsed<std::uint64_t> byte = ReadNumberIn(text, 0, 0xFF);
               if (!byte.value)
                   throw CLI::ValidationError("--fill",
                                              byte.problem + " (BYTE: 0 to 255 or 0x00 to 0xFF)");
               arguments->fill = static_cast<std::uint8_t>(*byte.value);
           },
           "An address without data holds BYTE, in both images")
        ->type_name("BYTE");
    // `session` and `app` are captured by reference and must outlive the run. JSON output is
    // chosen if either `kelvo image --json` or this command's own JSON flag is set.
    app.callback([&session, &app, images, arguments, json, own = compare.json] {
        RunCompare(session, *arguments, InOrder(app, images, arguments->input.inputs),
                   *json || *own);
    });
}

} // namespace kelvo::cli
