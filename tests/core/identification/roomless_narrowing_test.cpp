#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/crc/crc_model.h"
#include "core/identification/identify.h"
#include "frame_sets.h"
#include "test_seed.h"

namespace kelvo {
namespace {

using namespace frame_sets;

// The answers listed, each with what it says, its narrower answers, and the advice.
std::string Listed(const Identification& result) {
    std::string text = "advice " + std::to_string(static_cast<int>(result.advice)) + " more " +
                       std::to_string(result.moreFrames);
    for (const IdentifiedChecksum& found : result.found)
        text += "\n" + Described(found);
    return text;
}

struct Row {
    std::string name;
    std::vector<Frame> frames;
    // Whether the catalogue and the other checksums leave no room for another CRC, so that only
    // the CRCs their answers imply are solved for.
    bool narrowed;
};

void ExpectSameAnswers(const Row& row) {
    SCOPED_TRACE(row.name);
    const IdentifyOptions fastOptions = WithCatalogue();
    IdentifyOptions wholeOptions = fastOptions;
    wholeOptions.solving = IdentifyOptions::Solving::All;
    const Identification fast = IdentifyChecksum(row.frames, fastOptions);
    const Identification whole = IdentifyChecksum(row.frames, wholeOptions);
    EXPECT_EQ(fast.narrowed, row.narrowed);
    EXPECT_FALSE(whole.narrowed);
    EXPECT_EQ(Listed(fast), Listed(whole));
}

std::vector<Frame> Frames(const char* model, std::vector<int> lengths, bool atEnd, bool big) {
    return CrcFrames(Catalogued(model), std::move(lengths), atEnd, big);
}

// Two frames of random bytes of one length with the model's CRC at the end, big-endian, the byte
// `before` bytes before the field the same in both.
std::vector<Frame> SharedByteBeforeField(const char* model, std::size_t length, std::uint64_t seed,
                                         std::size_t before) {
    std::mt19937_64 random(seed);
    std::vector<Frame> frames;
    for (int f = 0; f < 2; ++f) {
        ByteVector message(length);
        for (auto& byte : message)
            byte = static_cast<std::uint8_t>(random());
        message[length - before] = 0x63;
        const CrcModel& crc = Catalogued(model);
        frames.push_back(
            {Framed(message, ReferenceCrc(crc, message), (crc.width + 7) / 8, true, true), {}});
    }
    return frames;
}

// Frames of random bytes of 1 to 1.5 KB with the model's CRC at the end, big-endian.
std::vector<Frame> RandomLengthFrames(const char* model, int count, std::uint64_t seed) {
    std::mt19937_64 random(seed);
    const CrcModel& crc = Catalogued(model);
    std::vector<Frame> frames;
    for (int f = 0; f < count; ++f) {
        ByteVector message(1024 + random() % 512);
        for (auto& byte : message)
            byte = static_cast<std::uint8_t>(random());
        frames.push_back(
            {Framed(message, ReferenceCrc(crc, message), (crc.width + 7) / 8, true, true), {}});
    }
    return frames;
}

// Frames of a kilobyte or more: where the catalogue's or the other checksums' likeliest answer is
// confirmed and no CRC solved for in any framing could have the evidence to be listed beside it
// (two frames give an unknown CRC none: their checksum bits go to its polynomial, init and
// xorout), the search solves only for the CRCs the answers imply, and lists what the whole
// search lists.
TEST(ChecksumIdentification, RoomlessNarrowingListsWhatTheWholeSearchLists) {
    const Row rows[] = {
        {"CRC-16/MODBUS, two frames of one length",
         Frames("CRC-16/MODBUS", {1500, 1500}, true, false), true},
        {"CRC-16/XMODEM in front, two frames of one length",
         Frames("CRC-16/XMODEM", {1090, 1090}, false, true), true},
        {"CRC-32/ISO-HDLC, three frames",
         Frames("CRC-32/ISO-HDLC", {1030, 1200, 1111}, true, false), true},
        // CRC-16/UMTS divides its polynomial: listed under it, solved for within it.
        {"CRC-64/ECMA-182, two frames of one length",
         Frames("CRC-64/ECMA-182", {1100, 1100}, true, true), true},
        {"SUM-32, three frames", SumFrames({1024, 1100, 1200}), true},
        // Lengths 101 and 203 bytes apart fix init for any polynomial: three frames leave an
        // unknown CRC of any width too little evidence.
        {"CRC-16/MODBUS, three frames", Frames("CRC-16/MODBUS", {1100, 1201, 1303}, true, false),
         true},
        // Lengths 8 bytes apart can leave a CRC of up to 64 bits init wholly open, and so more
        // evidence: the whole search.
        {"CRC-16/MODBUS, three frames 8 bytes apart",
         Frames("CRC-16/MODBUS", {1100, 1108, 1116}, true, false), false},
        // Two frames of other lengths leave every polynomial open: nothing is solved for in the
        // whole search either, so a catalogued CRC gets no open init steps from it.
        {"CRC-16/MODBUS, two frames", Frames("CRC-16/MODBUS", {1100, 1301}, true, false), false},
        // Four frames give an unknown CRC of 24 bits or more the evidence to be listed: the
        // whole search.
        {"CRC-16/MODBUS, four frames",
         Frames("CRC-16/MODBUS", {1030, 1100, 1200, 1290}, true, false), false},
        {"CRC-32/ISO-HDLC, four frames",
         Frames("CRC-32/ISO-HDLC", {1030, 1100, 1200, 1290}, true, false), false},
        // Two frames of one length past 8 KB leave the wider CRCs' multiple unfactored, so the
        // whole search gives CRC-32/ISO-HDLC no open init steps: the whole search.
        {"CRC-32/ISO-HDLC, two frames of 9000 bytes",
         Frames("CRC-32/ISO-HDLC", {9000, 9000}, true, false), false},
        // The byte just before the field the same in both frames: wider CRCs whose polynomials
        // are multiples of CRC-16/PROFIBUS's are listed under it, so the whole search.
        {"CRC-16/PROFIBUS, two frames of one length alike just before the field",
         SharedByteBeforeField("CRC-16/PROFIBUS", 1055, 2, 1), false},
        // A byte two before it the same: the one between differs, so no wider multiple is
        // listed under CRC-16/PROFIBUS (those that fit its byte and a chance CRC's are not its).
        {"CRC-16/PROFIBUS, two frames of one length alike two bytes before the field",
         SharedByteBeforeField("CRC-16/PROFIBUS", 1055, 8, 2), true},
        // CRC-12/UMTS leaves its field's top four bits zero: a CRC of 13 to 16 bits whose
        // polynomial is a multiple of its own fits them too and leaves it undecided, so the whole
        // search.
        {"CRC-12/UMTS, three frames", RandomLengthFrames("CRC-12/UMTS", 3, 1), false},
        // Nothing is confirmed: the whole search.
        {"a custom CRC-16",
         CrcFrames(Model(16, 0x2F15, 0x1D0F, false, false, 0), {1100, 1100}, true, true), false},
    };
    for (const Row& row : rows)
        ExpectSameAnswers(row);
}

// Random catalogued CRCs of the widths 8 to 64 over two to four frames of random bytes, of one
// length or of random lengths, at either end in either byte order: the same answers either way.
TEST(ChecksumIdentification, RoomlessNarrowingOnRandomFrames) {
    std::mt19937_64 random(TestSeed());
    std::vector<const CrcModel*> models;
    for (const CrcModel& model : Catalogue()) {
        if (model.width >= 8 && model.width <= 64)
            models.push_back(&model);
    }
    for (int run = 0; run < 6; ++run) {
        const CrcModel& model = *models[random() % models.size()];
        const bool atEnd = (random() & 1) != 0;
        const bool big = (random() & 1) != 0;
        std::vector<Frame> frames;
        const int count = 2 + static_cast<int>(random() % 3);
        const bool oneLength = (random() & 1) != 0;
        const std::size_t length = 1024 + random() % 512;
        for (int f = 0; f < count; ++f) {
            ByteVector message(oneLength ? length : 1024 + random() % 512);
            for (auto& byte : message)
                byte = static_cast<std::uint8_t>(random());
            frames.push_back(
                {Framed(message, ReferenceCrc(model, message), (model.width + 7) / 8, atEnd, big),
                 {}});
        }
        const IdentifyOptions fastOptions = WithCatalogue();
        IdentifyOptions wholeOptions = fastOptions;
        wholeOptions.solving = IdentifyOptions::Solving::All;
        SCOPED_TRACE(model.name + " frames " + std::to_string(count) +
                     (oneLength ? " of one length" : ""));
        const Identification fast = IdentifyChecksum(frames, fastOptions);
        const Identification whole = IdentifyChecksum(frames, wholeOptions);
        ASSERT_FALSE(whole.found.empty());
        EXPECT_EQ(Listed(fast), Listed(whole));
        // Two frames of one length confirm a catalogued CRC of 16 bits or more and leave an
        // unknown CRC no evidence, so the catalogued one stands alone; unless its field has bits
        // above its width, or the byte beside its field is the same in both, where a wider
        // multiple may be listed under it.
        const auto fieldBytes = static_cast<std::size_t>((model.width + 7) / 8);
        const auto beside = [&](const Frame& frame) {
            return frame.bytes[atEnd ? frame.bytes.size() - 1 - fieldBytes : fieldBytes];
        };
        const bool sharedByte = beside(frames[0]) == beside(frames[1]);
        if (count == 2 && oneLength && model.width >= 16 && model.width % 8 == 0 && !sharedByte) {
            EXPECT_TRUE(fast.narrowed);
        }
    }
}

} // namespace
} // namespace kelvo
