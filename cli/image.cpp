#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>

#include "cli/commands.h"
#include "core/codepage.h"
#include "core/crc/crc_code.h"
#include "core/image/image_check.h"
#include "core/image/image_file.h"
#include "core/image/image_operations.h"
#include "core/parse/ranges.h"

namespace kelvo::cli {
namespace {

struct InputOptions {
    std::vector<std::string> inputs;
    std::string from;
    bool ignoreChecksums = false;
    // --section, --remove-section.
    ElfSections sections;
};

// The options of convert, each value read once as the command line is parsed.
struct ConvertOptions {
    std::string output;
    std::string to;
    int recordSize = 16;
    std::int64_t offset = 0;
    std::vector<AddressRange> crops;
    std::vector<AddressRange> excludes;
    std::optional<std::uint8_t> fill;
    std::optional<AddressRange> fillRange;
    std::vector<ImageCheck> inserts;
    // --c-name.
    std::optional<std::string> cName;
};

[[nodiscard]] AddressRange RangeOf(const std::string& option, const std::string& text) {
    const Parsed<NumberRange> range = ReadRange(text);
    if (!range.value)
        throw CLI::ValidationError(option, range.problem);
    return {range.value->first, range.value->last};
}

[[nodiscard]] ImageCheck CheckOf(const std::string& option, const std::string& text) {
    try {
        return ParseImageCheck(text);
    } catch (const ImageCheckError& error) {
        throw CLI::ValidationError(option, "'" + text + "': " + error.what());
    }
}

// An option whose every value `read` turns into a T as the command line is parsed, throwing
// CLI::ValidationError for a value it refuses; the values are kept in `values`.
template <typename T>
CLI::Option* AddReadOption(CLI::App& app, const std::string& name, std::vector<T>& values,
                           T (*read)(const std::string&, const std::string&),
                           const std::string& description) {
    return app
        .add_option_function<std::vector<std::string>>(
            name,
            [&values, read, name](const std::vector<std::string>& texts) {
                for (const std::string& text : texts)
                    values.push_back(read(name, text));
            },
            description)
        ->allow_extra_args(false);
}

// --fill BYTE [START-END]: the range is the word after BYTE when that word is not an option, so
// a word meant as an INPUT may end up here; the message then says which word it took.
void ReadFill(ConvertOptions& options, const std::vector<std::string>& texts) {
    if (texts.size() > 2)
        throw CLI::ValidationError("--fill", "is given more than once");
    const Parsed<std::uint64_t> byte = ReadNumberIn(texts[0], 0, 0xFF);
    if (!byte.value)
        throw CLI::ValidationError("--fill", byte.problem + " (BYTE: 0 to 255 or 0x00 to 0xFF)");
    options.fill = static_cast<std::uint8_t>(*byte.value);
    if (texts.size() < 2)
        return;
    const Parsed<NumberRange> range = ReadRange(texts[1]);
    if (!range.value)
        throw CLI::ValidationError("--fill", "took '" + texts[1] +
                                                 "' as its range START-END: " + range.problem);
    options.fillRange = AddressRange{range.value->first, range.value->last};
}

// FILE, or FILE@ADDRESS for a raw binary placed at ADDRESS ("-@ADDRESS": standard input); a
// file whose own name holds '@' is taken whole.
[[nodiscard]] ImageSource SourceOf(const std::string& argument, std::optional<ImageFormat> format) {
    const std::size_t at = argument.rfind('@');
    if (at == std::string::npos || argument == "-" || std::filesystem::exists(argument))
        return {argument, format, 0};
    const Parsed<std::uint64_t> address = ReadNumber(argument.substr(at + 1));
    if (!address.value)
        throw CLI::ValidationError("INPUT",
                                   "'" + argument + "': the address after '@': " + address.problem);
    if (format && *format != ImageFormat::Binary)
        throw CLI::ValidationError("INPUT", "'" + argument + "': FILE@ADDRESS is a raw binary");
    return {argument.substr(0, at), ImageFormat::Binary, *address.value};
}

// The same name given to --section and --remove-section is a mistake, not a choice; sections are
// chosen from ELF inputs only.
void CheckSections(const InputOptions& options) {
    const ElfSections& sections = options.sections;
    for (const std::string& name : sections.kept)
        if (std::ranges::find(sections.removed, name) != sections.removed.end())
            throw CLI::ValidationError("--remove-section",
                                       "'" + name + "' is also kept by --section");
    if (!sections.Empty() && !options.from.empty() && options.from != "elf")
        throw CLI::ValidationError(sections.kept.empty() ? "--remove-section" : "--section",
                                   "chooses sections of ELF inputs, and --from is " + options.from);
}

[[nodiscard]] Image ReadInputs(const InputOptions& options) {
    CheckSections(options);
    const std::optional<ImageFormat> format =
        options.from.empty() ? std::nullopt : ParseImageFormat(options.from);
    std::vector<ImageSource> sources;
    std::string names;
    for (const std::string& input : options.inputs) {
        sources.push_back(SourceOf(input, format));
        names += (names.empty() ? "" : " and ") + sources.back().path;
    }
    const ReadOptions read{options.ignoreChecksums};
    if (sources.size() == 1)
        return ReadImageFile(sources.front(), read, options.sections);
    ImageBuilder merged(names);
    for (const ImageSource& source : sources)
        merged.Add(ReadImageFile(source, read, options.sections),
                   source.path == "-" ? "standard input" : source.path);
    return merged.Build();
}

// The output's format: --to, else the output's extension in any case. Standard output, which has
// no name, is Intel HEX unless --to says otherwise.
[[nodiscard]] ImageFormat OutputFormat(const ConvertOptions& options) {
    if (!options.to.empty())
        return *ParseImageFormat(options.to);
    if (options.output == "-")
        return ImageFormat::IntelHex;
    static constexpr std::pair<std::string_view, ImageFormat> kExtensions[] = {
        {".hex", ImageFormat::IntelHex}, {".ihex", ImageFormat::IntelHex},
        {".ihx", ImageFormat::IntelHex}, {".srec", ImageFormat::SRecord},
        {".s19", ImageFormat::SRecord},  {".s28", ImageFormat::SRecord},
        {".s37", ImageFormat::SRecord},  {".mot", ImageFormat::SRecord},
        {".s", ImageFormat::SRecord},    {".bin", ImageFormat::Binary},
        {".img", ImageFormat::Binary},   {".raw", ImageFormat::Binary},
        {".c", ImageFormat::CArray}};
    std::string extension = std::filesystem::path(options.output).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [name, format] : kExtensions)
        if (extension == name)
            return format;
    const std::string problem = extension.empty() ? "has no extension to tell its format"
                                : extension == ".elf"
                                    ? "names an ELF file, which kelvo does not write"
                                    : "has an extension that names no format";
    throw CLI::ValidationError("--output", "'" + options.output + "' " + problem +
                                               "; give --to ihex, srec, bin, ti-txt or c");
}

// The inputs hold no data at all.
[[nodiscard]] std::string NoDataRead(const InputOptions& options) {
    if (options.inputs.size() > 1)
        return "the inputs hold no data to write";
    return (options.inputs.front() == "-" ? "standard input" : options.inputs.front()) +
           " holds no data to write";
}

// Runs the reading and the changes; an image or file error ends the run with status 1.
void Guarded(Session& session, const std::function<void()>& run) {
    try {
        run();
    } catch (const ImageError& error) {
        WriteError(session, error.what());
        session.status = 1;
    }
}

void RunInfo(Session& session, const InputOptions& options, bool json) {
    Guarded(session, [&] {
        const Image image = ReadInputs(options);
        Results results;
        std::vector<std::string> ranges;
        for (const AddressRange& range : image.Ranges())
            ranges.push_back(FormatRange(range));
        std::vector<std::string> gaps;
        for (const AddressRange& gap : image.Gaps())
            gaps.push_back(FormatRange(gap));
        results.Lines("ranges", ranges, Plain::Named);
        results.Number("size", static_cast<long long>(image.Size()));
        results.Lines("gaps", gaps, Plain::Named);
        if (image.start)
            results.Text("start", FormatAddress(*image.start));
        else
            results.Structured("start", nullptr); // JSON has the key in every outcome
        Report(session, json, results, std::nullopt);
    });
}

void RunConvert(Session& session, const InputOptions& input, const ConvertOptions& options,
                bool json) {
    const std::vector<ImageCheck>& inserts = options.inserts;
    const std::vector<AddressRange>& crops = options.crops;
    const std::vector<AddressRange>& excludes = options.excludes;
    const std::optional<std::uint8_t>& fill = options.fill;
    const std::optional<AddressRange>& fillRange = options.fillRange;
    const ImageFormat format = OutputFormat(options);
    if (options.cName && format != ImageFormat::CArray)
        throw CLI::ValidationError("--c-name",
                                   "names the arrays of a C output, and the output is " +
                                       std::string(ImageFormatName(format)));
    Guarded(session, [&] {
        Image image = ReadInputs(input);
        if (options.offset != 0)
            image = Offset(std::move(image), options.offset);
        const bool read = !image.Empty();
        if (!crops.empty())
            image = Crop(std::move(image), crops);
        if (!excludes.empty())
            image = Exclude(std::move(image), excludes);
        if (fill)
            image = Fill(std::move(image), *fill, fillRange);
        // An empty image written is surely a mistaken range, or the wrong input.
        if (image.Empty())
            throw ImageError(!read              ? NoDataRead(input)
                             : excludes.empty() ? "--crop leaves no data to write"
                             : crops.empty()    ? "--exclude leaves no data to write"
                                                : "--crop and --exclude leave no data to write");
        Results results;
        std::vector<std::string> inserted;
        for (const ImageCheck& check : inserts) {
            const CrcValue value = InsertCheck(image, check);
            inserted.push_back(check.name + " " + FormatAddress(check.at) + " " +
                               FormatCheckValue(check, value));
        }
        WriteImageFile(image, format,
                       {options.recordSize, fill.value_or(0xFF), options.cName.value_or("image")},
                       options.output);
        // Standard output holds the image itself with "-o -".
        if (options.output != "-" && (json || !inserted.empty())) {
            results.Lines("inserted", inserted);
            Report(session, json, results, std::nullopt);
        }
    });
}

void RunVerify(Session& session, const InputOptions& input, const std::vector<ImageCheck>& checks,
               bool json) {
    Guarded(session, [&] {
        const Image image = ReadInputs(input);
        std::vector<std::string> lines;
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        int mismatches = 0;
        for (const ImageCheck& check : checks) {
            const CheckOutcome outcome = VerifyCheck(image, check);
            const std::string stored = FormatCheckValue(check, outcome.stored);
            const std::string computed = FormatCheckValue(check, outcome.computed);
            std::string line = check.name + " " + FormatAddress(check.at) + " ";
            if (outcome.Matches()) {
                line += "ok " + stored;
            } else {
                line += "mismatch stored " + stored + " computed " + computed;
                ++mismatches;
            }
            lines.push_back(line);
            list.push_back({{"check", check.name},
                            {"at", FormatAddress(check.at)},
                            {"stored", stored},
                            {"computed", computed},
                            {"match", outcome.Matches()}});
        }
        if (json)
            session.out << nlohmann::ordered_json{{"checks", list}}.dump() << '\n';
        else
            for (const std::string& line : lines)
                session.out << line << '\n';
        session.out.flush();
        if (mismatches > 0) {
            WriteError(session, std::to_string(mismatches) + " of " +
                                    std::to_string(checks.size()) + " stored values do not match");
            session.status = 1;
        }
    });
}

// A section name as the command line gives it: UTF-8 text without control characters, so that
// the message naming it is readable.
[[nodiscard]] std::string SectionNameProblem(const std::string& name) {
    if (name.empty())
        return "the section name is empty";
    for (std::size_t i = 0; i < name.size();) {
        const std::optional<char32_t> c = NextUtf8Char(name, i);
        if (!c)
            return "the section name is not UTF-8 text";
        if (*c < 0x20 || *c == 0x7F)
            return "the section name holds a control character";
    }
    return {};
}

void AddSectionOptions(CLI::App& app, InputOptions& options) {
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
}

void AddInputOptions(CLI::App& app, InputOptions& options) {
    CLI::Option* input =
        app.add_option("INPUT", options.inputs,
                       "Image files, the format found from the content; FILE@ADDRESS: a raw "
                       "binary placed at ADDRESS; \"-\": standard input (\"-@ADDRESS\": a raw "
                       "binary)")
            ->required()
            ->type_name("");
    // CLI11 reads "-@ADDRESS" as the short option "-@" with the value ADDRESS: it is given back
    // to the inputs, after those written as INPUT, and counted as an INPUT given.
    app.add_option_function<std::vector<std::string>>(
           "-@",
           [&options, input](const std::vector<std::string>& addresses) {
               for (const std::string& address : addresses) {
                   options.inputs.push_back("-@" + address);
                   input->add_result("-@" + address);
               }
           },
           "")
        ->group("")
        ->allow_extra_args(false);
    app.add_option("--from", options.from, "The inputs' format, instead of finding it")
        ->check(CLI::IsMember({"ihex", "srec", "bin", "elf", "ti-txt"}))
        ->type_name("FORMAT");
    app.add_flag("--ignore-checksums", options.ignoreChecksums,
                 "Read on past records whose checksum is wrong");
    AddSectionOptions(app, options);
}

} // namespace

void AddImageCommand(CLI::App& kelvo, Session& session) {
    const Command command = AddCommand(
        kelvo, "image",
        "Firmware images: read Intel HEX, S-records, binaries and ELF, fill, crop, put CRCs and "
        "checksums where the bootloader looks for them, verify and write",
        "  $ kelvo image convert app.hex --fill 0xFF 0x08000000-0x0800FFFF --insert "
        "crc=CRC-32/ISO-HDLC,range=0x08000000-0x0800FFFB,at=0x0800FFFC,order=le -o app-crc.hex\n"
        "Subcommands: info, convert, verify; 'kelvo image SUBCOMMAND --help' for each.");
    CLI::App& image = *command.app;
    image.require_subcommand(1);
    const auto json = [parent = command.json](const Command& own) {
        return [parent, own = own.json] { return *parent || *own; };
    };

    const Command info = AddCommand(image, "info", "The ranges, size, gaps and start address",
                                    "  $ kelvo image info app.hex\n");
    auto infoInput = std::make_shared<InputOptions>();
    AddInputOptions(*info.app, *infoInput);
    info.app->callback(
        [&session, infoInput, isJson = json(info)] { RunInfo(session, *infoInput, isJson()); });

    const Command convert = AddCommand(
        image, "convert",
        "Read, move, crop, exclude, fill, insert checksums in the order given, and write",
        "  $ kelvo image convert app.hex --offset -0x08000000 -o app.bin\n");
    auto convertInput = std::make_shared<InputOptions>();
    auto options = std::make_shared<ConvertOptions>();
    CLI::App& app = *convert.app;
    AddInputOptions(app, *convertInput);
    app.add_option("-o,--output", options->output, "The file written (\"-\": standard output)")
        ->required()
        ->type_name("OUTPUT");
    app.add_option("--to", options->to,
                   "The output's format; by default from its extension in any case (.hex .ihex "
                   ".ihx: ihex, .srec .s19 .s28 .s37 .mot .s: srec, .bin .img .raw: bin, .c: c), "
                   "needed for another (ti-txt always); ihex for \"-o -\"")
        ->check(CLI::IsMember({"ihex", "srec", "bin", "ti-txt", "c"}))
        ->type_name("FORMAT");
    app.add_option("--c-name", options->cName,
                   "The prefix of a C output's names (default image): NAME_0[], NAME_0_ADDRESS, "
                   "NAME_0_LENGTH, ..., NAME_COUNT, NAME_START")
        ->check(Rule([](const std::string& name) { return CFunctionNameProblem(name); }, "NAME"))
        ->type_name("NAME");
    app.add_option("--record-size", options->recordSize, "Data bytes a record (default 16)")
        ->transform(NumberRule())
        ->check(CLI::Range(1, 250))
        ->type_name("N");
    app.add_option("--offset", options->offset, "Move every address by N (may be negative)")
        ->transform(OffsetRule())
        ->type_name("N")
        ->allow_extra_args(false);
    AddReadOption(app, "--crop", options->crops, RangeOf,
                  "Keep only the bytes in START-END (both included)")
        ->type_name("START-END");
    AddReadOption(app, "--exclude", options->excludes, RangeOf, "Drop the bytes in START-END")
        ->type_name("START-END");
    app.add_option_function<std::vector<std::string>>(
           "--fill",
           [convert = options.get()](const std::vector<std::string>& texts) {
               ReadFill(*convert, texts);
           },
           "Fill the gaps (within START-END when given) with BYTE; a binary output's gaps too")
        ->expected(1, 2)
        ->type_name("BYTE [START-END]");
    AddReadOption(app, "--insert", options->inserts, CheckOf,
                  "Compute a checksum over a range and store it: crc=MODEL|STM32|custom "
                  "(width= poly= init= refin= refout= xorout=), sum=8|16|32 (complement="
                  "none|ones|twos), xor=8, fletcher=16|32, adler=32 or length=N; range=START-END, "
                  "at=ADDRESS, order=le|be, feed=bytes|le16|be16|le32|be32. STM32: CRC-32/MPEG-2 "
                  "fed 32-bit little-endian words, stored little-endian")
        ->type_name("CHECK");
    app.callback([&session, convertInput, options, isJson = json(convert)] {
        RunConvert(session, *convertInput, *options, isJson());
    });

    const Command verify = AddCommand(
        image, "verify", "Check the values stored in an image; status 1 when one does not match",
        "  $ kelvo image verify app-crc.hex --check "
        "crc=CRC-32/ISO-HDLC,range=0x08000000-0x0800FFFB,at=0x0800FFFC,order=le\n");
    auto verifyInput = std::make_shared<InputOptions>();
    auto checks = std::make_shared<std::vector<ImageCheck>>();
    AddInputOptions(*verify.app, *verifyInput);
    AddReadOption(*verify.app, "--check", *checks, CheckOf,
                  "A CHECK as --insert of 'kelvo image convert' takes")
        ->required()
        ->type_name("CHECK");
    verify.app->callback([&session, verifyInput, checks, isJson = json(verify)] {
        RunVerify(session, *verifyInput, *checks, isJson());
    });
}

} // namespace kelvo::cli
