// Every subcommand of kelvo, in process, on random argument vectors (options of the program mixed
// with random words) and random bytes as standard input. No crash and no hang; the exit status
// is 0, 1 or 2; a usage error is one line "kelvo: ..."; and a run that refused its input (said
// "kelvo: ..." on standard error) never ends with status 0.
#include <sys/mman.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/program.h"
#include "fuzz_input.h"

namespace {

void Require(bool condition) {
    if (!condition)
        __builtin_trap();
}

constexpr const char* kCommands[] = {"checksum", "find",     "crc",      "crc find",
                                     "convert",  "hex2text", "text2hex", "cell",
                                     "segments", "columns",  "divider",  "regression"};

// Words the subcommands know, so that random vectors reach past the parser.
constexpr const char* kWords[] = {
    "--json",    "-",           "--model",     "crc-32",    "CRC-16/MODBUS",
    "--width",   "8",           "16",          "--poly",    "1021",
    "--init",    "FFFF",        "--refin",     "--refout",  "--xorout",
    "--list",    "--aliases",   "--code",      "c",         "--name",
    "--file",    "--check",     "--not",       "--init8",   "--poly8",
    "--init16",  "--poly16",    "--dec",       "--hex",     "--char",
    "--bin",     "--mirror",    "--lit",       "--bit",     "A=1",
    "--count",   "--vin",       "--r1",        "--r2",      "--vref",
    "--max",     "--shl8",      "--separator", ",",         "--par",
    "--res",     "--uncovered", "--help",      "--version", "313233343536373839",
    "0x01,0x02", "4B37",        "0102:03",     "#......#",  "........",
    "--",        "--catalogue", "--bits",      "--at",      "-2",
    "0101_1",    "00000000000"};

[[nodiscard]] std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    const std::string command = kCommands[input.Take<std::uint8_t>() % std::size(kCommands)];
    std::vector<std::string> arguments;
    for (std::size_t start = 0; start <= command.size();) {
        const std::size_t blank = std::min(command.find(' ', start), command.size());
        arguments.push_back(command.substr(start, blank - start));
        start = blank + 1;
    }
    const int count = input.Take<std::uint8_t>() % 9;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t choice = input.Take<std::uint8_t>();
        if (choice < 160)
            arguments.push_back(kWords[choice % std::size(kWords)]);
        else
            arguments.push_back(input.Text(24));
    }
    // No file of the machine is read: --file and --check name a missing one or standard input.
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        if ((arguments[i] == "--file" || arguments[i] == "--check") && arguments[i + 1] != "-")
            arguments[i + 1] = "/nonexistent/" + std::to_string(i);
    }
    // Standard input is a descriptor: a file in memory holding the rest of the input.
    const int in = memfd_create("standard input", MFD_CLOEXEC);
    Require(in >= 0);
    const std::string rest = input.Rest();
    Require(write(in, rest.data(), rest.size()) == static_cast<ssize_t>(rest.size()));
    Require(lseek(in, 0, SEEK_SET) == 0);
    std::ostringstream out;
    std::ostringstream err;
    kelvo::cli::Session session{in, out, err};
    const int status = kelvo::cli::RunKelvo(arguments, session);
    close(in);

    Require(status == 0 || status == 1 || status == 2);
    const std::vector<std::string> errors = LinesOf(err.str());
    bool refused = false;
    for (const std::string& line : errors)
        refused = refused || line.starts_with("kelvo: ");
    if (status == 2)
        Require(errors.size() == 1 && refused);
    if (refused)
        Require(status != 0);
    return 0;
}
