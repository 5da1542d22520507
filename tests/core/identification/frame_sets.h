/*
 * Builds test frames whose checksum comes from the bit-by-bit reference, and turns search results
 * into text so two searches can be compared as strings. CrcFrames and SumFrames make deterministic
 * messages with Message, compute the checksum, and lay the field out with Framed. Found and
 * Described read an Identification back, and Described recurses into each answer's alsoHolds.
 */
#pragma once

// Frames with a checksum made from its definition, and the answers of the search described as
// text, for the tests of checksum identification.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/crc/crc_model.h"
#include "core/identification/identify.h"
#include "crc_reference.h"

namespace kelvo::frame_sets {

using ByteVector = std::vector<std::uint8_t>;

inline CrcModel Model(int width, std::uint64_t poly, std::uint64_t init, bool refin, bool refout,
                      std::uint64_t xorout) {
    return MakeCrcModel(width, poly, init, refin, refout, xorout);
}

inline bool SameParameters(const CrcModel& a, const CrcModel& b) {
    return a.width == b.width && a.poly == b.poly && a.init == b.init && a.refin == b.refin &&
           a.refout == b.refout && a.xorout == b.xorout;
}

// The CRC by its definition, bit by bit, apart from the engines and the search.
inline std::uint64_t ReferenceCrc(const CrcModel& model, const ByteVector& message) {
    return static_cast<std::uint64_t>(reference::Crc(model, message));
}

// A frame with its checksum where the framing says.
inline ByteVector Framed(const ByteVector& message, std::uint64_t value, int bytes, bool atEnd,
                         bool big, const ByteVector& header = {}, const ByteVector& trailer = {}) {
    // Byte i of the field takes bits 8i to 8i+7 of value; big puts the lowest byte last. For
    // example, value 0x1234 in 2 bytes gives {0x12, 0x34} when big and {0x34, 0x12} otherwise. The
    // header goes before and the trailer after, so neither is covered by the checksum.
    ByteVector field(static_cast<std::size_t>(bytes));
    for (int i = 0; i < bytes; ++i)
        field[static_cast<std::size_t>(big ? bytes - 1 - i : i)] =
            static_cast<std::uint8_t>(value >> (8 * i));
    ByteVector frame = header;
    const ByteVector& first = atEnd ? message : field;
    const ByteVector& second = atEnd ? field : message;
    frame.insert(frame.end(), first.begin(), first.end());
    frame.insert(frame.end(), second.begin(), second.end());
    frame.insert(frame.end(), trailer.begin(), trailer.end());
    return frame;
}

// Arguments in Model's order are width, poly, init, refin, refout, xorout.
inline const CrcModel kModbus = Model(16, 0x8005, 0xFFFF, true, true, 0x0000);
inline const CrcModel kXmodem = Model(16, 0x1021, 0x0000, false, false, 0x0000);
inline const CrcModel kArc = Model(16, 0x8005, 0x0000, true, true, 0x0000);
inline const CrcModel kIsoHdlc = Model(32, 0x04C11DB7, 0xFFFFFFFF, true, true, 0xFFFFFFFF);

// Byte i is (i*37 + salt*101 + 5) mod 256, so the same length and salt always give the same bytes.
// For example, length 2 and salt 1 give {106, 143}.
inline ByteVector Message(int length, int salt) {
    ByteVector message(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i)
        message[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 37 + salt * 101 + 5);
    return message;
}

inline std::vector<Frame> CrcFrames(const CrcModel& model, std::vector<int> lengths, bool atEnd,
                                    bool big, int headerBytes = 0) {
    std::vector<Frame> frames;
    // Salt starts at 1 and rises per frame, so frames of equal length still differ, and each
    // header byte (salt*29 mod 256) changes too.
    int salt = 0;
    for (const int length : lengths) {
        const ByteVector message = Message(length, ++salt);
        // A sequence number in front that the CRC does not cover.
        const ByteVector header(static_cast<std::size_t>(headerBytes),
                                static_cast<std::uint8_t>(salt * 29));
        // The field is the width rounded up to whole bytes: 16 gives 2, 12 gives 2, 32 gives 4.
        // The CRC covers only the message, never the header.
        frames.push_back({Framed(message, ReferenceCrc(model, message), (model.width + 7) / 8,
                                 atEnd, big, header),
                          {}});
    }
    return frames;
}

// Holds only for a CRC answer whose six parameters and framing all equal the expected ones; the
// catalogue name is not compared.
inline bool Found(const Identification& result, const CrcModel& model, const Framing& framing) {
    return std::any_of(result.found.begin(), result.found.end(),
                       [&](const IdentifiedChecksum& found) {
                           return found.family == ChecksumFamily::Crc &&
                                  SameParameters(found.crc, model) && found.framing == framing;
                       });
}

inline IdentifyOptions WithCatalogue() {
    IdentifyOptions options;
    options.catalogue = Catalogue();
    return options;
}

// A failed lookup records a test failure but returns a default model, so the calling test still
// runs on.
inline CrcModel Catalogued(const char* name) {
    const CrcModel* model = FindModel(name);
    EXPECT_NE(model, nullptr) << name;
    return model != nullptr ? *model : CrcModel{};
}

inline std::vector<Frame> SumFrames(const std::vector<int>& lengths) {
    std::vector<Frame> frames;
    for (const int length : lengths) {
        // The salt depends on the length, so frames of equal length would be identical. The sum is
        // masked to 32 bits and written big-endian after the message.
        const ByteVector message = Message(length, length * 7);
        std::uint64_t sum = 0;
        for (const std::uint8_t byte : message)
            sum += byte;
        frames.push_back({Framed(message, sum & 0xFFFFFFFF, 4, true, true), {}});
    }
    return frames;
}

// Every field of an answer that the search decides, as one line.
inline std::string Described(const IdentifiedChecksum& found) {
    const auto Low64 = [](CrcValue value) { return static_cast<std::uint64_t>(value); };
    const Framing& f = found.framing;
    // refin and refout are printed as two adjacent digits (for example "11"), and initSteps is
    // given only as a count.
    std::string line =
        std::to_string(static_cast<int>(found.family)) + " " + std::to_string(found.crc.width) +
        " " + std::to_string(Low64(found.crc.poly)) + " " + std::to_string(Low64(found.crc.init)) +
        " " + std::to_string(Low64(found.crc.xorout)) + " " + std::to_string(found.crc.refin) +
        std::to_string(found.crc.refout) + " feed " + std::to_string(static_cast<int>(found.feed)) +
        " framing " + std::to_string(static_cast<int>(f.position)) +
        std::to_string(static_cast<int>(f.order)) + " " + std::to_string(f.checksumBytes) + " " +
        std::to_string(f.skipStart) + " " + std::to_string(f.skipEnd) + " redundancy " +
        std::to_string(found.redundancyBits) + " steps " + std::to_string(found.initSteps.size());
    // Each nested answer is indented on its own line beneath its parent, so nesting is part of the
    // text being compared.
    for (const IdentifiedChecksum& narrow : found.alsoHolds)
        line += "\n  also " + Described(narrow);
    return line;
}

// The header line comes first, then one line per answer in result order, so comparing two texts
// also checks the order of the answers.
inline std::string Described(const Identification& result) {
    std::string text = "total " + std::to_string(result.total) + " truncated " +
                       std::to_string(result.truncated) + " open " +
                       std::to_string(result.polynomialOpen) + " advice " +
                       std::to_string(static_cast<int>(result.advice)) + " more " +
                       std::to_string(result.moreFrames);
    for (const IdentifiedChecksum& found : result.found)
        text += "\n" + Described(found);
    return text;
}

} // namespace kelvo::frame_sets
