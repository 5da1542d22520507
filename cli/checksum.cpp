/*
 * Adds the "checksum" subcommand, which computes eight checksums of hex data given as an argument,
 * read from standard input, or taken from a file's bytes. The CRC box texts are converted from
 * UTF-8 to the program's bytes before the core sees them. A file's bytes go piece by piece into a
 * ChecksumAccumulator, while text is filtered down to hex digits and handed whole to
 * ComputeChecksums. Both paths report the digit count and the checksum texts. A ConversionError or
 * FloatError becomes the run's message and exit status 1 instead of escaping.
 */
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/byte_input.h"
#include "cli/commands.h"
#include "cli/panel_crc_boxes.h"
#include "core/checksum_panel/checksum_accumulator.h"
#include "core/codepage.h"
#include "core/digit_filters.h"

namespace kelvo::cli {
namespace {

// The parsed options; the four CRC texts are kept here as typed and converted in RunChecksum.
struct ChecksumOptions {
    std::string data;
    std::string file;
    ChecksumParameters parameters;
    bool inverted = false;
};

// The data box's results of a file's bytes, read a piece at a time so that any size fits in
// memory.
std::uint64_t ChecksumsOfFile(Session& session, const std::string& path,
                              const ChecksumParameters& parameters, bool inverted,
                              ChecksumResults& checksums, std::optional<std::string>& message) {
    // Pieces are added as they arrive and Finish runs only after the last one. An unreadable file
    // throws InputError out of ReadPieces before any result is set.
    ChecksumAccumulator data(parameters);
    ReadPieces(session, path, [&data](std::string_view piece) {
        data.AddBytes({reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()});
    });
    // If Finish throws, the results it has already set stay in `checksums` and the error text
    // becomes the message.
    message = RunGuarded([&] { data.Finish(inverted, checksums); });
    return data.DigitCount();
}

void RunChecksum(Session& session, const ChecksumOptions& options, bool json) {
    // Each box text goes through BytesFromUtf8 so that the core receives the same bytes a box
    // would hold.
    const ChecksumParameters parameters{
        BytesFromUtf8(options.parameters.init8), BytesFromUtf8(options.parameters.poly8),
        BytesFromUtf8(options.parameters.init16), BytesFromUtf8(options.parameters.poly16)};
    ChecksumResults checksums;
    std::optional<std::string> message;
    std::uint64_t digits = 0;
    // DATA and --file exclude each other, and the callback requires one of them, so exactly one
    // branch has input.
    if (!options.file.empty()) {
        digits = ChecksumsOfFile(session, options.file, parameters, options.inverted, checksums,
                                 message);
    } else {
        // A text is cleaned as the data box cleans it.
        const std::string data = KeepHexDigits(ReadText(session, options.data));
        message =
            RunGuarded([&] { ComputeChecksums(data, parameters, options.inverted, checksums); });
        // The count of hex digits after filtering, so the help's "313233343536373839" gives 18.
        digits = data.size();
    }

    Results results;
    results.Number("digits", static_cast<long long>(digits));
    results.Text("sum_of_bytes", checksums.sumOfBytes);
    results.Text("sum_of_half_bytes_ascii", checksums.sumOfHalfBytesAscii);
    results.Text("xor", checksums.xorOfBytes);
    results.Text("crc8", checksums.crc8);
    results.Text("crc8_rotated", checksums.crc8Rotated);
    results.Text("intel_hex", checksums.intelHex);
    results.Text("crc16", checksums.crc16);
    results.Text("contact_id", checksums.contactId);
    Report(session, json, results, message);
}

} // namespace

void AddChecksumCommand(CLI::App& kelvo, Session& session) {
    const Command command = AddCommand(
        kelvo, "checksum",
        "The eight checksums of hex data: sums, XOR, CRC-8, Intel HEX, CRC-16, Contact ID",
        "  $ kelvo checksum 313233343536373839\n"
        "  digits 18\n"
        "  sum_of_bytes DD\n"
        "  sum_of_half_bytes_ascii A8\n"
        "  xor 31\n"
        "  crc8 A1\n"
        "  crc8_rotated 76\n"
        "  intel_hex 23\n"
        "  crc16 D4F9\n"
        "  contact_id 3\n"
        "Results are empty for an odd number of digits or none.");
    auto options = std::make_shared<ChecksumOptions>();
    CLI::App& app = *command.app;
    CLI::Option* data = app.add_option("DATA", options->data,
                                       "Hex digits, two a byte; everything else is dropped "
                                       "(\"-\": standard input)")
                            ->type_name("");
    CLI::Option* file =
        app.add_option("--file", options->file, "Take the bytes of this file as the data")
            ->type_name("PATH");
    // The parser refuses a command line that gives both.
    data->excludes(file);
    AddCrcBoxOption(app, "--init8", options->parameters.init8, "CRC-8 initial value, hex",
                    kCrc8BoxLength);
    AddCrcBoxOption(app, "--poly8", options->parameters.poly8,
                    "CRC-8 polynomial, reflected and shifted left by one (18: 1-Wire)",
                    kCrc8BoxLength);
    AddCrcBoxOption(app, "--init16", options->parameters.init16,
                    "CRC-16 initial value, hex (0000: ARC, FFFF: MODBUS)", kCrc16BoxLength);
    AddCrcBoxOption(app, "--poly16", options->parameters.poly16, "CRC-16 polynomial, reflected",
                    kCrc16BoxLength);
    app.add_flag("--not", options->inverted, "Invert every result except the XOR");
    // The option pointers are captured so the callback can see which one was given. Neither option
    // is marked required because either one will do, so the case with none is refused here.
    app.callback([&session, options, json = command.json, data, file] {
        if (data->count() == 0 && file->count() == 0)
            throw CLI::RequiredError("DATA or --file");
        RunChecksum(session, *options, *json);
    });
}

} // namespace kelvo::cli
