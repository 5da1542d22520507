#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/crc/crc_engine.h"
#include "core/crc/crc_feed.h"
#include "core/identification/bit_frames.h"
#include "core/identification/identify.h"
#include "core/identification/presentation.h"
#include "frame_sets.h"
#include "test_seed.h"

namespace kelvo {
namespace {

using namespace frame_sets;

ByteVector Ascii(const char* text) {
    return ByteVector(text, text + std::char_traits<char>::length(text));
}

// Check values of well-known CRCs (the CRC of "123456789"), public facts: they pin down the
// conventions for init, refin and refout shared by the search's models and the engine that
// verifies its answers.
struct KnownCrc {
    const char* name;
    CrcModel model;
    std::uint64_t check;
};
const KnownCrc kKnown[] = {
    {"CRC-8/SMBUS", Model(8, 0x07, 0x00, false, false, 0x00), 0xF4},
    {"CRC-8/MAXIM-DOW", Model(8, 0x31, 0x00, true, true, 0x00), 0xA1},
    {"CRC-16/ARC", Model(16, 0x8005, 0x0000, true, true, 0x0000), 0xBB3D},
    {"CRC-16/MODBUS", Model(16, 0x8005, 0xFFFF, true, true, 0x0000), 0x4B37},
    {"CRC-16/XMODEM", Model(16, 0x1021, 0x0000, false, false, 0x0000), 0x31C3},
    {"CRC-16/IBM-3740", Model(16, 0x1021, 0xFFFF, false, false, 0x0000), 0x29B1},
    {"CRC-16/RIELLO", Model(16, 0x1021, 0xB2AA, true, true, 0x0000), 0x63D0},
    {"CRC-32/ISO-HDLC", Model(32, 0x04C11DB7, 0xFFFFFFFF, true, true, 0xFFFFFFFF), 0xCBF43926},
    {"CRC-32/BZIP2", Model(32, 0x04C11DB7, 0xFFFFFFFF, false, false, 0xFFFFFFFF), 0xFC891918},
    {"CRC-32C", Model(32, 0x1EDC6F41, 0xFFFFFFFF, true, true, 0xFFFFFFFF), 0xE3069283},
    {"CRC-64/XZ", Model(64, 0x42F0E1EBA9EA3693, ~0ULL, true, true, ~0ULL), 0x995DC9BBDF1939FA},
    {"CRC-3/ROHC", Model(3, 0x3, 0x7, true, true, 0x0), 0x6},
    {"CRC-5/USB", Model(5, 0x05, 0x1F, true, true, 0x1F), 0x19},
};

TEST(CrcDefinition, ReferenceAndEngineGiveTheCheckValues) {
    for (const auto& known : kKnown) {
        SCOPED_TRACE(known.name);
        EXPECT_EQ(ReferenceCrc(known.model, Ascii("123456789")), known.check);
        EXPECT_EQ(ComputeCrc(known.model, Ascii("123456789")), known.check);
    }
}

// The covered bytes and the stored value under a framing, taken apart here independently.
std::pair<ByteVector, std::uint64_t> CoveredAndValue(const Frame& frame, const Framing& f) {
    const ByteVector& bytes = frame.bytes;
    const std::size_t k = static_cast<std::size_t>(f.checksumBytes);
    const std::size_t begin = static_cast<std::size_t>(f.skipStart);
    const std::size_t end = bytes.size() - static_cast<std::size_t>(f.skipEnd);
    ByteVector covered;
    ByteVector field;
    if (f.position == ChecksumPosition::Apart) {
        covered.assign(bytes.begin() + static_cast<long>(begin),
                       bytes.begin() + static_cast<long>(end));
        field = *frame.checksum;
    } else if (f.position == ChecksumPosition::End) {
        covered.assign(bytes.begin() + static_cast<long>(begin),
                       bytes.begin() + static_cast<long>(end - k));
        field.assign(bytes.begin() + static_cast<long>(end - k),
                     bytes.begin() + static_cast<long>(end));
    } else {
        field.assign(bytes.begin() + static_cast<long>(begin),
                     bytes.begin() + static_cast<long>(begin + k));
        covered.assign(bytes.begin() + static_cast<long>(begin + k),
                       bytes.begin() + static_cast<long>(end));
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < k; ++i)
        value = (value << 8) | field[f.order == ByteOrder::Big ? i : k - 1 - i];
    return {covered, value};
}

// The value a CRC of this width holds in a framing's field: some of its bits when partial.
std::uint64_t CrcBits(std::uint64_t value, const Framing& f, int width) {
    return f.partial ? (value >> f.bitShift) & ((std::uint64_t{1} << width) - 1) : value;
}

// The bytes in the order a CRC register fed words takes them: each word's bytes turned round
// where its order in memory is not the order the register takes (most significant byte first
// unreflected, least significant first reflected).
ByteVector AsFed(ByteVector bytes, DataFeed feed, bool refin) {
    const bool little = feed == DataFeed::Le16 || feed == DataFeed::Le32;
    const std::size_t word = feed == DataFeed::Le16 || feed == DataFeed::Be16 ? 2 : 4;
    if (feed == DataFeed::Bytes || little == refin)
        return bytes;
    for (std::size_t i = 0; i + word <= bytes.size(); i += word)
        std::reverse(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                     bytes.begin() + static_cast<std::ptrdiff_t>(i + word));
    return bytes;
}

// Random models of every width 3 to 64 and bit order, four frames of random lengths with the
// checksum at a random end in a random byte order: the true model is among the answers, and
// every answer reproduces every frame. Then three frames, which leave a single multiple and room
// for CRCs of other widths that fit by chance: the true model is listed beside them, not hidden
// under a wider one that is not confirmed. More cases: bench/kelvo-identification-bench.
TEST(ChecksumIdentification, FindsRandomModels) {
    const std::uint64_t seed = TestSeed(20261212);
    std::mt19937_64 random(seed);
    for (int round = 0; round < 340; ++round) {
        const int frameCount = round < 300 ? 4 : 3;
        // With three frames, a CRC narrower than its bytes leaves zero bits that make chance fits
        // in other fields look confirmed: those rounds take whole bytes.
        const int width = 3 + static_cast<int>(random() % 62);
        const std::uint64_t mask = width == 64 ? ~0ULL : (std::uint64_t{1} << width) - 1;
        const std::uint64_t poly = (random() & mask) | 1;
        const std::uint64_t init = random() & mask;
        const std::uint64_t xorout = random() & mask;
        const bool refin = (random() & 1) != 0;
        const bool refout = (random() & 1) != 0;
        const CrcModel model = Model(width, poly, init, refin, refout, xorout);
        const int bytes = (model.width + 7) / 8;
        const bool atEnd = (random() & 1) != 0;
        const bool big = bytes == 1 || (random() & 1) != 0;
        std::vector<Frame> frames;
        for (int f = 0; f < frameCount; ++f) {
            ByteVector message(static_cast<std::size_t>(bytes + 2) + random() % (63 - bytes));
            for (auto& byte : message)
                byte = static_cast<std::uint8_t>(random());
            frames.push_back(
                {Framed(message, ReferenceCrc(model, message), bytes, atEnd, big), {}});
        }
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(frameCount) +
                     " frames, width " + std::to_string(model.width));
        IdentifyOptions everyAnswer;
        everyAnswer.limit = SIZE_MAX;
        const Identification result = IdentifyChecksum(frames, everyAnswer);
        bool trueModel = false;
        const auto check = [&](const IdentifiedChecksum& found) {
            if (found.family != ChecksumFamily::Crc)
                return;
            trueModel = trueModel ||
                        (found.crc.width == model.width && found.crc.poly == model.poly &&
                         found.crc.refin == model.refin && found.framing.checksumBytes == bytes &&
                         found.feed == DataFeed::Bytes);
            for (const Frame& frame : frames) {
                const auto [covered, value] = CoveredAndValue(frame, found.framing);
                EXPECT_EQ(ReferenceCrc(found.crc, AsFed(covered, found.feed, found.crc.refin)),
                          CrcBits(value, found.framing, found.crc.width));
            }
        };
        for (const IdentifiedChecksum& found : result.found) {
            check(found);
            for (const IdentifiedChecksum& narrow : found.alsoHolds)
                check(narrow);
        }
        if (!trueModel) {
            for (const IdentifiedChecksum& found : result.found)
                std::printf("  listed: width %d poly %llx redundancy %d bytes %d, %zu under it\n",
                            found.width, static_cast<unsigned long long>(found.crc.poly),
                            found.redundancyBits, found.framing.checksumBytes,
                            found.alsoHolds.size());
        }
        EXPECT_TRUE(trueModel);
    }
}

// A serial CRC register by its definition: each bit, in the order sent, XORed into the top bit;
// the result sent most significant bit first.
std::uint64_t SerialCrc(int width, std::uint64_t poly, std::uint64_t init, std::uint64_t xorout,
                        const BitString& bits) {
    std::uint64_t reg = init;
    for (const std::uint8_t bit : bits) {
        const bool feedback = ((reg >> (width - 1)) & 1) != bit;
        reg = (reg << 1) & ((std::uint64_t{2} << (width - 1)) - 1);
        if (feedback)
            reg ^= poly;
    }
    return reg ^ xorout;
}

// Random serial CRCs of width 3 to 32 over bit strings of random lengths, the checksum last and
// most or least significant bit first. Where every message is as long modulo 8 bits the CRC is
// solved for and found; every answer reproduces every frame by the definition above.
TEST(ChecksumIdentification, FindsCrcsOfBitStrings) {
    const std::uint64_t seed = TestSeed(20261216);
    std::mt19937_64 random(seed);
    for (int round = 0; round < 60; ++round) {
        const int width = 3 + static_cast<int>(random() % 30);
        const std::uint64_t mask = (std::uint64_t{1} << width) - 1;
        const std::uint64_t poly = (random() & mask) | 1;
        const std::uint64_t init = random() & mask;
        const std::uint64_t xorout = random() & mask;
        const bool mostFirst = (random() & 1) != 0;
        const bool alike = round % 3 != 0;
        const std::size_t residue = random() % 8;
        std::vector<BitString> frames;
        for (int f = 0; f < 5; ++f) {
            std::size_t length = 8 + random() % 90;
            if (alike)
                length += (residue + 8 - length % 8) % 8;
            BitString frame(length);
            for (std::uint8_t& bit : frame)
                bit = static_cast<std::uint8_t>(random() & 1);
            const std::uint64_t crc = SerialCrc(width, poly, init, xorout, frame);
            for (int i = 0; i < width; ++i)
                frame.push_back(
                    static_cast<std::uint8_t>((crc >> (mostFirst ? width - 1 - i : i)) & 1));
            frames.push_back(std::move(frame));
        }
        SCOPED_TRACE("round " + std::to_string(round) + ", width " + std::to_string(width) +
                     (alike ? ", lengths alike modulo 8" : ""));
        IdentifyOptions options;
        options.limit = SIZE_MAX;
        const Identification result = IdentifyBitChecksum(frames, options);
        // The answers, and those listed under them (a narrower CRC whose polynomial divides
        // the first's).
        std::vector<IdentifiedChecksum> answers;
        for (const IdentifiedChecksum& answer : result.found) {
            answers.push_back(answer);
            answers.insert(answers.end(), answer.alsoHolds.begin(), answer.alsoHolds.end());
        }
        bool found = false;
        for (const IdentifiedChecksum& answer : answers) {
            ASSERT_EQ(answer.family, ChecksumFamily::Crc);
            const int w = answer.crc.width;
            const bool first = answer.framing.order == ByteOrder::Big;
            for (const BitString& frame : frames) {
                const BitString message(frame.begin(), frame.end() - w);
                std::uint64_t value = 0;
                for (int i = 0; i < w; ++i)
                    value |= std::uint64_t{frame[message.size() + static_cast<std::size_t>(i)]}
                             << (first ? w - 1 - i : i);
                EXPECT_EQ(SerialCrc(w, static_cast<std::uint64_t>(answer.crc.poly),
                                    static_cast<std::uint64_t>(answer.crc.init),
                                    static_cast<std::uint64_t>(answer.crc.xorout), message),
                          value);
            }
            found = found || (w == width && answer.crc.poly == poly && first == mostFirst);
        }
        if (alike) {
            EXPECT_TRUE(found);
        }
    }
}

// As bit strings CRC-12/DECT and CRC-12/UMTS are one checksum (UMTS's refout turns round the
// field that the order sent turns back): both are listed, the second under the first's
// confirmation rather than beside it, so that only one answer is confirmed.
TEST(ChecksumIdentification, OneBitStringChecksumIsConfirmedOnce) {
    std::mt19937_64 random(TestSeed(20261218));
    std::vector<BitString> frames;
    for (const std::size_t length : {19, 30, 41, 55, 64}) {
        BitString frame(length);
        for (std::uint8_t& bit : frame)
            bit = static_cast<std::uint8_t>(random() & 1);
        const std::uint64_t crc = SerialCrc(12, 0x80F, 0, 0, frame);
        for (int i = 0; i < 12; ++i)
            frame.push_back(static_cast<std::uint8_t>((crc >> (11 - i)) & 1));
        frames.push_back(std::move(frame));
    }
    const Identification result = IdentifyBitChecksum(frames, WithCatalogue());
    std::vector<std::string> names;
    for (const IdentifiedChecksum& answer : result.found)
        names.push_back(NameOf(answer));
    ASSERT_GE(names.size(), 2U);
    EXPECT_TRUE(Confirmed(result.found.front()));
    EXPECT_TRUE(std::find(names.begin(), names.end(), "CRC-12/DECT") != names.end());
    EXPECT_TRUE(std::find(names.begin(), names.end(), "CRC-12/UMTS") != names.end());
    for (std::size_t i = 1; i < result.found.size(); ++i) {
        EXPECT_FALSE(Confirmed(result.found[i])) << names[i];
    }
}

// Random CRCs of 3 to 7 bits in some bits of a one-byte field at the frame's end, the field's
// other bits random but the same in every frame (an SD card command's CRC7 is crc << 1 | 1): the
// CRC is found with its bit offset, and every answer reproduces every frame.
TEST(ChecksumIdentification, FindsCrcsInSomeBitsOfAByte) {
    const std::uint64_t seed = TestSeed(20261217);
    std::mt19937_64 random(seed);
    for (int round = 0; round < 40; ++round) {
        const int width = 3 + static_cast<int>(random() % 5);
        const int shift = static_cast<int>(random() % static_cast<std::uint64_t>(9 - width));
        const std::uint64_t mask = (std::uint64_t{1} << width) - 1;
        const CrcModel model = Model(width, (random() & mask) | 1, random() & mask,
                                     (random() & 1) != 0, (random() & 1) != 0, random() & mask);
        // At least one bit of the byte's others set, or the byte is a whole-byte CRC's field.
        const std::uint64_t others = (random() & ~(mask << shift) & 0xFF) | (shift > 0 ? 1 : 0x80);
        std::vector<Frame> frames;
        for (int f = 0; f < 8; ++f) {
            ByteVector frame(4 + random() % 20);
            for (std::uint8_t& byte : frame)
                byte = static_cast<std::uint8_t>(random());
            frame.push_back(
                static_cast<std::uint8_t>(others | (ReferenceCrc(model, frame) << shift)));
            frames.push_back({frame, {}});
        }
        SCOPED_TRACE("round " + std::to_string(round) + ", width " + std::to_string(width) +
                     ", bit " + std::to_string(shift));
        IdentifyOptions options;
        options.limit = SIZE_MAX;
        const Identification result = IdentifyChecksum(frames, options);
        bool found = false;
        for (const IdentifiedChecksum& answer : result.found) {
            if (answer.family != ChecksumFamily::Crc || answer.feed != DataFeed::Bytes)
                continue;
            for (const Frame& frame : frames) {
                const auto [covered, value] = CoveredAndValue(frame, answer.framing);
                EXPECT_EQ(ReferenceCrc(answer.crc, covered),
                          CrcBits(value, answer.framing, answer.crc.width));
            }
            found = found || (answer.framing.partial && answer.framing.bitShift == shift &&
                              answer.crc.width == width && answer.crc.poly == model.poly &&
                              answer.crc.refin == model.refin);
        }
        EXPECT_TRUE(found);
    }
}

// The framings other tools miss: frames all of different lengths, the CRC in little-endian
// order, the CRC in front, a header byte that changes from frame to frame.
TEST(ChecksumIdentification, FramingVariants) {
    using enum ChecksumPosition;
    const Identification modbus =
        IdentifyChecksum(CrcFrames(kModbus, {6, 9, 13, 20}, true, false), {});
    EXPECT_TRUE(Found(modbus, kModbus, {End, ByteOrder::Little, 2, 0, 0}));
    // Four frames leave an unknown 16-bit CRC short of confirmed; one more frame confirms it.
    EXPECT_EQ(modbus.advice, IdentificationAdvice::MoreFrames);
    EXPECT_EQ(modbus.moreFrames, 1);
    EXPECT_EQ(IdentifyChecksum(CrcFrames(kModbus, {6, 9, 13, 20, 25}, true, false), {}).advice,
              IdentificationAdvice::None);

    const Identification front =
        IdentifyChecksum(CrcFrames(kIsoHdlc, {7, 11, 30}, false, true), {});
    EXPECT_TRUE(Found(front, kIsoHdlc, {Start, ByteOrder::Big, 4, 0, 0}));

    IdentifyOptions uncovered;
    uncovered.uncovered = 2;
    const Identification header =
        IdentifyChecksum(CrcFrames(kXmodem, {8, 8, 12, 15}, true, true, 1), uncovered);
    EXPECT_TRUE(Found(header, kXmodem, {End, ByteOrder::Big, 2, 1, 0}));
    // Without the option the header spoils every frame.
    EXPECT_FALSE(Found(IdentifyChecksum(CrcFrames(kXmodem, {8, 8, 12, 15}, true, true, 1), {}),
                       kXmodem, {End, ByteOrder::Big, 2, 0, 0}));

    // The checksum given apart from the frame.
    std::vector<Frame> apart;
    for (const int length : {5, 9, 14}) {
        const ByteVector message = Message(length, length);
        const std::uint64_t crc = ReferenceCrc(kArc, message);
        apart.push_back({message, ByteVector{static_cast<std::uint8_t>(crc >> 8),
                                             static_cast<std::uint8_t>(crc)}});
    }
    EXPECT_TRUE(Found(IdentifyChecksum(apart, {}), kArc, {Apart, ByteOrder::Big, 2, 0, 0}));
}

// The framings are searched on several threads; the answers, their order and the advice must
// not depend on how many.
TEST(ChecksumIdentification, AnswersDoNotDependOnTheThreads) {
    const std::uint64_t seed = TestSeed(20261214);
    std::mt19937_64 random(seed);
    std::vector<Frame> randomFrames;
    for (int f = 0; f < 3; ++f) {
        ByteVector bytes(6 + random() % 30);
        for (auto& byte : bytes)
            byte = static_cast<std::uint8_t>(random());
        randomFrames.push_back({bytes, {}});
    }
    struct Row {
        const char* name;
        std::vector<Frame> frames;
        int uncovered;
        // The polynomial of a CRC that must be among the answers, or 0.
        std::uint64_t poly = 0;
    };
    const Row rows[] = {
        {"MODBUS behind a changing header", CrcFrames(kModbus, {10, 14, 17, 21}, true, false, 1),
         2},
        {"CRC-32 in front", CrcFrames(kIsoHdlc, {9, 12, 30, 31}, false, true), 0},
        {"random checksums", randomFrames, 1},
        // Long enough that the framings share the steps of their gcds.
        {"a custom CRC-32 in 4 KB frames",
         CrcFrames(Model(32, 0x8F6E37A1, 0x12345678, true, false, 0x9ABCDEF0),
                   {4100, 4300, 4500, 4700}, true, false),
         0, 0x8F6E37A1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IdentifyOptions options = WithCatalogue();
        options.uncovered = row.uncovered;
        options.limit = SIZE_MAX;
        options.threads = 1;
        const std::string alone = Described(IdentifyChecksum(row.frames, options));
        EXPECT_NE(alone.find('\n'), std::string::npos) << "nothing found: " << alone;
        if (row.poly != 0) {
            EXPECT_NE(alone.find(" 32 " + std::to_string(row.poly) + " "), std::string::npos)
                << alone;
        }
        for (const unsigned threads : {2U, 5U}) {
            options.threads = threads;
            EXPECT_EQ(Described(IdentifyChecksum(row.frames, options)), alone)
                << threads << " threads";
        }
    }
}

// A microcontroller's CRC unit reads memory as 16- or 32-bit words: random models fed each way
// are found with the feed they were computed with (or as bytes, where the word's order in memory
// is the order its register takes the bytes in, which is the same CRC).
TEST(ChecksumIdentification, FindsWordFedCrcs) {
    const std::uint64_t seed = TestSeed(20261214);
    std::mt19937_64 random(seed);
    const DataFeed feeds[] = {DataFeed::Le16, DataFeed::Be16, DataFeed::Le32, DataFeed::Be32};
    for (int round = 0; round < 150; ++round) {
        const int width = round % 2 == 0 ? 32 : 8 + static_cast<int>(random() % 25);
        const std::uint64_t mask = (std::uint64_t{1} << width) - 1;
        const CrcModel model = Model(width, (random() & mask) | 1, random() & mask,
                                     (random() & 1) != 0, (random() & 1) != 0, random() & mask);
        const DataFeed feed = feeds[random() % 4];
        const bool little = feed == DataFeed::Le16 || feed == DataFeed::Le32;
        const DataFeed expected = little == model.refin ? DataFeed::Bytes : feed;
        const int bytes = (width + 7) / 8;
        std::vector<Frame> frames;
        for (int f = 0; f < 5; ++f) {
            ByteVector message(4 * (1 + random() % 12));
            for (auto& byte : message)
                byte = static_cast<std::uint8_t>(random());
            const auto crc = static_cast<std::uint64_t>(ComputeFedCrc(model, feed, message));
            frames.push_back({Framed(message, crc, bytes, true, true), {}});
        }
        SCOPED_TRACE("round " + std::to_string(round) + " width " + std::to_string(width) +
                     " feed " + std::string(DataFeedName(feed)));
        IdentifyOptions everyAnswer;
        everyAnswer.limit = SIZE_MAX;
        const Identification result = IdentifyChecksum(frames, everyAnswer);
        const auto isTrue = [&](const IdentifiedChecksum& found) {
            return found.family == ChecksumFamily::Crc && found.crc.width == width &&
                   found.crc.poly == model.poly && found.crc.refin == model.refin &&
                   found.feed == expected;
        };
        bool trueModel = false;
        for (const IdentifiedChecksum& found : result.found) {
            trueModel = trueModel || isTrue(found) ||
                        std::any_of(found.alsoHolds.begin(), found.alsoHolds.end(), isTrue);
        }
        EXPECT_TRUE(trueModel);
    }
}

Frame TextFrame(const std::string& text) {
    return {ByteVector(text.begin(), text.end()), {}};
}

// Text protocols write the checksum in hex digits: NMEA's XOR of the characters between "$"
// and "*", and a CRC-16 after a separator.
TEST(ChecksumIdentification, TextProtocols) {
    std::vector<Frame> nmea;
    for (const char* sentence :
         {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47",
          "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A",
          "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39",
          "$GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*75"})
        nmea.push_back(TextFrame(sentence));
    const Identification xor8 = IdentifyChecksum(nmea, WithCatalogue());
    ASSERT_FALSE(xor8.found.empty());
    const IdentifiedChecksum& sentence = xor8.found.front();
    EXPECT_EQ(NameOf(sentence), "XOR-8");
    EXPECT_EQ(sentence.framing.encoding, FieldEncoding::HexText);
    EXPECT_EQ(sentence.framing.separator, std::optional<std::uint8_t>('*'));
    EXPECT_EQ(sentence.framing.skipStart, 1);
    EXPECT_TRUE(Confirmed(sentence));

    // CRC-16/XMODEM of each line's text before ";", written in lower-case hex digits.
    std::vector<Frame> lines;
    const CrcModel xmodem = Catalogued("CRC-16/XMODEM");
    for (const char* text : {"TEMP=21.5", "HUM=40", "PRESS=1013.2", "WIND=3.4,NW"}) {
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04x",
                      static_cast<unsigned>(ComputeCrc(xmodem, std::string_view(text))));
        lines.push_back(TextFrame(std::string(text) + ";" + digits));
    }
    const Identification crc = IdentifyChecksum(lines, WithCatalogue());
    ASSERT_FALSE(crc.found.empty());
    EXPECT_EQ(NameOf(crc.found.front()), "CRC-16/XMODEM");
    EXPECT_EQ(crc.found.front().framing.encoding, FieldEncoding::HexText);
    EXPECT_EQ(crc.found.front().framing.separator, std::optional<std::uint8_t>(';'));
    EXPECT_TRUE(Confirmed(crc.found.front()));
}

} // namespace
} // namespace kelvo
