// Runs the built kelvo over the command lines of cases.txt and compares its standard output,
// standard error and exit status with the expected ones; JSON output is parsed back and compared
// as an object. The example in each subcommand's --help is run as well.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

#include "cli/help_format.h"
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Case {
    int line = 0;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::string input;
    // Standard input read from this path instead of `input`.
    std::optional<std::string> inputPath;
    std::string output;
    std::string error;
    std::string json;
    std::vector<std::string> contained;
    int status = 0;
};

struct Outcome {
    std::string output;
    std::string error;
    int status = -1;
};

std::string WithDataFolder(std::string text) {
    for (std::size_t at; (at = text.find("@DATA@")) != std::string::npos;)
        text.replace(at, 6, KELVO_CLI_DATA);
    for (std::size_t at; (at = text.find("@LOCALES@")) != std::string::npos;)
        text.replace(at, 9, KELVO_CLI_LOCALES);
    return text;
}

// Words separated by blanks; '...' is taken as it stands, "..." with the escapes \" \\ \n \t,
// \xHH and \{N}X (X repeated N times). @DATA@ stands for the folder of the test files.
std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        std::string word;
        while (i < text.size() && text[i] != ' ') {
            const char c = text[i++];
            if (c == '\'') {
                const std::size_t end = text.find('\'', i);
                if (end == std::string::npos)
                    throw std::runtime_error("unclosed ' in: " + text);
                word += text.substr(i, end - i);
                i = end + 1;
            } else if (c == '"') {
                while (i < text.size() && text[i] != '"') {
                    char d = text[i++];
                    if (d == '\\' && i < text.size()) {
                        d = text[i++];
                        if (d == 'n')
                            d = '\n';
                        else if (d == 't')
                            d = '\t';
                        else if (d == 'x' && i + 2 <= text.size()) {
                            d = static_cast<char>(std::stoi(text.substr(i, 2), nullptr, 16));
                            i += 2;
                        } else if (d == '{') {
                            // \{N}X: the character X, N times.
                            const std::size_t close = text.find('}', i);
                            const std::size_t count = std::stoul(text.substr(i, close - i));
                            word.append(count - 1, text.at(close + 1));
                            d = text.at(close + 1);
                            i = close + 2;
                        }
                    }
                    word += d;
                }
                if (i >= text.size())
                    throw std::runtime_error("unclosed \" in: " + text);
                ++i;
            } else {
                word += c;
            }
        }
        words.push_back(WithDataFolder(word));
    }
    return words;
}

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// The file format is described at the top of cases.txt.
std::vector<Case> LoadCases() {
    std::ifstream file(KELVO_CLI_CASES);
    if (!file)
        throw std::runtime_error("cannot read " KELVO_CLI_CASES);
    std::vector<Case> cases;
    std::optional<Case> current;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::string tag = line.substr(0, line.find(' '));
        const std::string rest = line.size() > tag.size() ? line.substr(tag.size() + 1) : "";
        if (tag == "$") {
            if (current)
                throw std::runtime_error("line " + std::to_string(number) + ": case without ?");
            current = Case{};
            current->line = number;
            current->arguments = SplitWords(rest);
            continue;
        }
        if (!current)
            throw std::runtime_error("line " + std::to_string(number) + ": outside a case");
        if (tag == "env")
            current->environment.push_back(WithDataFolder(rest));
        else if (tag == "<")
            current->input += WithDataFolder(rest) + "\n";
        else if (tag == "<x")
            current->input += FromHex(rest);
        else if (tag == "<<")
            current->inputPath = WithDataFolder(rest);
        else if (tag == ">")
            current->output += WithDataFolder(rest) + "\n";
        else if (tag == "!")
            current->error += WithDataFolder(rest) + "\n";
        else if (tag == "=")
            current->json = WithDataFolder(rest);
        else if (tag == "~")
            current->contained.push_back(rest);
        else if (tag == "?") {
            current->status = std::stoi(rest);
            if (current->inputPath && !current->input.empty())
                throw std::runtime_error("line " + std::to_string(number) +
                                         ": both < and << give standard input");
            cases.push_back(*current);
            current.reset();
        } else {
            throw std::runtime_error("line " + std::to_string(number) + ": unknown " + tag);
        }
    }
    if (current)
        throw std::runtime_error("last case without ?");
    return cases;
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

int TempFile() {
    char name[] = "/tmp/kelvo-cli-test-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        throw std::runtime_error("mkstemp failed");
    unlink(name);
    return fd;
}

// Runs kelvo in the C locale unless the case sets its own environment; its standard output goes
// to `output` when that is given, and its standard input is `input` or the file or folder at
// `inputPath`.
Outcome RunKelvo(const std::vector<std::string>& arguments, const std::string& input,
                 const std::vector<std::string>& environment, std::optional<int> output = {},
                 const std::optional<std::string>& inputPath = {}) {
    const int in = inputPath ? open(inputPath->c_str(), O_RDONLY) : TempFile();
    if (in < 0)
        throw std::runtime_error("cannot open " + *inputPath);
    const int out = TempFile();
    const int err = TempFile();
    if (!inputPath) {
        if (write(in, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
            throw std::runtime_error("cannot write the input");
        lseek(in, 0, SEEK_SET);
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(in, 0);
        dup2(output.value_or(out), 1);
        dup2(err, 2);
        unsetenv("LANG");
        unsetenv("LC_NUMERIC");
        setenv("LC_ALL", "C", 1);
        for (const std::string& assignment : environment) {
            const std::size_t equals = assignment.find('=');
            setenv(assignment.substr(0, equals).c_str(), assignment.substr(equals + 1).c_str(), 1);
        }
        std::vector<char*> argv{const_cast<char*>(KELVO_CLI)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(KELVO_CLI, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    Outcome run;
    run.output = ReadAll(out);
    run.error = ReadAll(err);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    close(in);
    close(out);
    close(err);
    return run;
}

void PrintTo(const Case& row, std::ostream* out) {
    *out << "cases.txt:" << row.line << ": kelvo";
    for (const std::string& argument : row.arguments)
        *out << " " << argument;
}

class CliCase : public testing::TestWithParam<Case> {};

TEST_P(CliCase, PrintsWhatTheWindowShows) {
    const Case& expected = GetParam();
    const Outcome run =
        RunKelvo(expected.arguments, expected.input, expected.environment, {}, expected.inputPath);
    EXPECT_EQ(run.status, expected.status);
    EXPECT_EQ(run.error, expected.error);
    if (!expected.json.empty()) {
        ASSERT_EQ(run.output.find('\n'), run.output.size() - 1) << "not one line: " << run.output;
        EXPECT_EQ(nlohmann::json::parse(run.output), nlohmann::json::parse(expected.json))
            << run.output;
    } else if (!expected.contained.empty()) {
        for (const std::string& text : expected.contained)
            EXPECT_NE(run.output.find(text), std::string::npos) << text << "\nin:\n" << run.output;
    } else {
        EXPECT_EQ(run.output, expected.output);
    }
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
    std::string name = "line" + std::to_string(info.param.line);
    if (!info.param.arguments.empty()) {
        for (char c : info.param.arguments.front())
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, CliCase, testing::ValuesIn(LoadCases()), CaseName);

// The example in a subcommand's help: "  $ kelvo ARGS" and the lines it prints, indented by two
// and folded to fit the help.
class HelpExample : public testing::TestWithParam<const char*> {};

TEST_P(HelpExample, IsARealRun) {
    std::vector<std::string> helpArguments = SplitWords(GetParam());
    helpArguments.push_back("--help");
    const Outcome help = RunKelvo(helpArguments, "", {});
    ASSERT_EQ(help.status, 0);
    std::istringstream lines(help.output);
    std::string line;
    while (std::getline(lines, line) && line.rfind("  $ kelvo ", 0) != 0) {
    }
    ASSERT_FALSE(line.empty()) << "no example in:\n" << help.output;
    // A command folded to fit the help continues after " \\", as the shell reads it.
    std::string command = line.substr(10);
    while (command.ends_with(" \\") && std::getline(lines, line))
        command =
            command.substr(0, command.size() - 2) + " " + line.substr(line.find_first_not_of(' '));
    const std::vector<std::string> arguments = SplitWords(command);
    std::string shown;
    while (std::getline(lines, line) && (line.empty() || line.rfind("  ", 0) == 0))
        shown += line + "\n";
    const Outcome example = RunKelvo(arguments, "", {});
    EXPECT_EQ(example.status, 0);
    // What it prints, indented by two and folded as the help folds every line.
    std::string printed;
    std::istringstream output(example.output);
    while (std::getline(output, line))
        printed += (line.empty() ? "" : "  " + line) + "\n";
    EXPECT_EQ(
        kelvo::cli::FoldHelp(printed, kelvo::cli::kHelpColumns, kelvo::cli::kHelpDescriptionColumn),
        shown);
    EXPECT_EQ(example.error, "");
}

INSTANTIATE_TEST_SUITE_P(Subcommands, HelpExample,
                         testing::Values("checksum", "find", "crc", "crc find", "convert",
                                         "hex2text", "text2hex", "cell", "segments", "columns",
                                         "divider", "regression"));

// A file whose name is not UTF-8 is read and named like any other: in JSON text, each byte that
// is not part of valid UTF-8 is the escape \udcXX (U+DC80 to U+DCFF), the rest as it stands.
class NameNotUtf8 : public testing::Test {
  protected:
    void SetUp() override {
        char folder[] = "/tmp/kelvo-cli-names-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        folder_ = folder;
        path_ = folder_ + "/lat\xe9 \xc3\xa9\xff.bin";
        std::ofstream(path_, std::ios::binary) << "123456789";
        std::ofstream(folder_ + "/sums", std::ios::binary) << "CBF43926 " << path_ << "\n";
    }
    void TearDown() override {
        unlink(path_.c_str());
        unlink((folder_ + "/sums").c_str());
        rmdir(folder_.c_str());
    }
    // The name's bytes E9 and FF, which are no UTF-8, escaped; "é" (C3 A9) as it stands.
    std::string JsonName() const { return folder_ + "/lat\\udce9 \xc3\xa9\\udcff.bin"; }

    std::string folder_;
    std::string path_;
};

TEST_F(NameNotUtf8, IsEscapedInJson) {
    const Outcome crc = RunKelvo({"crc", "--json", "--model", "crc-32", "--file", path_}, "", {});
    EXPECT_EQ(crc.status, 0);
    EXPECT_EQ(crc.error, "");
    EXPECT_NE(crc.output.find("\"crc\":[\"CBF43926\"]"), std::string::npos) << crc.output;
    EXPECT_NE(crc.output.find("\"files\":[\"" + JsonName() + "\"]}\n"), std::string::npos)
        << crc.output;
    const Outcome checksum = RunKelvo({"checksum", "--json", "--file", path_}, "", {});
    EXPECT_EQ(checksum.status, 0);
    EXPECT_EQ(checksum.error, "");
    EXPECT_NE(checksum.output.find("\"digits\":18"), std::string::npos) << checksum.output;
}

TEST_F(NameNotUtf8, IsCheckedAndPrintedAsItsBytes) {
    const Outcome plain = RunKelvo({"crc", "--model", "crc-32", "--file", path_}, "", {});
    EXPECT_EQ(plain.output, "CBF43926 " + path_ + "\n");
    EXPECT_EQ(plain.status, 0);
    const Outcome check =
        RunKelvo({"crc", "--model", "crc-32", "--check", folder_ + "/sums"}, "", {});
    EXPECT_EQ(check.output, path_ + ": OK\n");
    EXPECT_EQ(check.error, "");
    EXPECT_EQ(check.status, 0);
}

// A result that cannot be written is an error, whatever printed it.
class FullDevice : public testing::TestWithParam<const char*> {};

TEST_P(FullDevice, IsAWriteError) {
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    const Outcome run = RunKelvo(SplitWords(GetParam()), "", {}, full);
    close(full);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.error, "kelvo: write error: No space left on device\n");
}

INSTANTIATE_TEST_SUITE_P(Outputs, FullDevice,
                         testing::Values("crc --model crc-32 31", "--help", "--version",
                                         "checksum 31", "crc --list", "crc find --help",
                                         "convert --json --hex 41"));

// Ignores SIGPIPE while it lives, as a program that runs kelvo may (Python does), so that writing
// to a closed pipe fails with EPIPE instead of ending the writer.
class IgnoredBrokenPipes {
  public:
    IgnoredBrokenPipes() : previous_(signal(SIGPIPE, SIG_IGN)) {}
    ~IgnoredBrokenPipes() { signal(SIGPIPE, previous_); }
    IgnoredBrokenPipes(const IgnoredBrokenPipes&) = delete;
    IgnoredBrokenPipes& operator=(const IgnoredBrokenPipes&) = delete;

  private:
    sighandler_t previous_;
};

// A reader that has closed the pipe wanted no more: no message, and no status 0 either.
TEST(ClosedPipe, EndsQuietly) {
    for (const bool ignored : {false, true}) {
        SCOPED_TRACE(ignored ? "SIGPIPE ignored" : "SIGPIPE default");
        std::optional<IgnoredBrokenPipes> guard;
        if (ignored)
            guard.emplace();
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        close(ends[0]);
        const Outcome run = RunKelvo({"crc", "--list"}, "", {}, ends[1]);
        close(ends[1]);
        EXPECT_EQ(run.error, "");
        EXPECT_NE(run.status, 0);
    }
}

} // namespace
