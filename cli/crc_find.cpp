#include <algorithm>
#include <memory>

#include "cli/commands.h"
#include "cli/crc_output.h"
#include "cli/frame_reader.h"
#include "core/crc/checksum_finder.h"
#include "core/crc/crc_code.h"
#include "core/crc/crc_model.h"

namespace kelvo::cli {
namespace {

struct FindOptions {
    std::vector<std::string> frames;
    std::vector<int> widths;
    int uncovered = 0;
    std::string code;
};

const char* FamilyName(crc::Family family) {
    switch (family) {
    case crc::Family::Crc:
        return "crc";
    case crc::Family::Sum:
        return "sum";
    case crc::Family::Xor:
        return "xor";
    case crc::Family::Fletcher16:
        return "fletcher16";
    case crc::Family::Fletcher32:
        return "fletcher32";
    case crc::Family::Adler32:
        return "adler32";
    case crc::Family::IntelHex:
        return "intel_hex";
    case crc::Family::ContactId:
        return "contact_id";
    }
    return "";
}

const char* PositionName(crc::ChecksumPosition position) {
    switch (position) {
    case crc::ChecksumPosition::End:
        return "end";
    case crc::ChecksumPosition::Start:
        return "start";
    case crc::ChecksumPosition::Apart:
        return "apart";
    }
    return "";
}

CrcModel ModelOf(const crc::FoundChecksum& found) {
    if (const CrcModel* known = found.name.empty() ? nullptr : FindModel(found.name))
        return *known;
    return crc::ModelOf(found.crc);
}

nlohmann::ordered_json FoundJson(const crc::FoundChecksum& found) {
    nlohmann::ordered_json object;
    object["family"] = FamilyName(found.family);
    const bool isCrc = found.family == crc::Family::Crc;
    object["name"] =
        found.name.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(found.name);
    object["width"] = found.width;
    const nlohmann::ordered_json none;
    const auto hex = [&](std::uint64_t value) {
        return nlohmann::ordered_json(FormatCrcHex(found.width, value));
    };
    object["poly"] = isCrc ? hex(found.crc.poly) : none;
    object["init"] = isCrc ? hex(found.crc.init) : none;
    object["refin"] = isCrc ? nlohmann::ordered_json(found.crc.refin) : none;
    object["refout"] = isCrc ? nlohmann::ordered_json(found.crc.refout) : none;
    object["xorout"] = isCrc ? hex(found.crc.xorout) : none;
    object["position"] = PositionName(found.framing.position);
    object["byte_order"] = found.framing.order == crc::ByteOrder::Big ? "big" : "little";
    object["skip_start"] = found.framing.skipStart;
    object["skip_end"] = found.framing.skipEnd;
    if (isCrc) {
        if (const auto boxes = crc::PanelBoxesFor(found.crc)) {
            object["panel_init"] = boxes->init;
            object["panel_poly"] = boxes->poly;
        }
        if (!found.sameAs.empty())
            object["same_as"] = found.sameAs;
        if (!found.initSteps.empty()) {
            nlohmann::ordered_json steps = nlohmann::ordered_json::array();
            for (std::size_t i = 0; i < found.initSteps.size(); ++i)
                steps.push_back(
                    {{"init", hex(found.initSteps[i])}, {"xorout", hex(found.xoroutSteps[i])}});
            object["other_pairs"] = found.pairsEquivalent ? "equivalent" : "undecided";
            object["pair_steps"] = steps;
        }
    }
    return object;
}

std::string FoundLine(const crc::FoundChecksum& found) {
    const nlohmann::ordered_json object = FoundJson(found);
    std::string line = found.name.empty() ? "custom" : found.name;
    for (const auto& [key, value] : object.items()) {
        if (key == "name" || key == "pair_steps" || value.is_null() || value.is_array())
            continue;
        line += " " + key + "=" + (value.is_string() ? value.get<std::string>() : value.dump());
    }
    return line;
}

void RunFind(Session& session, const FindOptions& options, bool json) {
    const std::vector<crc::Frame> frames = ReadFrames(session, options.frames);
    std::vector<crc::NamedCrc> catalogue;
    for (const CrcModel& model : Catalogue()) {
        if (model.width <= 64)
            catalogue.push_back({model.name,
                                 {model.width, static_cast<std::uint64_t>(model.poly),
                                  static_cast<std::uint64_t>(model.init), model.refin, model.refout,
                                  static_cast<std::uint64_t>(model.xorout)}});
    }
    crc::SearchOptions search;
    search.widths = options.widths;
    search.uncovered = options.uncovered;
    search.catalogue = catalogue;
    const crc::SearchResult result = crc::FindChecksum(frames, search);
    if (!options.code.empty()) {
        // One function a model, so that the output compiles as one file.
        std::vector<std::string> printed;
        for (const crc::FoundChecksum& found : result.found) {
            const CrcModel model = found.family == crc::Family::Crc ? ModelOf(found) : CrcModel{};
            if (found.family == crc::Family::Crc &&
                std::find(printed.begin(), printed.end(), CFunctionName(model)) == printed.end()) {
                printed.push_back(CFunctionName(model));
                session.out << GenerateCCode(model) << '\n';
            }
        }
    } else if (json) {
        nlohmann::ordered_json models = nlohmann::ordered_json::array();
        for (const crc::FoundChecksum& found : result.found)
            models.push_back(FoundJson(found));
        nlohmann::ordered_json object{{"models", models}};
        object["advice"] = result.advice.empty() ? nlohmann::ordered_json()
                                                 : nlohmann::ordered_json(result.advice);
        session.out << object.dump() << '\n';
    } else {
        for (const crc::FoundChecksum& found : result.found)
            session.out << FoundLine(found) << '\n';
    }
    session.out.flush();
    if (std::any_of(result.found.begin(), result.found.end(),
                    [](const crc::FoundChecksum& found) { return found.pairsEquivalent; }))
        session.err << "note: other_pairs=equivalent: other pairs of init and xorout give the same "
                       "CRC of every message (the polynomial has the factor x + 1); the pair "
                       "shown is the catalogue's, else init 0 or all ones where the group has "
                       "it\n";
    for (const crc::FoundChecksum& found : result.found) {
        if (!found.sameAs.empty()) {
            session.err << "note: " << found.name << " is the same CRC as";
            for (const std::string& name : found.sameAs)
                session.err << ' ' << name;
            session.err << '\n';
        }
    }
    if (!result.advice.empty()) {
        session.err << "advice: ";
        if (result.total > 1)
            session.err << result.total << " answers fit"
                        << (result.total > result.found.size()
                                ? ", the likeliest " + std::to_string(result.found.size()) +
                                      " shown"
                                : std::string())
                        << ". ";
        session.err << result.advice << '\n';
    } else if (result.total > 1) {
        session.err << "note: " << result.total
                    << " answers fit these frames; the likeliest comes first\n";
    }
    if (result.found.empty()) {
        if (result.advice.empty())
            session.err << "No checksum reproduces every frame. Tried " << result.tried << ".\n";
        session.status = 1;
    }
}

} // namespace

CLI::App* AddCrcFindCommand(CLI::App& crc, Session& session) {
    const Command command = AddCommand(
        crc, "find",
        "Which checksum a device uses, from a few frames: a CRC of any width 1 to 64 and bit "
        "order, or a sum, XOR, Fletcher, Adler-32, Intel HEX or Contact ID",
        "  $ kelvo crc find 48656C6C6F8289D1F7 0102030405060708090A0BE6BE2282 "
        "4B656C766F2043616C63756C61746F72ED576A01 00FF00FF00FF4FBD3CE8\n"
        "  CRC-32/ISO-HDLC family=crc width=32 poly=04C11DB7 init=FFFFFFFF refin=true "
        "refout=true xorout=FFFFFFFF position=end byte_order=little skip_start=0 skip_end=0\n"
        "Each FRAME holds its checksum at one end, in either byte order, or is written "
        "DATA:CHECKSUM; frames may differ in length. With no FRAME, one frame a line from "
        "standard input. Exit status 1 when nothing fits, with what was tried.");
    auto options = std::make_shared<FindOptions>();
    CLI::App& app = *command.app;
    app.add_option("FRAME", options->frames, "A frame as hex bytes (\"-\": standard input)")
        ->type_name("");
    app.add_option("--width", options->widths, "Only checksums of this width (repeatable)")
        ->check(CLI::Range(1, 64))
        ->allow_extra_args(false)
        ->type_name("W");
    app.add_option("--uncovered", options->uncovered,
                   "Up to N bytes at each end of a frame outside what the checksum covers")
        ->check(CLI::Range(0, 16))
        ->type_name("N");
    app.add_option("--code", options->code, "Print a C function for each CRC found")
        ->check(CLI::IsMember({"c"}))
        ->type_name("c");
    app.callback([&session, options, json = command.json] { RunFind(session, *options, *json); });
    return command.app;
}

} // namespace kelvo::cli
