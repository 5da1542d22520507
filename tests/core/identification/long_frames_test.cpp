#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/gf2/factoring.h"
#include "core/gf2/gf2_poly.h"
#include "core/identification/identify.h"
#include "frame_sets.h"
#include "test_seed.h"

namespace kelvo {
namespace {

using namespace frame_sets;

// Two long frames of one length leave only their difference. Its divisors up to
// kFactoredAtAnyLength bits are found however long it is; wider ones would take minutes: the
// search says a third frame decides, and with it finds the model. A catalogued model needs no
// factoring and is confirmed by the two.
TEST(ChecksumIdentification, LongFramesOfOneLength) {
    // Listed, or under a narrower CRC its polynomial is a multiple of when the bits beyond that
    // one's width are zero in every frame.
    const auto lists = [](const Identification& result, const CrcModel& model) {
        const auto is = [&](const IdentifiedChecksum& found) {
            return found.family == ChecksumFamily::Crc && found.crc.width == model.width &&
                   found.crc.poly == model.poly && found.crc.refin == model.refin &&
                   found.crc.refout == model.refout;
        };
        return std::any_of(
            result.found.begin(), result.found.end(), [&](const IdentifiedChecksum& found) {
                return is(found) || std::any_of(found.alsoHolds.begin(), found.alsoHolds.end(),
                                                [&](const IdentifiedChecksum& wide) {
                                                    return wide.multipleOfNarrower && is(wide);
                                                });
            });
    };
    for (const CrcModel& narrow : {Model(16, 0x2F15, 0x1D0F, false, false, 0),
                                   Model(20, 0x8E4A3, 0x12345, true, true, 0xFFFFF)}) {
        SCOPED_TRACE(narrow.width);
        const Identification two =
            IdentifyChecksum(CrcFrames(narrow, {70000, 70000}, true, true), {});
        EXPECT_TRUE(lists(two, narrow));
        EXPECT_EQ(two.advice, IdentificationAdvice::MoreFrames);
    }

    const CrcModel custom = Model(32, 0x8F6E37A1, 0x12345678, true, false, 0x9ABCDEF0);
    const Identification two = IdentifyChecksum(CrcFrames(custom, {9000, 9000}, true, true), {});
    EXPECT_FALSE(lists(two, custom));
    EXPECT_TRUE(std::all_of(two.found.begin(), two.found.end(), [](const IdentifiedChecksum& f) {
        return f.family != ChecksumFamily::Crc || f.crc.width <= kFactoredAtAnyLength;
    }));
    EXPECT_TRUE(two.tooLongToFactor);
    EXPECT_NE(two.advice, IdentificationAdvice::None);

    const Identification three =
        IdentifyChecksum(CrcFrames(custom, {9000, 9000, 9000}, true, true), {});
    EXPECT_TRUE(lists(three, custom));

    const Identification catalogued =
        IdentifyChecksum(CrcFrames(kIsoHdlc, {9000, 9000}, true, false), WithCatalogue());
    ASSERT_FALSE(catalogued.found.empty());
    EXPECT_EQ(catalogued.found.front().crc.name, "CRC-32/ISO-HDLC");
    EXPECT_EQ(catalogued.advice, IdentificationAdvice::None);
}

// Long frames whose checksum the catalogue or the other checksums name beyond doubt: CRCs are
// solved for only where the answer implies them, and the answers listed are those of the whole
// search (here with the frames counted as long, so that the whole search stays quick).
TEST(ChecksumIdentification, LongFramesWithASureAnswer) {
    const CrcModel custom = Model(32, 0x8F6E37A1, 0x12345678, true, false, 0x9ABCDEF0);
    std::vector<Frame> xorFrames;
    for (int length = 6; length < 16; ++length) {
        const ByteVector message = Message(length, length * 3);
        std::uint8_t xorOfBytes = 0;
        for (const std::uint8_t byte : message)
            xorOfBytes ^= byte;
        xorFrames.push_back({Framed(message, xorOfBytes, 1, true, true), {}});
    }
    struct Row {
        const char* name;
        std::vector<Frame> frames;
        bool narrowed; // whether the search is narrowed to what the answer implies
    };
    const Row rows[] = {
        // CRC-16/UMTS divides it and holds over all but the last two bytes: listed under it.
        {"CRC-64/ECMA-182", CrcFrames(Catalogued("CRC-64/ECMA-182"), {5, 8, 11, 16}, true, true),
         true},
        {"CRC-32 in front", CrcFrames(kIsoHdlc, {9, 12, 30, 31}, false, true), true},
        {"SUM-32", SumFrames({6, 9, 17, 25}), true},
        // The CRC-8 of polynomial x^8 + 1 and init 0 is the XOR of the bytes.
        {"XOR-8, ten frames", xorFrames, true},
        // Four frames of a catalogued CRC-16 leave an unknown CRC 16 bits less to be listed by.
        {"MODBUS, four frames", CrcFrames(kModbus, {6, 10, 13, 17}, true, false), true},
        // Confirmed, but by less than kSureRedundancyBits: the whole search.
        {"MODBUS, three frames", CrcFrames(kModbus, {6, 10, 13}, true, false), false},
        {"a custom CRC-32", CrcFrames(custom, {9, 12, 30, 31}, true, false), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IdentifyOptions narrowed = WithCatalogue();
        narrowed.longFrameBytes = 0;
        IdentifyOptions whole = narrowed;
        whole.solving = IdentifyOptions::Solving::All;
        const Identification fast = IdentifyChecksum(row.frames, narrowed);
        const Identification all = IdentifyChecksum(row.frames, whole);
        EXPECT_EQ(fast.narrowed, row.narrowed);
        EXPECT_FALSE(all.narrowed);
        ASSERT_FALSE(all.found.empty());
        std::string fastFound;
        for (const IdentifiedChecksum& found : fast.found)
            fastFound += Described(found) + "\n";
        std::string allFound;
        for (const IdentifiedChecksum& found : all.found)
            allFound += Described(found) + "\n";
        EXPECT_EQ(fastFound, allFound);
        EXPECT_EQ(fast.advice, all.advice);
        if (!row.narrowed) {
            EXPECT_EQ(Described(fast), Described(all));
        }
    }
    // The search is narrowed once one frame (35 bytes here, its CRC included) is long.
    const std::vector<Frame> frames = CrcFrames(kIsoHdlc, {9, 12, 30, 31}, true, false);
    for (const std::size_t longFrameBytes :
         {std::size_t{35}, std::size_t{36}, std::size_t{16384}}) {
        IdentifyOptions options = WithCatalogue();
        options.longFrameBytes = longFrameBytes;
        EXPECT_EQ(IdentifyChecksum(frames, options).narrowed, longFrameBytes <= 35)
            << longFrameBytes;
    }
}

// The same for catalogued models picked at random, in random framings. The answers and advice
// are those of the whole search, and so are the narrower CRCs listed under an answer because its
// polynomial divides the answer's. The whole search may list more under it: CRCs that fit these
// few frames through the other factors their multiples share, which the narrowed search does not
// look for; those it lists, the whole search lists too.
TEST(ChecksumIdentification, NarrowedSearchListsWhatTheWholeSearchLists) {
    const std::uint64_t seed = TestSeed();
    std::mt19937_64 random(seed);
    std::vector<CrcModel> models;
    for (const CrcModel& model : Catalogue()) {
        if (model.width >= 8 && model.width <= 64)
            models.push_back(model);
    }
    const auto under = [](const IdentifiedChecksum& found, bool dividing) {
        std::set<std::string> lines;
        for (const IdentifiedChecksum& narrow : found.alsoHolds) {
            if (!dividing || narrow.dividesWider)
                lines.insert(Described(narrow));
        }
        return lines;
    };
    const std::span<const ArithmeticChecksum> others = ArithmeticChecksums();
    for (int trial = 0; trial < 16; ++trial) {
        // One trial in four another checksum, in enough frames that it can be sure.
        const bool crc = trial % 4 != 3;
        const CrcModel& model = models[random() % models.size()];
        const ArithmeticChecksum& other = others[random() % others.size()];
        std::vector<int> lengths;
        for (int f = 0; f < (crc ? 4 : 10); ++f)
            lengths.push_back(static_cast<int>(6 + random() % 40));
        const bool atEnd = (random() & 1) != 0;
        const bool big = (random() & 1) != 0;
        SCOPED_TRACE((crc ? model.name : ChecksumName(other)) +
                     (atEnd ? " at the end, " : " in front, ") +
                     (big ? "big-endian" : "little-endian"));
        std::vector<Frame> frames = CrcFrames(model, lengths, atEnd, big);
        if (!crc) {
            frames.clear();
            for (const int length : lengths) {
                const ByteVector message = Message(length, static_cast<int>(random() % 1000));
                frames.push_back({Framed(message, ComputeChecksum(other, message),
                                         (other.width + 7) / 8, atEnd, big),
                                  {}});
            }
        }
        IdentifyOptions narrowed = WithCatalogue();
        narrowed.longFrameBytes = 0;
        IdentifyOptions whole = narrowed;
        whole.solving = IdentifyOptions::Solving::All;
        const Identification fast = IdentifyChecksum(frames, narrowed);
        const Identification all = IdentifyChecksum(frames, whole);
        EXPECT_EQ(fast.advice, all.advice);
        ASSERT_EQ(fast.found.size(), all.found.size());
        for (std::size_t i = 0; i < all.found.size(); ++i) {
            IdentifiedChecksum fastAnswer = fast.found[i];
            IdentifiedChecksum allAnswer = all.found[i];
            const std::set<std::string> fastUnder = under(fastAnswer, false);
            const std::set<std::string> allUnder = under(allAnswer, false);
            EXPECT_TRUE(std::includes(allUnder.begin(), allUnder.end(), fastUnder.begin(),
                                      fastUnder.end()));
            EXPECT_EQ(under(fastAnswer, true), under(allAnswer, true));
            fastAnswer.alsoHolds.clear();
            allAnswer.alsoHolds.clear();
            EXPECT_EQ(Described(fastAnswer), Described(allAnswer));
        }
    }
}

} // namespace
} // namespace kelvo
