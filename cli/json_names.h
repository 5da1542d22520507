#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// File names in JSON output. A name is bytes and need not be UTF-8, while JSON text is: what is
// valid UTF-8 is written as it stands (escaped as any JSON string), and each other byte B as the
// escape \udcXX of U+DC00 + B (U+DC80 to U+DCFF). No valid UTF-8 holds those code points, so the
// name's bytes come back exactly; Python's json and os.fsencode() read it so ("surrogateescape").
namespace kelvo::cli {

// The JSON string of a name, quotes included.
[[nodiscard]] std::string JsonStringOfName(std::string_view name);

// The JSON text of `object` with the names as one more member, a list, last. The JSON library
// refuses such escapes, so the member is written beside it.
[[nodiscard]] std::string DumpWithNames(const nlohmann::ordered_json& object,
                                        const std::string& key,
                                        const std::vector<std::string>& names);

// An item of a list of named things: its name and its other members.
struct NamedItem {
    std::string name;
    nlohmann::ordered_json members;
};

// The JSON text of `object` with one more member, a list of objects, last: each item's "name"
// first, then its members.
[[nodiscard]] std::string DumpWithNamedItems(const nlohmann::ordered_json& object,
                                             const std::string& key,
                                             const std::vector<NamedItem>& items);

} // namespace kelvo::cli
