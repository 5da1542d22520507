/*
 * Renders a CrcModel two ways for the crc commands: as one line of key=value text, and as an
 * ordered JSON object with the same fields in the same order. Both pass poly, init, xorout and
 * check through FormatCrcHex together with the model itself. A nameless model reads "custom" in
 * the line but null in the JSON.
 */
#include "cli/crc_output.h"

namespace kelvo::cli {

std::string ModelLine(const CrcModel& model) {
    const auto hex = [&](CrcValue value) { return FormatCrcHex(model, value); };
    const auto yesNo = [](bool value) { return value ? "true" : "false"; };
    return (model.name.empty() ? std::string("custom") : model.name) +
           " width=" + std::to_string(model.width) + " poly=" + hex(model.poly) +
           " init=" + hex(model.init) + " refin=" + yesNo(model.refin) +
           " refout=" + yesNo(model.refout) + " xorout=" + hex(model.xorout) +
           " check=" + hex(model.check);
}

nlohmann::ordered_json ModelJson(const CrcModel& model) {
    const auto hex = [&](CrcValue value) { return FormatCrcHex(model, value); };
    nlohmann::ordered_json object;
    object["name"] =
        model.name.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(model.name);
    object["width"] = model.width;
    object["poly"] = hex(model.poly);
    object["init"] = hex(model.init);
    object["refin"] = model.refin;
    object["refout"] = model.refout;
    object["xorout"] = hex(model.xorout);
    object["check"] = hex(model.check);
    return object;
}

} // namespace kelvo::cli
