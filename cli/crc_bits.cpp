/*
 * Runs the bit-string CRC command by parsing every DATA into a BitString first, so that one bad
 * string stops the run before anything is printed. Each string then goes to CrcOfBits, and its CRC
 * is printed as hex followed by its bits, or all results are gathered into one JSON object built
 * on ModelJson.
 */
#include "cli/crc_bits.h"

#include "cli/crc_output.h"
#include "core/checksum/bit_crc.h"
#include "core/parse/bit_strings.h"

namespace kelvo::cli {

void RunCrcOfBits(Session& session, const CrcModel& model, const std::vector<std::string>& data,
                  bool json) {
    if (data.empty())
        throw CLI::ValidationError("DATA", "--bits reads DATA as bit strings: give one or more");
    // Every DATA is read before any result is printed.
    std::vector<BitString> strings;
    for (const std::string& text : data) {
        Parsed<BitString> bits = ReadBitString(text);
        if (!bits.value)
            throw CLI::ValidationError("DATA", bits.problem);
        strings.push_back(std::move(*bits.value));
    }
    nlohmann::ordered_json crcs = nlohmann::ordered_json::array();
    nlohmann::ordered_json sent = nlohmann::ordered_json::array();
    for (const BitString& bits : strings) {
        const CrcValue crc = CrcOfBits(model, bits);
        std::string digits;
        // Writes the low model.width bits of the CRC, most significant first: with width 5 and crc
        // 0x13 the loop runs i = 4 down to 0 and gives "10011".
        for (int i = model.width - 1; i >= 0; --i)
            digits += ((crc >> i) & 1) != 0 ? '1' : '0';
        if (!json)
            session.out << FormatCrcHex(model, crc) << ' ' << digits << '\n';
        crcs.push_back(FormatCrcHex(model, crc));
        sent.push_back(digits);
    }
    if (json) {
        nlohmann::ordered_json object = ModelJson(model);
        object["crc"] = crcs;
        object["bits"] = sent;
        session.out << object.dump() << '\n';
    }
}

} // namespace kelvo::cli
