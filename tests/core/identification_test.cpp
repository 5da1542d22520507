#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/checksums.h"
#include "core/crc/crc_engine.h"
#include "core/crc/crc_feed.h"
#include "core/gf2/factoring.h"
#include "core/gf2/gf2_poly.h"
#include "core/identification/identify.h"
#include "crc_reference.h"
#include "test_seed.h"

namespace kelvo {
namespace {

using ByteVector = std::vector<std::uint8_t>;

CrcModel Model(int width, std::uint64_t poly, std::uint64_t init, bool refin, bool refout,
               std::uint64_t xorout) {
    return MakeCrcModel(width, poly, init, refin, refout, xorout);
}

bool SameParameters(const CrcModel& a, const CrcModel& b) {
    return a.width == b.width && a.poly == b.poly && a.init == b.init && a.refin == b.refin &&
           a.refout == b.refout && a.xorout == b.xorout;
}

// The CRC by its definition, bit by bit, apart from the engines and the search.
std::uint64_t ReferenceCrc(const CrcModel& model, const ByteVector& message) {
    return static_cast<std::uint64_t>(reference::Crc(model, message));
}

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

// Divisors of a given degree from the factorisation over GF(2); the products are worked out by
// hand from irreducible factors.
struct DivisorRow {
    const char* what;
    std::uint64_t poly;
    int degree;
    std::vector<std::uint64_t> divisors;
};
const DivisorRow kDivisorRows[] = {
    {"irreducible x^3+x+1", 0b1011, 3, {0b1011}},
    {"(x^3+x+1)(x^3+x^2+1)", 0b1111111, 3, {0b1011, 0b1101}},
    {"(x+1)^4 = x^4+1", 0b10001, 2, {0b101}},
    {"x^2(x+1): x is a factor too", 0b1100, 2, {0b100, 0b110}},
    {"(x^2+x+1)^2 (x+1)", 0b111111, 3, {0b1001}},
    {"degree too high", 0b1011, 4, {}},
};

TEST(Gf2Poly, DivisorsOfDegree) {
    for (const auto& row : kDivisorRows) {
        SCOPED_TRACE(row.what);
        bool more = true;
        std::vector<std::uint64_t> found;
        for (const Gf2Poly& divisor :
             DivisorsOfDegree(Gf2Poly::FromValue(row.poly), row.degree, 100, &more))
            found.push_back(divisor.Low64());
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, row.divisors);
        EXPECT_FALSE(more);
    }
}

// A frame with its checksum where the framing says.
ByteVector Framed(const ByteVector& message, std::uint64_t value, int bytes, bool atEnd, bool big,
                  const ByteVector& header = {}, const ByteVector& trailer = {}) {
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

// The bytes in the order a CRC register fed words takes them: each word's bytes turned round
// where its order in memory is not the order the register takes (most significant byte first
// unreflected, least significant first reflected).
ByteVector AsFed(ByteVector bytes, CrcFeed feed, bool refin) {
    const bool little = feed == CrcFeed::Le16 || feed == CrcFeed::Le32;
    const std::size_t word = feed == CrcFeed::Le16 || feed == CrcFeed::Be16 ? 2 : 4;
    if (feed == CrcFeed::Bytes || little == refin)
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
            trueModel =
                trueModel || (found.crc.width == model.width && found.crc.poly == model.poly &&
                              found.crc.refin == model.refin &&
                              found.framing.checksumBytes == bytes && found.feed == CrcFeed::Bytes);
            for (const Frame& frame : frames) {
                const auto [covered, value] = CoveredAndValue(frame, found.framing);
                EXPECT_EQ(ReferenceCrc(found.crc, AsFed(covered, found.feed, found.crc.refin)),
                          value);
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

const CrcModel kModbus = Model(16, 0x8005, 0xFFFF, true, true, 0x0000);
const CrcModel kXmodem = Model(16, 0x1021, 0x0000, false, false, 0x0000);
const CrcModel kArc = Model(16, 0x8005, 0x0000, true, true, 0x0000);
const CrcModel kIsoHdlc = Model(32, 0x04C11DB7, 0xFFFFFFFF, true, true, 0xFFFFFFFF);

ByteVector Message(int length, int salt) {
    ByteVector message(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i)
        message[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 37 + salt * 101 + 5);
    return message;
}

std::vector<Frame> CrcFrames(const CrcModel& model, std::vector<int> lengths, bool atEnd, bool big,
                             int headerBytes = 0) {
    std::vector<Frame> frames;
    int salt = 0;
    for (const int length : lengths) {
        const ByteVector message = Message(length, ++salt);
        // A sequence number in front that the CRC does not cover.
        const ByteVector header(static_cast<std::size_t>(headerBytes),
                                static_cast<std::uint8_t>(salt * 29));
        frames.push_back({Framed(message, ReferenceCrc(model, message), (model.width + 7) / 8,
                                 atEnd, big, header),
                          {}});
    }
    return frames;
}

bool Found(const Identification& result, const CrcModel& model, const Framing& framing) {
    return std::any_of(result.found.begin(), result.found.end(),
                       [&](const IdentifiedChecksum& found) {
                           return found.family == ChecksumFamily::Crc &&
                                  SameParameters(found.crc, model) && found.framing == framing;
                       });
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

// The checksums that are not CRCs, computed here from their definitions.
struct OtherRow {
    const char* name;
    int bytes;
    std::uint64_t (*compute)(const ByteVector&);
};
std::uint64_t ByteSum(const ByteVector& m) {
    std::uint64_t sum = 0;
    for (const std::uint8_t byte : m)
        sum += byte;
    return sum;
}
const OtherRow kOtherRows[] = {
    {"SUM-8", 1, [](const ByteVector& m) { return ByteSum(m) % 256; }},
    {"INTEL-HEX", 1, [](const ByteVector& m) { return (256 - ByteSum(m) % 256) % 256; }},
    {"SUM-16/ONES", 2, [](const ByteVector& m) { return 0xFFFF - ByteSum(m) % 65536; }},
    {"SUM-16/BE-WORDS", 2,
     [](const ByteVector& m) {
         std::uint64_t sum = 0;
         for (std::size_t i = 0; i < m.size(); i += 2)
             sum += std::uint64_t{m[i]} * 256 + (i + 1 < m.size() ? m[i + 1] : 0);
         return sum % 65536;
     }},
    {"SUM-32/LE-WORDS/TWOS", 4,
     [](const ByteVector& m) {
         std::uint64_t sum = 0;
         for (std::size_t i = 0; i < m.size(); i += 2)
             sum += std::uint64_t{m[i]} + 256 * (i + 1 < m.size() ? m[i + 1] : 0);
         return (0x100000000 - sum % 0x100000000) % 0x100000000;
     }},
    {"FLETCHER-32/LE-WORDS", 4,
     [](const ByteVector& m) {
         std::uint64_t a = 0;
         std::uint64_t b = 0;
         for (std::size_t i = 0; i < m.size(); i += 2) {
             a = (a + m[i] + 256 * (i + 1 < m.size() ? m[i + 1] : 0)) % 65535;
             b = (b + a) % 65535;
         }
         return b * 65536 + a;
     }},
    {"XOR-8", 1,
     [](const ByteVector& m) {
         std::uint64_t x = 0;
         for (const std::uint8_t byte : m)
             x ^= byte;
         return x;
     }},
    {"FLETCHER-16", 2,
     [](const ByteVector& m) {
         std::uint64_t a = 0;
         std::uint64_t b = 0;
         for (const std::uint8_t byte : m) {
             a = (a + byte) % 255;
             b = (b + a) % 255;
         }
         return b * 256 + a;
     }},
    {"ADLER-32", 4,
     [](const ByteVector& m) {
         std::uint64_t a = 1;
         std::uint64_t b = 0;
         for (const std::uint8_t byte : m) {
             a = (a + byte) % 65521;
             b = (b + a) % 65521;
         }
         return b * 65536 + a;
     }},
    {"CONTACT-ID", 1,
     [](const ByteVector& m) {
         std::uint64_t sum = 0;
         for (const std::uint8_t byte : m)
             sum += byte == 0 ? 10 : byte;
         return 15 - sum % 15;
     }},
};

TEST(ChecksumIdentification, OtherFamilies) {
    for (const auto& row : kOtherRows) {
        SCOPED_TRACE(row.name);
        std::vector<Frame> frames;
        for (const int length : {6, 9, 17, 4}) {
            const ByteVector message = Message(length, length * 3);
            frames.push_back({Framed(message, row.compute(message), row.bytes, true, true), {}});
        }
        const Identification result = IdentifyChecksum(frames, {});
        EXPECT_TRUE(std::any_of(
            result.found.begin(), result.found.end(), [&](const IdentifiedChecksum& found) {
                return NameOf(found) == row.name && found.framing.position == ChecksumPosition::End;
            }));
    }
}

// Frames that cannot decide say what would.
TEST(ChecksumIdentification, UndecidedFramesSayWhatWouldDecide) {
    const Identification two = IdentifyChecksum(CrcFrames(kXmodem, {8, 12}, true, true), {});
    EXPECT_TRUE(two.polynomialOpen);
    EXPECT_EQ(two.advice, IdentificationAdvice::PolynomialOpen);

    // One length: init and xorout are decided only together, and the group holds the true pair.
    const Identification oneLength =
        IdentifyChecksum(CrcFrames(kArc, {10, 10, 10, 10}, true, true), {});
    const auto arc = std::find_if(
        oneLength.found.begin(), oneLength.found.end(), [](const IdentifiedChecksum& found) {
            return found.family == ChecksumFamily::Crc && found.crc.poly == 0x8005 &&
                   found.crc.refin && found.crc.refout && found.framing.checksumBytes == 2;
        });
    ASSERT_NE(arc, oneLength.found.end());
    EXPECT_FALSE(arc->initSteps.empty());
    EXPECT_EQ(arc->crc.init, 0U); // init 0 is in the group and preferred
    EXPECT_EQ(arc->crc.xorout, 0U);
    EXPECT_EQ(oneLength.advice, IdentificationAdvice::InitOpen);
}

// The panel's boxes for a found model compute that model in the panel's own feeders.
TEST(ChecksumIdentification, PanelBoxesComputeTheModel) {
    const CrcModel models[] = {Model(8, 0x31, 0x00, true, true, 0),
                               Model(8, 0x07, 0x5A, true, true, 0),
                               kModbus,
                               kArc,
                               Model(16, 0x1021, 0xB2AA, true, true, 0),
                               Model(16, 0x3D65, 0x1234, true, true, 0)};
    const std::string data = "C10601000169";
    ByteVector bytes;
    for (std::size_t i = 0; i < data.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(data.substr(i, 2), nullptr, 16)));
    for (const CrcModel& model : models) {
        SCOPED_TRACE(static_cast<std::uint64_t>(model.poly));
        const std::optional<PanelBoxes> boxes = PanelBoxesFor(model);
        ASSERT_TRUE(boxes.has_value());
        LazyPolynomial poly([&] { return boxes->poly; });
        const auto init = static_cast<std::uint32_t>(std::stoul(boxes->init, nullptr, 16));
        const std::uint64_t panel =
            model.width == 8 ? Crc8OfData(data, static_cast<std::uint8_t>(init), poly, false)
                             : Crc16OfData(data, init, poly);
        EXPECT_EQ(panel, ReferenceCrc(model, bytes));
    }
    EXPECT_FALSE(PanelBoxesFor(kXmodem).has_value());
    EXPECT_FALSE(PanelBoxesFor(kIsoHdlc).has_value());
}

TEST(ChecksumIdentification, NothingFitsRandomFrames) {
    std::vector<Frame> frames;
    for (const int length : {12, 15, 9, 20})
        frames.push_back({Message(length, length * length), {}});
    const Identification result = IdentifyChecksum(frames, {});
    EXPECT_TRUE(result.found.empty());
    EXPECT_EQ(result.advice, IdentificationAdvice::None);
}

IdentifyOptions WithCatalogue() {
    IdentifyOptions options;
    options.catalogue = Catalogue();
    return options;
}

CrcModel Catalogued(const char* name) {
    const CrcModel* model = FindModel(name);
    EXPECT_NE(model, nullptr) << name;
    return model != nullptr ? *model : CrcModel{};
}

// A wide checksum's field explains more than a narrower answer over part of it: the wide one
// comes first, and narrower ones that hold because of it are listed under it, not beside it.
struct WholeFieldRow {
    const char* what;
    std::vector<Frame> frames;
    std::string first; // NameOf the first answer, or "" for a custom CRC
    int firstWidth;
    std::string narrower; // NameOf an answer expected under the first ("-": none expected)
};

std::vector<Frame> SumFrames(const std::vector<int>& lengths) {
    std::vector<Frame> frames;
    for (const int length : lengths) {
        const ByteVector message = Message(length, length * 7);
        std::uint64_t sum = 0;
        for (const std::uint8_t byte : message)
            sum += byte;
        frames.push_back({Framed(message, sum & 0xFFFFFFFF, 4, true, true), {}});
    }
    return frames;
}

// A 40-bit CRC whose polynomial is the product of x^8 + x^2 + x + 1 and the CRC-32 polynomial.
CrcModel FortyBitModel() {
    const Gf2Poly product = Gf2Poly::FromValue(0x107) * Gf2Poly::FromValue(0x104C11DB7);
    return Model(40, product.Low64() & 0xFFFFFFFFFF, 0x12345678AB, false, false, 0x00FF00FF00);
}

TEST(ChecksumIdentification, WholeFieldComesFirst) {
    const WholeFieldRow rows[] = {
        {"CRC-64/ECMA-182 at the end",
         CrcFrames(Catalogued("CRC-64/ECMA-182"), {5, 8, 11, 18}, true, true), "CRC-64/ECMA-182",
         64, "CRC-16/UMTS"},
        {"CRC-64/XZ at the end, little-endian",
         CrcFrames(Catalogued("CRC-64/XZ"), {5, 8, 11, 18}, true, false), "CRC-64/XZ", 64, "-"},
        {"custom 40-bit CRC with a degree-8 factor",
         CrcFrames(FortyBitModel(), {9, 14, 22, 30, 41}, true, true), "", 40, ""},
        {"32-bit byte sum, big-endian", SumFrames({6, 9, 17, 25}), "SUM-32", 32, "-"},
    };
    for (const WholeFieldRow& row : rows) {
        SCOPED_TRACE(row.what);
        const Identification result = IdentifyChecksum(row.frames, WithCatalogue());
        ASSERT_FALSE(result.found.empty());
        const IdentifiedChecksum& first = result.found.front();
        EXPECT_EQ(NameOf(first), row.first);
        EXPECT_EQ(first.width, row.firstWidth);
        EXPECT_TRUE(Confirmed(first));
        EXPECT_EQ(result.advice, IdentificationAdvice::None);
        for (std::size_t i = 1; i < result.found.size(); ++i)
            EXPECT_FALSE(result.found[i].framing.position == first.framing.position &&
                         result.found[i].framing.checksumBytes < first.framing.checksumBytes)
                << "a narrower rival listed beside it";
        if (row.narrower != "-") {
            EXPECT_TRUE(
                std::any_of(first.alsoHolds.begin(), first.alsoHolds.end(),
                            [&](const IdentifiedChecksum& narrow) {
                                return narrow.framing.checksumBytes < first.framing.checksumBytes &&
                                       (row.narrower.empty() || NameOf(narrow) == row.narrower);
                            }));
        }
    }
}

// Random checksums are never confirmed: whatever fits them fits by chance, and says so.
TEST(ChecksumIdentification, RandomChecksumsAreNotConfirmed) {
    const std::uint64_t seed = TestSeed(20261213);
    std::mt19937_64 random(seed);
    for (const int frameCount : {3, 4, 5}) {
        for (int round = 0; round < 20; ++round) {
            std::vector<Frame> frames;
            for (int f = 0; f < frameCount; ++f) {
                ByteVector bytes(6 + random() % 30);
                for (auto& byte : bytes)
                    byte = static_cast<std::uint8_t>(random());
                frames.push_back({bytes, {}});
            }
            const Identification result = IdentifyChecksum(frames, WithCatalogue());
            SCOPED_TRACE(std::to_string(frameCount) + " frames, round " + std::to_string(round));
            EXPECT_TRUE(result.found.empty() || !Confirmed(result.found.front()));
            if (!result.found.empty()) {
                EXPECT_EQ(result.advice, IdentificationAdvice::MoreFrames);
            }
        }
    }
}

// Every field of an answer that the search decides, as one line.
std::string Described(const IdentifiedChecksum& found) {
    const auto Low64 = [](CrcValue value) { return static_cast<std::uint64_t>(value); };
    const Framing& f = found.framing;
    std::string line =
        std::to_string(static_cast<int>(found.family)) + " " + std::to_string(found.crc.width) +
        " " + std::to_string(Low64(found.crc.poly)) + " " + std::to_string(Low64(found.crc.init)) +
        " " + std::to_string(Low64(found.crc.xorout)) + " " + std::to_string(found.crc.refin) +
        std::to_string(found.crc.refout) + " feed " + std::to_string(static_cast<int>(found.feed)) +
        " framing " + std::to_string(static_cast<int>(f.position)) +
        std::to_string(static_cast<int>(f.order)) + " " + std::to_string(f.checksumBytes) + " " +
        std::to_string(f.skipStart) + " " + std::to_string(f.skipEnd) + " redundancy " +
        std::to_string(found.redundancyBits) + " steps " + std::to_string(found.initSteps.size());
    for (const IdentifiedChecksum& narrow : found.alsoHolds)
        line += "\n  also " + Described(narrow);
    return line;
}

std::string Described(const Identification& result) {
    std::string text = "total " + std::to_string(result.total) + " truncated " +
                       std::to_string(result.truncated) + " open " +
                       std::to_string(result.polynomialOpen) + " advice " +
                       std::to_string(static_cast<int>(result.advice)) + " more " +
                       std::to_string(result.moreFrames);
    for (const IdentifiedChecksum& found : result.found)
        text += "\n" + Described(found);
    return text;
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

// Two long frames of one length leave only their difference. Its divisors up to
// kFactoredAtAnyLength bits are found however long it is; wider ones would take minutes: the
// search says a third frame decides, and with it finds the model. A catalogued model needs no
// factoring and is confirmed by the two.
TEST(ChecksumIdentification, LongFramesOfOneLength) {
    const auto lists = [](const Identification& result, const CrcModel& model) {
        return std::any_of(
            result.found.begin(), result.found.end(), [&](const IdentifiedChecksum& found) {
                return found.family == ChecksumFamily::Crc && found.crc.width == model.width &&
                       found.crc.poly == model.poly && found.crc.refin == model.refin &&
                       found.crc.refout == model.refout;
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

// A catalogued CRC has no free parameter: two frames confirm it, and three name it alone.
TEST(ChecksumIdentification, CatalogueComesFirst) {
    const CrcModel modbus = Catalogued("CRC-16/MODBUS");
    const Identification two =
        IdentifyChecksum(CrcFrames(modbus, {6, 10}, true, false), WithCatalogue());
    ASSERT_FALSE(two.found.empty());
    EXPECT_EQ(NameOf(two.found.front()), "CRC-16/MODBUS");
    EXPECT_TRUE(Confirmed(two.found.front()));

    const Identification three =
        IdentifyChecksum(CrcFrames(modbus, {6, 10, 13}, true, false), WithCatalogue());
    ASSERT_EQ(three.found.size(), 1U);
    EXPECT_EQ(NameOf(three.found.front()), "CRC-16/MODBUS");
    EXPECT_GT(three.total, 1U);
    EXPECT_EQ(three.advice, IdentificationAdvice::None);

    const std::vector<Frame> copies(4, CrcFrames(modbus, {10}, true, false).front());
    EXPECT_EQ(IdentifyChecksum(copies, WithCatalogue()).advice, IdentificationAdvice::Copies);
}

// Without solving, the catalogue's CRCs and the other checksums are all that is tried: a
// catalogued CRC comes out as from the whole search, redundancy and all, and a custom one is not
// found.
TEST(ChecksumIdentification, CatalogueAlone) {
    const CrcModel custom = Model(32, 0x8F6E37A1, 0x12345678, true, false, 0x9ABCDEF0);
    struct Row {
        const char* name;
        std::vector<Frame> frames;
        const char* found; // the first answer's name, or "" for no CRC
    };
    const Row rows[] = {
        {"CRC-32 at the end", CrcFrames(kIsoHdlc, {300, 310, 420, 555}, true, false),
         "CRC-32/ISO-HDLC"},
        {"MODBUS in front", CrcFrames(kModbus, {6, 10, 13}, false, false), "CRC-16/MODBUS"},
        {"a custom CRC-32", CrcFrames(custom, {9, 12, 30, 31}, true, false), ""},
    };
    IdentifyOptions catalogueOnly = WithCatalogue();
    catalogueOnly.solving = IdentifyOptions::Solving::None;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Identification alone = IdentifyChecksum(row.frames, catalogueOnly);
        const Identification whole = IdentifyChecksum(row.frames, WithCatalogue());
        ASSERT_FALSE(whole.found.empty());
        if (*row.found == '\0') {
            EXPECT_EQ(whole.found.front().crc.poly, custom.poly);
            EXPECT_TRUE(std::none_of(alone.found.begin(), alone.found.end(),
                                     [](const IdentifiedChecksum& found) {
                                         return found.family == ChecksumFamily::Crc;
                                     }))
                << Described(alone);
            continue;
        }
        ASSERT_FALSE(alone.found.empty());
        EXPECT_EQ(NameOf(alone.found.front()), row.found);
        EXPECT_EQ(Described(alone.found.front()), Described(whole.found.front()));
        EXPECT_EQ(alone.advice, IdentificationAdvice::None);
    }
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
        // Confirmed, but by less than 64 bits: the whole search.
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

// A microcontroller's CRC unit reads memory as 16- or 32-bit words: random models fed each way
// are found with the feed they were computed with (or as bytes, where the word's order in memory
// is the order its register takes the bytes in, which is the same CRC).
TEST(ChecksumIdentification, FindsWordFedCrcs) {
    const std::uint64_t seed = TestSeed(20261214);
    std::mt19937_64 random(seed);
    const CrcFeed feeds[] = {CrcFeed::Le16, CrcFeed::Be16, CrcFeed::Le32, CrcFeed::Be32};
    for (int round = 0; round < 150; ++round) {
        const int width = round % 2 == 0 ? 32 : 8 + static_cast<int>(random() % 25);
        const std::uint64_t mask = (std::uint64_t{1} << width) - 1;
        const CrcModel model = Model(width, (random() & mask) | 1, random() & mask,
                                     (random() & 1) != 0, (random() & 1) != 0, random() & mask);
        const CrcFeed feed = feeds[random() % 4];
        const bool little = feed == CrcFeed::Le16 || feed == CrcFeed::Le32;
        const CrcFeed expected = little == model.refin ? CrcFeed::Bytes : feed;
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
                     " feed " + std::string(CrcFeedName(feed)));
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
