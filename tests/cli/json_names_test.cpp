#include <gtest/gtest.h>

#include <string>

#include "cli/json_names.h"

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

} // namespace
} // namespace kelvo::cli
