#include "cli/json_names.h"

#include "core/codepage.h"

namespace kelvo::cli {

std::string JsonStringOfName(std::string_view name) {
    constexpr std::string_view kHexDigits = "0123456789abcdef";
    std::string json = "\"";
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t start = i;
        // The run ends at the first byte that does not start a valid character.
        while (i < name.size() && NextUtf8Char(name, i)) {
        }
        if (i > start) {
            const std::string run =
                nlohmann::json(std::string(name.substr(start, i - start))).dump();
            // Drops the two quotes that `dump()` put around the run.
            json.append(run, 1, run.size() - 2);
        }
        if (i < name.size()) {
            const auto byte = static_cast<unsigned char>(name[i++]);
            json += "\\udc";
            json += kHexDigits[byte >> 4];
            json += kHexDigits[byte & 0xF];
        }
    }
    return json + "\"";
}

namespace {

// `object`'s text with `member`, the text of a JSON value, added last under `key`.
std::string DumpWithMember(const nlohmann::ordered_json& object, const std::string& key,
                           const std::string& member) {
    std::string json = object.dump();
    // Removes the closing '}'. A comma is added only when the object already has members, so {}
    // becomes {"key":[...]} and {"a":1} becomes {"a":1,"key":[...]}.
    json.pop_back();
    return json + (object.empty() ? "" : ",") + nlohmann::json(key).dump() + ":" + member + "}";
}

} // namespace

std::string DumpWithNames(const nlohmann::ordered_json& object, const std::string& key,
                          const std::vector<std::string>& names) {
    std::string list = "[";
    for (const std::string& name : names)
        list += (list.size() > 1 ? "," : "") + JsonStringOfName(name);
    return DumpWithMember(object, key, list + "]");
}

std::string DumpWithNamedItems(const nlohmann::ordered_json& object, const std::string& key,
                               const std::vector<NamedItem>& items) {
    std::string list = "[";
    for (const NamedItem& item : items) {
        nlohmann::ordered_json members = item.members;
        // The item's own "name" member is dropped so that the name appears only once, taken from
        // `item.name`.
        members.erase("name");
        list += (list.size() > 1 ? "," : "") + DumpWithMember(nlohmann::ordered_json::object(),
                                                              "name", JsonStringOfName(item.name));
        if (!members.empty()) {
            // Drops the '}' of {"name":"x"}; `substr(1)` drops the '{' of the members, giving
            // {"name":"x","size":3}.
            list.pop_back();
            list += "," + members.dump().substr(1);
        }
    }
    return DumpWithMember(object, key, list + "]");
}

} // namespace kelvo::cli
