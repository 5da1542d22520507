#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/byte_input.h"
#include "cli/crc_check.h"
#include "cli/json_names.h"
#include "cli/program.h"

namespace kelvo::cli {
namespace {

struct NameRow {
    std::string name;
    std::string json;
};

// Valid UTF-8 as it stands, every other byte as \udcXX; the JSON escapes of any string.
TEST(JsonStringOfName, KeepsEveryByte) {
    const NameRow kRows[] = {
        {"", R"("")"},
        {"a.bin", R"("a.bin")"},
        {"lat\xe9.bin", R"("lat\udce9.bin")"},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
        {"\xe2\x82\xac\xf0\x9f\x98\x80", "\"\xe2\x82\xac\xf0\x9f\x98\x80\""},
        // Cut short, overlong, a surrogate, beyond U+10FFFF, a lone continuation byte.
        {"a\xc3", R"("a\udcc3")"},
        {"\xc0\x80", R"("\udcc0\udc80")"},
        {"\xed\xa0\x80", R"("\udced\udca0\udc80")"},
        {"\xf4\x90\x80\x80", R"("\udcf4\udc90\udc80\udc80")"},
        {"\x80z\xff", R"("\udc80z\udcff")"},
        {"\xe9\xc3\xa9", "\"\\udce9\xc3\xa9\""},
        // A name that spells an escape keeps its backslash escaped, apart from a byte's escape.
        {R"(\udce9)", R"("\\udce9")"},
        {"a\"b\\c\n\x01", R"("a\"b\\c\n\u0001")"},
    };
    for (const NameRow& row : kRows)
        EXPECT_EQ(JsonStringOfName(row.name), row.json) << row.name;
}

TEST(DumpWithNames, AddsTheListLast) {
    const nlohmann::ordered_json object{{"crc", {"CBF43926"}}, {"width", 32}};
    EXPECT_EQ(DumpWithNames(object, "files", {"a.bin", "b\xff"}),
              R"({"crc":["CBF43926"],"width":32,"files":["a.bin","b\udcff"]})");
    EXPECT_EQ(DumpWithNames(object, "files", {}), R"({"crc":["CBF43926"],"width":32,"files":[]})");
    EXPECT_EQ(DumpWithNames(nlohmann::ordered_json::object(), "files", {"a"}),
              R"({"files":["a"]})");
}

// Each item an object whose name comes first, carried as above, then its members in order.
TEST(DumpWithNamedItems, AddsTheObjectsLast) {
    const nlohmann::ordered_json object{{"width", 32}};
    const nlohmann::ordered_json ok{{"status", "OK"}, {"crc", "CBF43926"}};
    EXPECT_EQ(
        DumpWithNamedItems(object, "files", {{"a\n\xff.bin", ok}, {"b", {{"status", "FAILED"}}}}),
        R"({"width":32,"files":[{"name":"a\n\udcff.bin","status":"OK","crc":"CBF43926"},)"
        R"({"name":"b","status":"FAILED"}]})");
    EXPECT_EQ(DumpWithNamedItems(object, "files", {}), R"({"width":32,"files":[]})");
    EXPECT_EQ(DumpWithNamedItems(nlohmann::ordered_json::object(), "files",
                                 {{"c", nlohmann::ordered_json::object()}}),
              R"({"files":[{"name":"c"}]})");
}

// The lines of `crc --file` for names that would break a line, and `crc --check` reading them
// back: a backslash, a line feed and a carriage return are escaped, the line then starting with a
// backslash, as sha256sum writes them; the CRC of each file is asked for under its exact name.
TEST(SumsLine, ReadsBackEveryName) {
    struct Row {
        std::string name;
        std::string line;
        std::string shown; // in the OK line
    };
    const Row kRows[] = {
        {"plain.bin", "CBF43926 plain.bin", "plain.bin"},
        {" lead and trail ", "CBF43926  lead and trail ", " lead and trail "},
        {"a\\b", "\\CBF43926 a\\\\b", "a\\b"},
        {"trail\\", "\\CBF43926 trail\\\\", "trail\\"},
        {"n\nl", "\\CBF43926 n\\nl", "\\n\\nl"},
        {"c\rr", "\\CBF43926 c\\rr", "\\c\\rr"},
        {"b\\\n\\n", "\\CBF43926 b\\\\\\n\\\\n", "\\b\\\\\\n\\\\n"},
        {"lat\xe9\xff", "CBF43926 lat\xe9\xff", "lat\xe9\xff"},
    };
    char folder[] = "/tmp/kelvo-sums-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string sums = std::string(folder) + "/sums";
    std::string expected;
    {
        std::ofstream file(sums, std::ios::binary);
        for (const Row& row : kRows) {
            EXPECT_EQ(SumsLine("CBF43926", row.name), row.line) << row.name;
            file << SumsLine("CBF43926", row.name) << '\n';
            expected += row.shown + ": OK\n";
        }
    }
    std::ostringstream out;
    std::ostringstream err;
    Session session{0, out, err};
    std::vector<std::string> asked;
    CheckOptions options;
    options.digits = 8;
    CheckSums(session, sums, options, [&](const std::string& path) {
        asked.push_back(path);
        return std::string("CBF43926");
    });
    std::vector<std::string> names;
    for (const Row& row : kRows)
        names.push_back(row.name);
    EXPECT_EQ(asked, names);
    EXPECT_EQ(out.str(), expected);
    EXPECT_EQ(err.str(), "");
    EXPECT_EQ(session.status, 0);

    // JSON carries the names as every JSON name is carried.
    std::ostringstream json;
    Session jsonSession{0, json, err};
    options.json = true;
    CheckSums(jsonSession, sums, options, [](const std::string& path) -> std::string {
        if (path == "a\\b")
            throw InputError(path + ": Permission denied");
        return path == "n\nl" ? "00000000" : "CBF43926";
    });
    EXPECT_NE(json.str().find(R"({"name":"lat\udce9\udcff","status":"OK"})"), std::string::npos)
        << json.str();
    EXPECT_NE(json.str().find(R"({"name":"n\nl","status":"FAILED"})"), std::string::npos)
        << json.str();
    EXPECT_NE(json.str().find(R"({"name":"a\\b","status":"unreadable"})"), std::string::npos)
        << json.str();
    EXPECT_EQ(jsonSession.status, 1);
    std::remove(sums.c_str());
    rmdir(folder);
}

// Standard input is read once: a second line naming "-" fails as an unreadable file and does not
// read it again, which would give the CRC of nothing.
TEST(CheckSums, ReadsStandardInputOnce) {
    char folder[] = "/tmp/kelvo-sums-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string sums = std::string(folder) + "/sums";
    std::ofstream(sums, std::ios::binary) << "CBF43926 -\nCBF43926 -\n";
    std::ostringstream out;
    std::ostringstream err;
    Session session{0, out, err};
    CheckOptions options;
    options.digits = 8;
    int reads = 0;
    CheckSums(session, sums, options, [&](const std::string&) {
        ++reads;
        return std::string("CBF43926");
    });
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(out.str(), "-: OK\n-: FAILED open or read\n");
    EXPECT_EQ(err.str(), "kelvo: standard input: already read; it is read once\n"
                         "kelvo: WARNING: 1 listed file could not be read\n");
    EXPECT_EQ(session.status, 1);
    std::remove(sums.c_str());
    rmdir(folder);
}

// A warning is one line, however the SUMS file's name breaks it.
TEST(CheckSums, WarnsOnOneLine) {
    char folder[] = "/tmp/kelvo-sums-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string sums = std::string(folder) + "/s\nx";
    std::ofstream(sums, std::ios::binary) << "not a line\n";
    std::ostringstream out;
    std::ostringstream err;
    Session session{0, out, err};
    CheckOptions options;
    options.digits = 8;
    CheckSums(session, sums, options, [](const std::string&) { return std::string(); });
    const std::string shown = "\\" + std::string(folder) + "/s\\nx";
    EXPECT_EQ(err.str(), "kelvo: " + shown + ":1: not a line of a CRC, a blank and a file name\n" +
                             "kelvo: " + shown + ": no properly formatted CRC lines found\n");
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(session.status, 1);
    std::remove(sums.c_str());
    rmdir(folder);
}

// `crc --file` writes the lines `crc --check` reads, whatever the names hold.
TEST(CrcFile, WritesLinesCheckReadsBack) {
    char folder[] = "/tmp/kelvo-sums-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string names[] = {std::string(folder) + "/b\\c", std::string(folder) + "/n\nl",
                                 std::string(folder) + "/c\rr", std::string(folder) + "/plain"};
    std::vector<std::string> arguments{"crc", "--model", "crc-32"};
    std::string expected;
    for (const std::string& name : names) {
        std::ofstream(name, std::ios::binary) << "123456789";
        arguments.insert(arguments.end(), {"--file", name});
    }
    const std::string sums = std::string(folder) + "/sums";
    {
        std::ofstream file(sums, std::ios::binary);
        Session session{0, file, file};
        EXPECT_EQ(RunKelvo(arguments, session), 0);
    }
    std::ifstream written(sums, std::ios::binary);
    const std::string lines((std::istreambuf_iterator<char>(written)),
                            std::istreambuf_iterator<char>());
    EXPECT_EQ(lines, "\\CBF43926 " + std::string(folder) + "/b\\\\c\n" + "\\CBF43926 " +
                         std::string(folder) + "/n\\nl\n" + "\\CBF43926 " + std::string(folder) +
                         "/c\\rr\n" + "CBF43926 " + std::string(folder) + "/plain\n");
    std::ostringstream out;
    std::ostringstream err;
    Session session{0, out, err};
    EXPECT_EQ(RunKelvo({"crc", "--model", "crc-32", "--check", sums}, session), 0);
    EXPECT_EQ(out.str(), std::string(folder) + "/b\\c: OK\n" + "\\" + std::string(folder) +
                             "/n\\nl: OK\n" + "\\" + std::string(folder) + "/c\\rr: OK\n" +
                             std::string(folder) + "/plain: OK\n");
    EXPECT_EQ(err.str(), "");
    for (const std::string& name : names)
        std::remove(name.c_str());
    std::remove(sums.c_str());
    rmdir(folder);
}

} // namespace
} // namespace kelvo::cli
