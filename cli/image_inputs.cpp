/*
 * Reads the inputs shared by the image subcommands. AddInputOptions fills an InputOptions from the
 * INPUT arguments, the "-@ADDRESS" form, `--from`, `--ignore-checksums` and the section options.
 * ReadInputs and ReadInput later check the section options, resolve `--from`, and split each
 * argument into a path, a format and a load address. One input is returned as read; several are
 * merged by ImageBuilder under a name that joins their paths with " and ". Guarded turns an
 * ImageError raised during the work into a message and status 1.
 */
#include "cli/image_inputs.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "core/codepage.h"
#include "core/image/image_file.h"
#include "core/parse/ranges.h"

namespace kelvo::cli {
namespace {

// FILE, or FILE@ADDRESS for a raw binary placed at ADDRESS ("-@ADDRESS": standard input); a
// file whose own name holds '@' is taken whole.
[[nodiscard]] ImageSource SourceOf(const std::string& argument, std::optional<ImageFormat> format) {
    // The last '@' splits the argument: "a@b@0x100" gives the path "a@b" at address 0x100. "-" and
    // any existing file are taken whole before an address is looked for.
    const std::size_t at = argument.rfind('@');
    if (at == std::string::npos || argument == "-" || std::filesystem::exists(argument))
        return {argument, format, 0};
    const Parsed<std::uint64_t> address = ReadNumber(argument.substr(at + 1));
    if (!address.value)
        throw CLI::ValidationError("INPUT",
                                   "'" + argument + "': the address after '@': " + address.problem);
    // FILE@ADDRESS is only compatible with no `--from` or with `--from bin`.
    if (format && *format != ImageFormat::Binary)
        throw CLI::ValidationError("INPUT", "'" + argument + "': FILE@ADDRESS is a raw binary");
    return {argument.substr(0, at), ImageFormat::Binary, *address.value};
}

[[nodiscard]] std::optional<ImageFormat> FormatOf(const InputOptions& options) {
    return options.from.empty() ? std::nullopt : ParseImageFormat(options.from);
}

// A section name as the command line gives it: UTF-8 text without control characters, so that
// the message naming it is readable.
[[nodiscard]] std::string SectionNameProblem(const std::string& name) {
    if (name.empty())
        return "the section name is empty";
    // NextUtf8Char moves `i` past each valid character. Only C0 controls (below 0x20) and DEL
    // (0x7F) are refused here.
    for (std::size_t i = 0; i < name.size();) {
        const std::optional<char32_t> c = NextUtf8Char(name, i);
        if (!c)
            return "the section name is not UTF-8 text";
        if (*c < 0x20 || *c == 0x7F)
            return "the section name holds a control character";
    }
    // An empty string means the name passed every check above.
    return {};
}

// The same name given to --section and --remove-section is a mistake, not a choice; sections are
// chosen from ELF inputs only.
void CheckSections(const InputOptions& options) {
    const ElfSections& sections = options.sections;
    for (const std::string& name : sections.kept)
        if (std::ranges::find(sections.removed, name) != sections.removed.end())
            throw CLI::ValidationError("--remove-section",
                                       "'" + name + "' is also kept by --section");
    // Without `--from`, an input may still be found to be ELF, so only an explicit non-ELF format
    // conflicts. The error names `--remove-section` only when no `--section` was given.
    if (!sections.Empty() && !options.from.empty() && options.from != "elf")
        throw CLI::ValidationError(sections.kept.empty() ? "--remove-section" : "--section",
                                   "chooses sections of ELF inputs, and --from is " + options.from);
}

} // namespace

CLI::Option* AddInputOptions(CLI::App& app, InputOptions& options, const std::string& name,
                             const std::string& description) {
    CLI::Option* input =
        app.add_option(name, options.inputs, description)->required()->type_name("");
    // CLI11 reads "-@ADDRESS" as the short option "-@" with the value ADDRESS: it is given back
    // to the inputs, after those written as INPUT, and counted as an INPUT given.
    app.add_option_function<std::vector<std::string>>(
           "-@",
           [&options, input](const std::vector<std::string>& addresses) {
               // Each value is turned back into "-@ADDRESS" and added both to the inputs and as a
               // result of the INPUT option. This way the required INPUT is satisfied when
               // "-@0x100" is the only input.
               for (const std::string& address : addresses) {
                   options.inputs.push_back("-@" + address);
                   input->add_result("-@" + address);
               }
           },
           "")
        ->group("")
        ->allow_extra_args(false);
    // IsMember refuses any other format name while the command line is parsed.
    app.add_option("--from", options.from, "The inputs' format, instead of finding it")
        ->check(CLI::IsMember({"ihex", "srec", "bin", "elf", "ti-txt"}))
        ->type_name("FORMAT");
    app.add_flag("--ignore-checksums", options.ignoreChecksums,
                 "Read on past records whose checksum is wrong");
    app.add_option("--section", options.sections.kept,
                   "ELF inputs: keep only this allocated section (repeatable), as objcopy -j")
        ->check(Rule(SectionNameProblem, "NAME"))
        ->type_name("NAME")
        ->allow_extra_args(false);
    app.add_option("--remove-section", options.sections.removed,
                   "ELF inputs: drop this section (repeatable), as objcopy -R")
        ->check(Rule(SectionNameProblem, "NAME"))
        ->type_name("NAME")
        ->allow_extra_args(false);
    return input;
}

Image ReadInputs(const InputOptions& options) {
    // Conflicting section options are refused before any file is opened.
    CheckSections(options);
    const std::optional<ImageFormat> format = FormatOf(options);
    std::vector<ImageSource> sources;
    std::string names;
    for (const std::string& input : options.inputs) {
        sources.push_back(SourceOf(input, format));
        // For example "a.hex and b.bin", the name of the merged image.
        names += (names.empty() ? "" : " and ") + sources.back().path;
    }
    const ReadOptions read{options.ignoreChecksums};
    // A single input bypasses ImageBuilder and is returned unchanged.
    if (sources.size() == 1)
        return ReadImageFile(sources.front(), read, options.sections);
    ImageBuilder merged(names);
    for (const ImageSource& source : sources)
        merged.Add(ReadImageFile(source, read, options.sections),
                   source.path == "-" ? "standard input" : source.path);
    return merged.Build();
}

// Reads only `input`, ignoring the list in `options.inputs`.
Image ReadInput(const InputOptions& options, const std::string& input) {
    CheckSections(options);
    return ReadImageFile(SourceOf(input, FormatOf(options)), ReadOptions{options.ignoreChecksums},
                         options.sections);
}

AddressRange RangeOf(const std::string& option, const std::string& text) {
    const Parsed<NumberRange> range = ReadRange(text);
    if (!range.value)
        throw CLI::ValidationError(option, range.problem);
    // Both ends are kept as given, and the range includes both.
    return {range.value->first, range.value->last};
}

// Only ImageError is caught; any other exception propagates to the caller. Output written before
// the error stays written.
void Guarded(Session& session, const std::function<void()>& run) {
    try {
        run();
    } catch (const ImageError& error) {
        WriteError(session, error.what());
        session.status = 1;
    }
}

} // namespace kelvo::cli
