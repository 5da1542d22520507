/*
 * Registers kelvo image with its info, convert and verify subcommands, and hooks in compare and
 * dump. Options are parsed into shared InputOptions, ConvertOptions and check lists. Many go
 * through option functions that read and validate each value during parsing, so a bad value fails
 * before any file is opened. Each callback then runs RunInfo, RunConvert or RunVerify inside
 * Guarded. RunConvert checks the output format and record options before reading, then applies its
 * changes in a fixed order, whatever order the command line gives them in.
 */
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>
#include <memory>

#include "cli/commands.h"
#include "cli/image_commands.h"
#include "cli/image_inputs.h"
#include "core/crc/crc_code.h"
#include "core/hex_text.h"
#include "core/image/image_check.h"
#include "core/image/image_file.h"
#include "core/image/image_operations.h"
#include "core/parse/ranges.h"

namespace kelvo::cli {
namespace {

// The options of convert, each value read once as the command line is parsed.
struct ConvertOptions {
    // "-" means standard output, which also selects Intel HEX when --to is absent.
    std::string output;
    // Empty unless --to is given; otherwise one of the names that IsMember allows.
    std::string to;
    // CLI11 limits this to 1 to 255; CheckRecordForm tightens the limit for S-records.
    int recordSize = 16;
    // Added to every address; 0 skips the move.
    std::int64_t offset = 0;
    std::vector<AddressRange> crops;
    std::vector<AddressRange> excludes;
    // Besides filling gaps, this is the fill byte handed to the writer, which is 0xFF without it.
    std::optional<std::uint8_t> fill;
    // Set only by a second --fill word.
    std::optional<AddressRange> fillRange;
    std::vector<ImageCheck> inserts;
    // --unfill BYTE MINLEN, --split WIDTH:INDEX, --byte-swap 2|4.
    struct Unfill {
        std::uint8_t byte = 0;
        // ReadUnfill refuses 0, so the default is never below the accepted range.
        std::uint64_t minLength = 1;
    };
    struct Split {
        unsigned width = 2;
        // Always less than width once ReadSplit has run.
        unsigned index = 0;
    };
    std::optional<Unfill> unfill;
    std::optional<Split> split;
    // 0 means no swap; ReadByteSwap allows only 2 or 4.
    unsigned byteSwap = 0;
    // How the records are written and what they carry beside the data: 0 bits for the address
    // size the data needs, the start address given or dropped, the S0 header's text.
    int addressSize = 0;
    std::optional<Address> start;
    // CLI11 refuses --no-start together with --start.
    bool noStart = false;
    std::optional<std::string> header;
    // --c-name.
    std::optional<std::string> cName;
};

// Fits the reader signature of AddReadOption; an ImageCheckError is rethrown as a validation error
// naming the option and the offending text.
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
    // Each occurrence takes a single value, and the callback reads every text given, in order,
    // appending one T per text, so "--crop A --crop B" yields two ranges.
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
    // One occurrence gives at most two texts, so more can only come from repeating the option.
    if (texts.size() > 2)
        throw CLI::ValidationError("--fill", "is given more than once");
    // The byte is bounded: "255" and "0xFF" pass, while "256" or "0x100" fails.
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
    // The parsed first and last become an inclusive address range.
    options.fillRange = AddressRange{range.value->first, range.value->last};
}

// --unfill BYTE MINLEN; CLI11 has refused any other count of values.
void ReadUnfill(ConvertOptions& options, const std::vector<std::string>& texts) {
    const Parsed<std::uint64_t> byte = ReadNumberIn(texts[0], 0, 0xFF);
    if (!byte.value)
        throw CLI::ValidationError("--unfill", byte.problem + " (BYTE: 0 to 255 or 0x00 to 0xFF)");
    // MINLEN must be at least 1 and has no bound below the uint64 maximum.
    const Parsed<std::uint64_t> minLength =
        ReadNumberIn(texts[1], 1, std::numeric_limits<std::uint64_t>::max());
    if (!minLength.value)
        throw CLI::ValidationError("--unfill", minLength.problem + " (MINLEN: the shortest run)");
    options.unfill =
        ConvertOptions::Unfill{static_cast<std::uint8_t>(*byte.value), *minLength.value};
}

// --split WIDTH:INDEX, one value.
void ReadSplit(ConvertOptions& options, const std::vector<std::string>& texts) {
    const std::string& text = texts.front();
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos)
        throw CLI::ValidationError("--split", "'" + text + "': expected WIDTH:INDEX");
    // WIDTH runs from 2 to kMaxSplitWidth, and INDEX is then bounded by it: "4:3" passes and "4:4"
    // fails. Since WIDTH is at least 2, width - 1 cannot wrap.
    const Parsed<std::uint64_t> width = ReadNumberIn(text.substr(0, colon), 2, kMaxSplitWidth);
    if (!width.value)
        throw CLI::ValidationError("--split", "'" + text + "': WIDTH: " + width.problem);
    const Parsed<std::uint64_t> index = ReadNumberIn(text.substr(colon + 1), 0, *width.value - 1);
    if (!index.value)
        throw CLI::ValidationError("--split", "'" + text + "': INDEX: " + index.problem);
    options.split = ConvertOptions::Split{static_cast<unsigned>(*width.value),
                                          static_cast<unsigned>(*index.value)};
}

// --byte-swap 2|4, one value.
void ReadByteSwap(ConvertOptions& options, const std::vector<std::string>& texts) {
    // Any number is read first, so "3" gets the "2 or 4" message rather than a parse error.
    const Parsed<std::uint64_t> width = ReadNumber(texts.front());
    if (!width.value || (*width.value != 2 && *width.value != 4))
        throw CLI::ValidationError("--byte-swap",
                                   "'" + texts.front() + "': expected 2 or 4, the bytes of a word");
    options.byteSwap = static_cast<unsigned>(*width.value);
}

// The output's format: --to, else the output's extension in any case. Standard output, which has
// no name, is Intel HEX unless --to says otherwise.
[[nodiscard]] ImageFormat OutputFormat(const ConvertOptions& options) {
    // Relies on the IsMember check on --to having let through only format names.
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
    // extension() keeps the dot and only the last suffix, so "app.crc.HEX" gives ".hex" once
    // lowercased.
    std::string extension = std::filesystem::path(options.output).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [name, format] : kExtensions)
        if (extension == name)
            return format;
    // The message says why no format was found: there is no extension, the name is an ELF file, or
    // the extension is unknown.
    const std::string problem = extension.empty() ? "has no extension to tell its format"
                                : extension == ".elf"
                                    ? "names an ELF file, which kelvo does not write"
                                    : "has an extension that names no format";
    throw CLI::ValidationError("--output", "'" + options.output + "' " + problem +
                                               "; give --to ihex, srec, bin, ti-txt or c");
}

// The highest address records of `bits`-bit addresses hold (0: as the data needs).
[[nodiscard]] Address HighestAddress(int bits) {
    // 0 lets any 32-bit address through; 16 bits give 0xFFFF and 24 give 0xFFFFFF.
    return bits == 0 ? 0xFFFFFFFF : (Address{1} << bits) - 1;
}

// The most data bytes an S-record holds: 255 less its length byte, address and checksum.
[[nodiscard]] int LongestSRecord(int bits) {
    // 16-bit addresses leave 252 data bytes, 24-bit ones 251, and 32-bit ones or the default 0
    // leave 250.
    return 254 - (bits == 16 ? 2 : bits == 24 ? 3 : 4);
}

// Refuses the options of how records are written that the output's format cannot follow, before
// anything is read.
void CheckRecordForm(const ConvertOptions& options, ImageFormat format) {
    // Each test names the option at fault. The tests run in a fixed order, so when several options
    // are wrong, the first one here is reported.
    const int bits = options.addressSize;
    if (format == ImageFormat::Binary) {
        if (bits != 0)
            throw CLI::ValidationError("--address-size", "a binary output has no addresses");
        if (options.start)
            throw CLI::ValidationError("--start", "a binary output has no start address");
    }
    // TI-TXT and C have no address records to size, and TI-TXT no start address.
    if ((format == ImageFormat::TiTxt || format == ImageFormat::CArray) && bits != 0)
        throw CLI::ValidationError("--address-size", std::string("a ") +
                                                         std::string(ImageFormatName(format)) +
                                                         " output has no address records");
    if (format == ImageFormat::TiTxt && options.start)
        throw CLI::ValidationError("--start", "a ti-txt output has no start address");
    if (options.header && format != ImageFormat::SRecord)
        throw CLI::ValidationError("--header", "only S-records have a header record (S0)");
    if (format == ImageFormat::IntelHex && bits == 24)
        throw CLI::ValidationError("--address-size",
                                   "Intel HEX has 16-, 20- or 32-bit addresses, not 24");
    if (format == ImageFormat::SRecord && bits == 20)
        throw CLI::ValidationError("--address-size",
                                   "S-records have 16-, 24- or 32-bit addresses, not 20");
    // --record-size 251 without --address-size fails, since 0 bits is sized like 32 and allows
    // 250.
    if (format == ImageFormat::SRecord && options.recordSize > LongestSRecord(bits))
        throw CLI::ValidationError(
            "--record-size",
            "an S-record " +
                (bits == 0 ? std::string("holds")
                           : "of " + std::to_string(bits) + "-bit addresses holds") +
                " at most " + std::to_string(LongestSRecord(bits)) + " data bytes, not " +
                std::to_string(options.recordSize) +
                (bits == 0 ? "; --address-size 24 allows 251, 16 allows 252" : ""));
    // With 0 bits the bound is 0xFFFFFFFF.
    const Address highest = HighestAddress(bits);
    if (options.start && *options.start > highest)
        throw CLI::ValidationError("--start", FormatAddress(*options.start) +
                                                  " is past the highest address the records "
                                                  "hold, " +
                                                  FormatAddress(highest));
    // An S0 record's count byte also covers its 2 address bytes and its checksum, within 255 in
    // all.
    if (options.header && options.header->size() > 252)
        throw CLI::ValidationError("--header", "an S0 record holds up to 252 bytes of text, not " +
                                                   std::to_string(options.header->size()));
}

// The inputs hold no data at all.
[[nodiscard]] std::string NoDataRead(const InputOptions& options) {
    // With several inputs the message names none of them; with one, it names the file or standard
    // input.
    if (options.inputs.size() > 1)
        return "the inputs hold no data to write";
    return (options.inputs.front() == "-" ? "standard input" : options.inputs.front()) +
           " holds no data to write";
}

// An S0 header as info shows it: printable ASCII as it is, any other byte and the backslash as
// \xHH, so that the text is one line, ASCII and read back unambiguously.
[[nodiscard]] std::string ShownHeader(std::string_view header) {
    std::string shown;
    // The backslash itself is escaped, so a literal "\x41" in the header cannot be read back as an
    // escaped byte.
    for (const char c : header)
        shown += c == '\\' ? EscapedByte(static_cast<std::uint8_t>(c)) : ShownCharacter(c);
    return shown;
}

void RunInfo(Session& session, const InputOptions& options, bool json) {
    Guarded(session, [&] {
        // Every key is added whatever the image holds, with null for an absent start or header, so
        // the JSON has the same shape for every input.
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
        if (!image.header.empty())
            results.Text("header", ShownHeader(image.header));
        else
            results.Structured("header", nullptr);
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
    // The format and record options are checked before any input is read, so a bad option fails
    // without reading any input.
    const ImageFormat format = OutputFormat(options);
    CheckRecordForm(options, format);
    if (options.cName && format != ImageFormat::CArray)
        throw CLI::ValidationError("--c-name",
                                   "names the arrays of a C output, and the output is " +
                                       std::string(ImageFormatName(format)));
    Guarded(session, [&] {
        Image image = ReadInputs(input);
        // The changes make images of their own: the header is written as it was read.
        const std::string header = image.header;
        // A start address given or dropped replaces the inputs' before the offset moves it.
        if (options.start || options.noStart)
            image.start.reset();
        // A negative offset moves the data down: -0x08000000 moves address 0x08000000 to 0.
        if (options.offset != 0)
            image = Offset(std::move(image), options.offset);
        if (options.start)
            image.start = options.start;
        // Taken after the move but before crop and exclude, so the message can tell an empty input
        // apart from ranges that removed everything.
        const bool read = !image.Empty();
        if (!crops.empty())
            image = Crop(std::move(image), crops);
        if (!excludes.empty())
            image = Exclude(std::move(image), excludes);
        // An empty image written is surely a mistaken range, or the wrong input: the message
        // names the last change that left no data.
        std::string emptied = !read              ? NoDataRead(input)
                              : excludes.empty() ? "--crop leaves no data to write"
                              : crops.empty()    ? "--exclude leaves no data to write"
                                                 : "--crop and --exclude leave no data to write";
        if (options.unfill) {
            // `had` makes sure the message blames --unfill only when this step itself empties a
            // nonempty image.
            const bool had = !image.Empty();
            image = Unfill(std::move(image), options.unfill->byte, options.unfill->minLength);
            if (had && image.Empty())
                emptied = "--unfill leaves no data to write";
        }
        // Without a second --fill word, fillRange stays empty when passed on.
        if (fill)
            image = Fill(std::move(image), *fill, fillRange);
        if (options.split) {
            // As with --unfill, the message changes only when this step empties the image.
            const bool had = !image.Empty();
            image = Split(std::move(image), options.split->width, options.split->index);
            if (had && image.Empty())
                emptied = "--split leaves no data to write";
        }
        if (options.byteSwap != 0)
            image = ByteSwap(std::move(image), options.byteSwap);
        if (image.Empty())
            throw ImageError(emptied);
        Results results;
        std::vector<std::string> inserted;
        // Checks are inserted in the order given, on the image after every other change; each
        // inserted value is listed as name, address and value.
        for (const ImageCheck& check : inserts) {
            const CheckValue value = InsertCheck(image, check);
            inserted.push_back(check.name + " " + FormatAddress(check.at) + " " +
                               FormatCheckValue(check, value));
        }
        // The writer gets --fill's byte or else 0xFF, --header's text or else the header as read,
        // and --c-name or else "image".
        WriteImageFile(image, format,
                       {options.recordSize, fill.value_or(0xFF), options.addressSize,
                        options.header.value_or(header), options.cName.value_or("image")},
                       options.output);
        // Standard output holds the image itself with "-o -".
        if (options.output != "-" && (json || !inserted.empty())) {
            // Without --json, this report is reached only when some check was inserted.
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
        // Any mismatch leads to status 1, but the output still lists every check first.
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
        // JSON output is a single object with a checks array, dumped on one line.
        if (json)
            session.out << nlohmann::ordered_json{{"checks", list}}.dump() << '\n';
        else
            for (const std::string& line : lines)
                session.out << line << '\n';
        // Flushed before the error is written, so the listed lines come ahead of the mismatch
        // summary.
        session.out.flush();
        if (mismatches > 0) {
            WriteError(session, std::to_string(mismatches) + " of " +
                                    std::to_string(checks.size()) + " stored values do not match");
            session.status = 1;
        }
    });
}

} // namespace

void AddImageCommand(CLI::App& kelvo, Session& session) {
    const Command command = AddCommand(
        kelvo, "image",
        "Firmware images: read Intel HEX, S-records, binaries and ELF, fill, crop, put CRCs and "
        "checksums where the bootloader looks for them, verify, compare, dump and write",
        "  $ kelvo image convert app.hex --fill 0xFF 0x08000000-0x0800FFFF --insert "
        "crc=CRC-32/ISO-HDLC,range=0x08000000-0x0800FFFB,at=0x0800FFFC,order=le -o app-crc.hex\n"
        "Subcommands: info, convert, verify, compare, dump; 'kelvo image SUBCOMMAND --help' for "
        "each.");
    CLI::App& image = *command.app;
    // Exactly one subcommand is required, so a bare "kelvo image" fails.
    image.require_subcommand(1);
    // Builds, for each subcommand, a predicate that the callback calls after parsing. It
    // dereferences both json values only then, so --json given to either image or the subcommand
    // counts.
    const auto json = [parent = command.json](const Command& own) {
        return [parent, own = own.json] { return *parent || *own; };
    };

    const Command info =
        AddCommand(image, "info", "The ranges, size, gaps, start address and S0 header",
                   "  $ kelvo image info app.hex\n");
    // Shared ownership keeps the options' targets alive past this function for parsing and the
    // callback.
    auto infoInput = std::make_shared<InputOptions>();
    AddInputOptions(*info.app, *infoInput);
    info.app->callback(
        [&session, infoInput, isJson = json(info)] { RunInfo(session, *infoInput, isJson()); });

    const Command convert = AddCommand(
        image, "convert",
        "Read, then in this order whatever the order given: move, crop, exclude, unfill, fill, "
        "split, byte-swap, insert checksums (in the order given); then write",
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
    // How the records are written, their start address and header: after the changes.
    app.add_option("--record-size", options->recordSize,
                   "Data bytes a record (default 16): Intel HEX 1 to 255, S-records 1 to 250 "
                   "(251 with --address-size 24, 252 with 16)")
        ->transform(NumberRule())
        ->check(CLI::Range(1, 255))
        ->type_name("N");
    app.add_option("--address-size", options->addressSize,
                   "The records' address bits, by default as the data needs: Intel HEX 16 (no "
                   "extended address records), 20 (extended segment address records) or 32 "
                   "(extended linear address records); S-records 16 (S1, S9), 24 (S2, S8) or 32 "
                   "(S3, S7)")
        ->transform(NumberRule())
        ->check(CLI::Validator(
            [](const std::string& bits) {
                // Only the four sizes pass here; which of them a format allows is checked later in
                // CheckRecordForm.
                return bits == "16" || bits == "20" || bits == "24" || bits == "32"
                           ? std::string()
                           : bits + " bits is no address size; give 16, 20, 24 or 32";
            },
            "", ""))
        ->type_name("BITS");
    // The Option pointer is kept so that --no-start can exclude it.
    CLI::Option* start =
        app.add_option_function<Address>(
               "--start", [convert = options.get()](Address address) { convert->start = address; },
               "The start (execution) address written, instead of the inputs' one; --offset "
               "does not move it")
            ->transform(NumberRule())
            ->type_name("ADDRESS");
    app.add_flag("--no-start", options->noStart, "Write no start address")->excludes(start);
    app.add_option("--header", options->header,
                   "The text of the S-records' header record (S0), instead of the first input's")
        ->type_name("TEXT");
    // OffsetRule is used here because the value may be negative.
    app.add_option("--offset", options->offset, "Move every address by N (may be negative)")
        ->transform(OffsetRule())
        ->type_name("N")
        ->allow_extra_args(false);
    // RangeOf reads each START-END as the option is parsed.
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
                  "none|ones|twos), ones_sum=8|16|32 (end-around carry; complement=ones: "
                  "inverted), xor=8, fletcher=16|32, fletcher8=16, adler=32, length=N or "
                  "hash=sha256 (the "
                  "32-byte digest); range=START-END, at=ADDRESS, order=le|be, "
                  "feed=bytes|le16|be16|le32|be32. STM32: CRC-32/MPEG-2 fed 32-bit little-endian "
                  "words, stored little-endian")
        ->type_name("CHECK");
    // Unfill, split and byte swap.
    app.add_option_function<std::vector<std::string>>(
           "--unfill",
           [convert = options.get()](const std::vector<std::string>& texts) {
               ReadUnfill(*convert, texts);
           },
           "Remove the runs of BYTE at least MINLEN bytes long, the ends of the data too")
        ->expected(2)
        ->allow_extra_args(false)
        ->type_name("BYTE MINLEN");
    app.add_option_function<std::vector<std::string>>(
           "--split",
           [convert = options.get()](const std::vector<std::string>& texts) {
               ReadSplit(*convert, texts);
           },
           "Keep one memory of a WIDTH-byte bus (2 to 16): the bytes whose address modulo "
           "WIDTH is INDEX, at their address divided by WIDTH; the start address is kept")
        ->expected(1)
        ->allow_extra_args(false)
        ->type_name("WIDTH:INDEX");
    app.add_option_function<std::vector<std::string>>(
           "--byte-swap",
           [convert = options.get()](const std::vector<std::string>& texts) {
               ReadByteSwap(*convert, texts);
           },
           "Reverse the bytes of each 2- or 4-byte word aligned on its address (a byte at A "
           "goes to A XOR (N-1), cut words too); the start address is kept")
        ->expected(1)
        ->allow_extra_args(false)
        ->type_name("N");
    // RunConvert's checks throw CLI::ValidationError from inside the callback; only the reading
    // and writing run under Guarded.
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
    // Since --check is required, verify always has at least one check to count.
    AddReadOption(*verify.app, "--check", *checks, CheckOf,
                  "A CHECK as --insert of 'kelvo image convert' takes")
        ->required()
        ->type_name("CHECK");
    verify.app->callback([&session, verifyInput, checks, isJson = json(verify)] {
        RunVerify(session, *verifyInput, *checks, isJson());
    });
    // Compare and dump get the image command's own json value, for combining with their own flag.
    AddImageCompareCommand(image, session, command.json);
    AddImageDumpCommand(image, session, command.json);
}

} // namespace kelvo::cli
