/*
 * Implements `kelvo crc find`: AddCrcFindCommand registers the options into a shared FindOptions,
 * and its callback hands them to RunFind. RunFind reads the frames as hex bytes, text lines or bit
 * strings and checks their count and any --at offset. It then fills IdentifyOptions and calls
 * IdentifyChecksum or IdentifyBitChecksum. The resulting Identification is printed as C functions,
 * as one JSON object built by FoundJson, or as FoundLine text. Notes and advice then go to the
 * error stream, taken from the result's flags and counts, and session.status becomes 1 when
 * nothing fits or the first answer is not confirmed.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "cli/commands.h"
#include "cli/crc_output.h"
#include "cli/frame_reader.h"
#include "cli/text_arguments.h"
#include "core/checksum_panel/panel_boxes.h"
#include "core/crc/crc_code.h"
#include "core/crc/crc_model.h"
#include "core/gf2/factoring.h"
#include "core/identification/bit_frames.h"
#include "core/identification/identify.h"
#include "core/identification/presentation.h"
#include "core/parse/bit_strings.h"

namespace kelvo::cli {
namespace {

// Filled by the CLI11 options in AddCrcFindCommand; `at` stays empty unless --at was given, and
// `code` stays empty unless --code was.
struct FindOptions {
    std::vector<std::string> frames;
    bool text = false;
    bool bits = false;
    std::vector<int> widths;
    int uncovered = 0;
    std::optional<std::int64_t> at;
    bool catalogueOnly = false;
    bool solveAll = false;
    std::string code;
};

// Gives the value of the "position" key, shared by the JSON and the text lines.
const char* PositionName(ChecksumPosition position) {
    switch (position) {
    case ChecksumPosition::End:
        return "end";
    case ChecksumPosition::Start:
        return "start";
    case ChecksumPosition::Apart:
        return "apart";
    case ChecksumPosition::Inside:
        return "inside";
    }
    // Reached only for a value outside the four enumerators, which gives an empty position.
    return "";
}

// 2^-bits with one significant digit: "6e-8"; "1" when random checksums would fit as well.
std::string ProbabilityText(int bits) {
    if (bits <= 0)
        return "1";
    char text[32];
    // %.0e rounds to one significant digit: bits 24 gives 2^-24, about 5.96e-8, printed as
    // "6e-08", and bits 116 gives "1e-35".
    std::snprintf(text, sizeof text, "%.0e", std::exp2(-bits));
    std::string probability = text;
    // Drop the exponent's sign padding: "6e-08" becomes "6e-8".
    const std::size_t e = probability.find("e-");
    if (e != std::string::npos) {
        // `digits` points at the first exponent digit that is not zero, so only leading zeros are
        // erased; "1e-100" keeps all of its digits.
        const std::size_t digits = probability.find_first_not_of('0', e + 2);
        probability.erase(e + 2, digits - (e + 2));
    }
    return probability;
}

// Explains why a narrower answer listed under a wider one also fits; the cases are tested in this
// order, so multipleOfNarrower wins over dividesWider.
std::string Because(const IdentifiedChecksum& narrow) {
    if (narrow.multipleOfNarrower)
        return "its polynomial is a multiple of this CRC's, and its field's bits beyond this "
               "CRC's width are the same in every frame: the frames give no evidence for them";
    if (narrow.dividesWider)
        return narrow.framing.encoding == FieldEncoding::Bits
                   ? "its polynomial divides the wider CRC's, over the bits before its field"
                   : "its polynomial divides the wider CRC's, over the bytes before its field";
    return "its checksum field lies inside the wider answer's";
}

// Builds one answer's JSON with a fixed key order; keys that only a CRC has are null for other
// families, and also_holds recurses, so each nested answer has the same keys plus "because".
nlohmann::ordered_json FoundJson(const IdentifiedChecksum& found) {
    nlohmann::ordered_json object;
    object["family"] = NamesOf(found.family).key;
    const bool isCrc = found.family == ChecksumFamily::Crc;
    const std::string name = NameOf(found);
    // An answer without a catalogue name gets null here; FoundLine shows it as "custom" instead.
    object["name"] = name.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(name);
    object["width"] = found.width;
    const nlohmann::ordered_json none;
    const auto hex = [&](CrcValue value) {
        return nlohmann::ordered_json(FormatCrcHex(found.width, value));
    };
    object["poly"] = isCrc ? hex(found.crc.poly) : none;
    object["init"] = isCrc ? hex(found.crc.init) : none;
    object["refin"] = isCrc ? nlohmann::ordered_json(found.crc.refin) : none;
    object["refout"] = isCrc ? nlohmann::ordered_json(found.crc.refout) : none;
    object["xorout"] = isCrc ? hex(found.crc.xorout) : none;
    // A bit string has no bytes nor words to feed.
    object["feed"] = isCrc && found.framing.encoding != FieldEncoding::Bits
                         ? nlohmann::ordered_json(std::string(DataFeedName(found.feed)))
                         : none;
    object["position"] = PositionName(found.framing.position);
    // Any byte order other than Big prints as "little".
    object["byte_order"] = found.framing.order == ByteOrder::Big ? "big" : "little";
    object["skip_start"] = found.framing.skipStart;
    object["skip_end"] = found.framing.skipEnd;
    const bool inside = found.framing.position == ChecksumPosition::Inside;
    // offset and field apply only to a field inside the frame, and bit_offset applies only to a
    // partial framing.
    object["offset"] = inside ? nlohmann::ordered_json(found.framing.offset) : none;
    object["field"] = !inside                                      ? none
                      : found.framing.cover == FieldCover::LeftOut ? "left_out"
                                                                   : "zero";
    object["bit_offset"] =
        found.framing.partial ? nlohmann::ordered_json(found.framing.bitShift) : none;
    object["encoding"] = found.framing.encoding == FieldEncoding::HexText ? "hex_text"
                         : found.framing.encoding == FieldEncoding::Bits  ? "bits"
                                                                          : "binary";
    object["separator"] =
        found.framing.separator
            ? nlohmann::ordered_json(std::string(1, static_cast<char>(*found.framing.separator)))
            : none;
    object["redundancy_bits"] = found.redundancyBits;
    object["p_random"] = ProbabilityText(found.redundancyBits);
    object["confidence"] = Confirmed(found) ? "confirmed" : "possible";
    // Given only when the answer is undecided for a single length and that length is known, that
    // is, positive.
    object["holds_for_length"] = found.undecided == Undecided::OneLength && found.holdsForLength > 0
                                     ? nlohmann::ordered_json(found.holdsForLength)
                                     : none;
    // Every answer has every key: null (or an empty list) where it does not apply.
    const auto boxes = isCrc ? PanelBoxesFor(found.crc) : std::nullopt;
    object["panel_init"] = boxes ? nlohmann::ordered_json(boxes->init) : none;
    object["panel_poly"] = boxes ? nlohmann::ordered_json(boxes->poly) : none;
    object["same_as"] = found.sameAs;
    nlohmann::ordered_json steps = nlohmann::ordered_json::array();
    // initSteps and xoroutSteps are read pairwise by index, so each init step needs an xorout step
    // at the same index.
    for (std::size_t i = 0; i < found.initSteps.size(); ++i)
        steps.push_back({{"init", hex(found.initSteps[i])}, {"xorout", hex(found.xoroutSteps[i])}});
    // other_pairs is null when there are no steps; otherwise it says whether the other init and
    // xorout pairs give the same CRCs or are still undecided.
    object["other_pairs"] = found.initSteps.empty() ? none
                            : found.pairsEquivalent ? nlohmann::ordered_json("equivalent")
                                                    : nlohmann::ordered_json("undecided");
    object["pair_steps"] = steps;
    nlohmann::ordered_json implied = nlohmann::ordered_json::array();
    for (const IdentifiedChecksum& narrow : found.alsoHolds) {
        nlohmann::ordered_json narrowObject = FoundJson(narrow);
        narrowObject["because"] = Because(narrow);
        implied.push_back(std::move(narrowObject));
    }
    object["also_holds"] = std::move(implied);
    return object;
}

// With --code: each answer's C function ("code"), null for one that is no CRC.
void AddCode(nlohmann::ordered_json& object, const IdentifiedChecksum& found) {
    // Walks alsoHolds in step with the JSON from FoundJson, whose also_holds array has one entry
    // for each narrower answer, in the same order.
    object["code"] = found.family == ChecksumFamily::Crc
                         ? nlohmann::ordered_json(GenerateCCode(found.crc))
                         : nlohmann::ordered_json();
    for (std::size_t i = 0; i < found.alsoHolds.size(); ++i)
        AddCode(object["also_holds"][i], found.alsoHolds[i]);
}

std::string FoundLine(const IdentifiedChecksum& found) {
    // The text line is derived from the JSON object, so both outputs carry the same values.
    const nlohmann::ordered_json object = FoundJson(found);
    const std::string name = NameOf(found);
    std::string line = name.empty() ? "custom" : name;
    // Every scalar key becomes key=value in FoundJson's order. Null keys and arrays (same_as,
    // pair_steps, also_holds) are left out. Strings print without quotes, while numbers and
    // booleans print as JSON, for example width=32 refin=true.
    for (const auto& [key, value] : object.items()) {
        if (key == "name" || value.is_null() || value.is_array())
            continue;
        line += " " + key + "=" + (value.is_string() ? value.get<std::string>() : value.dump());
    }
    return line;
}

// "3 more frames", "1 more frame".
std::string MoreFramesText(int frames) {
    return std::to_string(frames) + " more frame" + (frames == 1 ? "" : "s");
}

// Turns the identification's advice code into one sentence; the note about unsolved wider CRCs is
// appended only in the MoreFrames case.
std::string AdviceText(const Identification& result) {
    // Wider CRCs may be missing beside the narrower answers found.
    const std::string unsolved =
        result.tooLongToFactor
            ? " CRCs wider than " + std::to_string(kFactoredAtAnyLength) +
                  " bits were not solved for: the frames leave their polynomial among the "
                  "divisors of a single combination of them, too long to factor; one more frame "
                  "of a length already given solves for them."
            : "";
    switch (result.advice) {
    case IdentificationAdvice::None:
        return "";
    case IdentificationAdvice::Copies:
        return "The frames are copies of one another: give frames with other contents.";
    case IdentificationAdvice::PolynomialOpen:
        return "The frames leave the CRC polynomial open: give two frames of one length or three "
               "frames in all.";
    case IdentificationAdvice::TooLongToFactor:
        return "The frames leave the CRC polynomial among the divisors of a single combination "
               "of them, too long to factor: give one more frame of a length already given.";
    case IdentificationAdvice::MoreFrames:
        // This case reads found.front(), so it relies on at least one answer being present.
        return "Not confirmed (redundancy " + std::to_string(result.found.front().redundancyBits) +
               " bits: random checksums fit with probability " +
               ProbabilityText(result.found.front().redundancyBits) +
               "): " + MoreFramesText(result.moreFrames) +
               " of other lengths would confirm the first answer, or show it a coincidence." +
               unsolved;
    case IdentificationAdvice::WiderMultiple:
        return "Not confirmed: a wider CRC whose polynomial is a multiple of the first one's fits "
               "too (listed under it), and its field's bits beyond the first one's width, zero in "
               "every frame, do not yet rule it out: " +
               MoreFramesText(result.moreFrames) + " would, or show the wider one the device's.";
    case IdentificationAdvice::NarrowerDivisor:
        return "Not confirmed: a narrower CRC listed under the first answer, whose polynomial "
               "divides its own, fits nearly as surely, and the first answer's bits beyond it "
               "could fit by chance: " +
               MoreFramesText(result.moreFrames) + " would decide between them.";
    case IdentificationAdvice::Rivals:
        return "Not confirmed: other answers fit these frames as surely and give other checksums "
               "of other messages; give frames with other contents to tell them apart.";
    case IdentificationAdvice::InitOpen:
        // With init and xorout open, an unconfirmed first answer holds only for its length:
        // holdsForLength 20 gives "holds for 20-byte messages only".
        if (!Confirmed(result.found.front())) {
            const std::size_t length = result.found.front().holdsForLength;
            return "Not confirmed: frames of one length decide this CRC's init and xorout only "
                   "together, so it holds for " +
                   (length > 0 ? std::to_string(length) + "-byte messages"
                               : std::string("messages of the frames' lengths")) +
                   " only; give a frame of another length to decide them.";
        }
        return "Frames of one length decide init and xorout only together: one more frame of "
               "another length decides them.";
    }
    // Reached only for an advice value that no case names.
    return "";
}

// Describes the search for the message shown when nothing fits. --bits returns a sentence of its
// own without the non-CRC checksums, and --at replaces the clause about the ends and the offsets.
std::string Tried(const FindOptions& options) {
    const std::string widths =
        options.widths.empty() ? "the checksum's length allows" : "asked for";
    std::string tried =
        (options.catalogueOnly
             ? "the catalogue's CRCs of every width " + widths
             : "CRCs of every width " + widths + " with either bit order in and out") +
        ", sums (also ones'-complement sums), XOR, Fletcher, Adler-32 and the Contact ID digit; ";
    if (options.bits)
        return (options.catalogueOnly ? std::string("the catalogue's CRCs") : std::string("CRCs")) +
               " of every width " + widths +
               " over each bit string's first bits, the checksum in its last bits, most or least "
               "significant bit first";
    if (options.at)
        return tried + "the checksum at offset " + std::to_string(*options.at) +
               (*options.at < 0 ? " from the end" : "") +
               " in either byte order, its field left out or taken as zero";
    tried += "the checksum at either end in either byte order";
    if (options.uncovered > 0)
        tried +=
            ", with up to " + std::to_string(options.uncovered) + " uncovered bytes at each end";
    return tried + ", and the checksums other than CRCs at every offset of frames up to " +
           std::to_string(kEveryOffsetBytes) + " bytes";
}

// The frames as bit strings: each FRAME, or line of standard input, binary digits.
std::vector<BitString> ReadBitFrames(Session& session, const FindOptions& options) {
    std::vector<BitString> frames;
    // Bit frames are read as text frames, and each frame's bytes are then parsed as binary digits;
    // a one-bit string is refused because it cannot hold both a message bit and a checksum bit.
    for (const Frame& text : ReadTextFrames(session, options.frames)) {
        Parsed<BitString> bits = ReadBitString(
            std::string_view(reinterpret_cast<const char*>(text.bytes.data()), text.bytes.size()));
        if (!bits.value)
            throw CLI::ValidationError("FRAME", bits.problem);
        if (bits.value->size() < 2)
            throw CLI::ValidationError("FRAME", "a frame of one bit holds no message and checksum");
        frames.push_back(std::move(*bits.value));
    }
    return frames;
}

void RunFind(Session& session, const FindOptions& options, bool json) {
    std::vector<BitString> bitFrames;
    if (options.bits)
        bitFrames = ReadBitFrames(session, options);
    // In --bits mode, frames holds one default Frame for each bit string, so the count check below
    // sees how many frames were given, while the search itself uses bitFrames.
    const std::vector<Frame> frames = options.bits   ? std::vector<Frame>(bitFrames.size())
                                      : options.text ? ReadTextFrames(session, options.frames)
                                                     : ReadFrames(session, options.frames);
    // A frame fits countless checksums: only what frames have in common tells one.
    if (frames.size() == 1)
        throw CLI::ValidationError("FRAME", "two or more frames are needed; one was given");
    IdentifyOptions search;
    search.widths = options.widths;
    search.uncovered = options.uncovered;
    if (options.at) {
        // Every frame must hold the field's first byte at the offset.
        for (const Frame& frame : frames) {
            if (frame.checksum)
                throw CLI::ValidationError(
                    "--at",
                    "the frames give their checksum apart (DATA:CHECKSUM), not at an offset");
            const auto size = static_cast<std::int64_t>(frame.bytes.size());
            // A nonnegative offset must lie below the size, and a negative one must be at least
            // minus the size: with 10-byte frames, --at 9 and --at -10 pass, while --at 10 and
            // --at -11 do not.
            if (*options.at >= size || -*options.at > size)
                throw CLI::ValidationError("--at", "offset " + std::to_string(*options.at) +
                                                       " is past a frame of " +
                                                       std::to_string(size) + " bytes");
        }
        search.fieldAt = static_cast<int>(*options.at);
    }
    // --catalogue solves for no CRC and --solve-all solves for all; otherwise UnlessSure is
    // passed, and the narrowed note below reports when it took effect.
    search.solving = options.catalogueOnly ? IdentifyOptions::Solving::None
                     : options.solveAll    ? IdentifyOptions::Solving::All
                                           : IdentifyOptions::Solving::UnlessSure;
    search.catalogue = Catalogue();
    const Identification result =
        options.bits ? IdentifyBitChecksum(bitFrames, search) : IdentifyChecksum(frames, search);
    const std::string advice = AdviceText(result);
    // --code without --json prints only C code, skipping the text lines, but the notes on the
    // error stream and the exit status below still follow.
    if (!options.code.empty() && !json) {
        // One function a model, so that the output compiles as one file.
        std::vector<std::string> printed;
        for (const IdentifiedChecksum& found : result.found) {
            // Answers of other families get no function, and a function name already printed is
            // not printed again.
            if (found.family == ChecksumFamily::Crc &&
                std::find(printed.begin(), printed.end(), CFunctionName(found.crc)) ==
                    printed.end()) {
                printed.push_back(CFunctionName(found.crc));
                session.out << GenerateCCode(found.crc) << '\n';
            }
        }
    } else if (json) {
        nlohmann::ordered_json models = nlohmann::ordered_json::array();
        for (const IdentifiedChecksum& found : result.found) {
            nlohmann::ordered_json object = FoundJson(found);
            if (!options.code.empty())
                AddCode(object, found);
            models.push_back(std::move(object));
        }
        nlohmann::ordered_json object{{"models", models}};
        object["advice"] =
            advice.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(advice);
        session.out << object.dump() << '\n';
    } else {
        for (const IdentifiedChecksum& found : result.found) {
            session.out << FoundLine(found) << '\n';
            for (const IdentifiedChecksum& narrow : found.alsoHolds)
                session.out << "  also holds: " << FoundLine(narrow) << " (because "
                            << Because(narrow) << ")\n";
        }
    }
    // Flushed before the notes so that the answers come ahead of the error stream when both go to
    // one terminal.
    session.out.flush();
    // The equivalence note is printed once if any answer has equivalent pairs, not once for each
    // answer.
    if (std::any_of(result.found.begin(), result.found.end(),
                    [](const IdentifiedChecksum& found) { return found.pairsEquivalent; }))
        session.err << "note: other_pairs=equivalent: other pairs of init and xorout give the same "
                       "CRC of every message (the polynomial has the factor x + 1); the pair "
                       "shown is the catalogue's, else init 0 or all ones where the group has "
                       "it\n";
    for (const IdentifiedChecksum& found : result.found) {
        // Each answer that shares its CRC with named ones gets a note line of its own.
        if (!found.sameAs.empty()) {
            session.err << "note: " << NameOf(found) << " is the same CRC as";
            for (const std::string& name : found.sameAs)
                session.err << ' ' << name;
            session.err << '\n';
        }
    }
    // uncoveredAdvised takes precedence and suggests a rerun with --uncovered; otherwise the note
    // says whether the tries with uncovered ends confirmed the first answer.
    if (result.uncoveredTried > 0 || result.uncoveredAdvised > 0) {
        const std::string shared = "the frames share their first " +
                                   std::to_string(result.sharedStart) + " and last " +
                                   std::to_string(result.sharedEnd) + " bytes";
        // sure is false when nothing was found, so the last note then says that nothing was
        // confirmed.
        const bool sure = !result.found.empty() && Confirmed(result.found.front());
        if (result.uncoveredAdvised > 0)
            session.err << "advice: nothing at the frames' ends is confirmed and " << shared
                        << ": --uncovered " << result.uncoveredAdvised
                        << " leaves a header or trailer out of what the checksum covers\n";
        else if (sure)
            session.err << "note: nothing at the frames' ends was confirmed and " << shared
                        << ", so up to " << result.uncoveredTried
                        << " bytes at each end were left uncovered, as --uncovered "
                        << result.uncoveredTried << " does (skip_start, skip_end)\n";
        else
            session.err << "note: " << shared << "; leaving up to " << result.uncoveredTried
                        << " bytes at each end uncovered confirmed nothing either\n";
    }
    if (result.narrowed)
        session.err << "note: the frames are long and " << NameOf(result.found.front())
                    << " fits them with redundancy " << result.found.front().redundancyBits
                    << " bits: CRCs were solved for only where the answers imply them; "
                       "--solve-all solves for all, which is slow on long frames\n";
    // With advice, the count of fitting answers comes first, adding how many were shown when found
    // holds fewer than total: total 12 with 5 found gives "12 answers fit, the likeliest 5 shown."
    if (!advice.empty()) {
        session.err << "advice: ";
        if (result.total > 1)
            session.err << result.total << " answers fit"
                        << (result.total > result.found.size()
                                ? ", the likeliest " + std::to_string(result.found.size()) +
                                      " shown"
                                : std::string())
                        << ". ";
        session.err << advice << '\n';
    } else if (result.total > 1) {
        // listed also counts the also-holds answers printed under each answer, so the hidden count
        // is total minus everything shown: total 9, with 3 found and 2 nested, gives ", and 4 far
        // less likely are not shown".
        std::size_t listed = result.found.size();
        for (const IdentifiedChecksum& found : result.found)
            listed += found.alsoHolds.size();
        session.err << "note: " << result.total
                    << " answers fit these frames; the likeliest comes first";
        if (listed < result.total)
            session.err << ", and " << result.total - listed << " far less likely are not shown";
        session.err << '\n';
    }
    // An unconfirmed first answer still prints all of its output but exits with 1.
    if (!result.found.empty() && !Confirmed(result.found.front()))
        session.status = 1;
    if (result.found.empty()) {
        // The list of what was tried is printed only when no advice already explains the empty
        // result.
        if (advice.empty())
            session.err << "No checksum reproduces every frame. Tried " << Tried(options) << ".\n";
        session.status = 1;
    }
}

} // namespace

// Registers `find` under crc and returns its app. The FindOptions live in a shared_ptr that the
// callback captures, because they must outlive this function until parsing runs.
CLI::App* AddCrcFindCommand(CLI::App& crc, Session& session) {
    const Command command = AddCommand(
        crc, "find",
        "Which checksum a device uses, from a few frames: a CRC of any width 1 to 64 and bit "
        "order, or a sum (also with end-around carry: the Internet and LIN checksums), XOR, "
        "Fletcher, Adler-32, Intel HEX or Contact ID",
        "  $ kelvo crc find 48656C6C6F8289D1F7 0102030405060708090A0BE6BE2282 "
        "4B656C766F2043616C63756C61746F72ED576A01 00FF00FF00FF4FBD3CE8\n"
        "  CRC-32/ISO-HDLC family=crc width=32 poly=04C11DB7 init=FFFFFFFF refin=true "
        "refout=true xorout=FFFFFFFF feed=bytes position=end byte_order=little skip_start=0 "
        "skip_end=0 "
        "encoding=binary redundancy_bits=116 p_random=1e-35 confidence=confirmed\n"
        "Each FRAME holds its checksum at one end, in either byte order, or is written "
        "DATA:CHECKSUM; frames may differ in length. With --text, each FRAME is a line of a text "
        "protocol whose checksum may also be written in hex digits at its end; with --bits, a "
        "string of bits. With no FRAME, "
        "one frame a line from standard input. Each answer says how many bits of the checksums "
        "it was not fitted to (its redundancy); the first is confirmed from 16 bits on when the "
        "frames also tell it from the other answers and, for a CRC outside the catalogue, "
        "decide its init and xorout. "
        "Exit status 1 when nothing fits, with what was tried, or when the first answer is not "
        "confirmed.");
    auto options = std::make_shared<FindOptions>();
    CLI::App& app = *command.app;
    // FRAME collects every positional argument; with none, the help text says frames come from
    // standard input, one a line.
    app.add_option("FRAME", options->frames, "A frame as hex bytes (\"-\": standard input)")
        ->type_name("");
    CLI::Option* text = app.add_flag(
        "--text", options->text, "Frames are lines of text (an NMEA sentence, say), not hex bytes");
    // Values pass NumberRule and must then lie in 1 to 64; with allow_extra_args off, each --width
    // takes one value and is repeated for more.
    app.add_option("--width", options->widths, "Only checksums of this width (repeatable)")
        ->transform(NumberRule())
        ->check(CLI::Range(1, 64))
        ->allow_extra_args(false)
        ->type_name("W");
    CLI::Option* uncovered =
        app.add_option("--uncovered", options->uncovered,
                       "Up to N bytes at each end of a frame outside what the checksum covers")
            ->transform(NumberRule())
            ->check(CLI::Range(0, 16))
            ->type_name("N");
    // --at excludes --uncovered and --text, and --bits excludes those and --at, so at most one way
    // of placing the checksum field is chosen.
    CLI::Option* at =
        app.add_option("--at", options->at,
                       "The checksum field starts OFFSET bytes into each frame (from its end when "
                       "negative), covered left out or as zero; needed for frames over 1 KiB")
            ->transform(OffsetRule())
            ->excludes(uncovered)
            ->excludes(text)
            ->type_name("OFFSET");
    CLI::Option* bits =
        app.add_flag("--bits", options->bits,
                     "Frames are bit strings: binary digits in the order sent, the checksum "
                     "last (CAN's CRC-15, USB tokens' CRC-5)")
            ->excludes(text)
            ->excludes(uncovered)
            ->excludes(at);
    CLI::Option* catalogueOnly =
        app.add_flag("--catalogue", options->catalogueOnly,
                     "Only the catalogue's CRCs, not CRCs solved for: fast on long frames");
    app.add_flag("--solve-all", options->solveAll,
                 "Solve for every CRC, also when long frames have a sure answer (slow on long "
                 "frames)")
        ->excludes(catalogueOnly);
    // --code accepts only the value c and cannot be combined with --bits.
    app.add_option("--code", options->code,
                   "Print a C function for each CRC found (with --json: each answer's \"code\")")
        ->check(CLI::IsMember({"c"}))
        ->excludes(bits)
        ->type_name("c");
    // session and crc are captured by reference, so both must outlive parsing; json is
    // dereferenced only when the callback runs, after parsing has set it.
    app.callback([&session, options, json = command.json, &crc] {
        // An option of crc written before "find" would otherwise be dropped without a word;
        // --json reads the same wherever it stands, as in kelvo image.
        for (const CLI::Option* option : crc.get_options()) {
            // Any crc option used other than --json is refused, and --json given on either crc or
            // find turns JSON on.
            if (option->count() > 0 && option->get_name() != "--json")
                throw CLI::ValidationError(option->get_name() +
                                           " belongs to kelvo crc, not to crc find: give crc "
                                           "find's options after 'find'");
        }
        RunFind(session, *options, *json || crc.get_option("--json")->count() > 0);
    });
    return command.app;
}

} // namespace kelvo::cli
