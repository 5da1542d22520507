#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/crc/crc_model.h"
#include "core/gf2/gf2_poly.h"
#include "core/identification/identify.h"
#include "core/identification/presentation.h"
#include "frame_sets.h"
#include "test_seed.h"

namespace kelvo {
namespace {

using namespace frame_sets;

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

// A wide checksum's field explains more than a narrower answer over part of it: the wide one
// comes first, and narrower ones that hold because of it are listed under it, not beside it.
struct WholeFieldRow {
    const char* what;
    std::vector<Frame> frames;
    std::string first; // NameOf the first answer, or "" for a custom CRC
    int firstWidth;
    std::string narrower; // NameOf an answer expected under the first ("-": none expected)
};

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

// Frames of random bytes from a fixed seed with the model's CRC appended as CrcAppendBytes
// writes it.
std::vector<Frame> RandomCrcFrames(const CrcModel& model, const std::vector<int>& lengths,
                                   std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::vector<Frame> frames;
    for (const int length : lengths) {
        ByteVector bytes(static_cast<std::size_t>(length));
        for (auto& byte : bytes)
            byte = static_cast<std::uint8_t>(random());
        const ByteVector crc = CrcAppendBytes(model, ReferenceCrc(model, bytes));
        bytes.insert(bytes.end(), crc.begin(), crc.end());
        frames.push_back({bytes, {}});
    }
    return frames;
}

// A CRC whose width leaves spare bits in its field: a wider CRC whose polynomial is the true one
// times a small factor fits the same frames, but the field's bits beyond the true width are zero
// in every frame, so the frames give no evidence for it. It is listed under the narrower one,
// never confirmed, and the narrower one is confirmed only once those zero bits make 16.
struct SpareBitsRow {
    const char* what;
    CrcModel model;
    std::vector<int> lengths;
    std::uint64_t seed;
    bool confirmed;
};

TEST(ChecksumIdentification, WiderMultipleGoesUnderTheNarrower) {
    const SpareBitsRow rows[] = {
        {"12-bit CRC in 2 bytes, 6 frames",
         Model(12, 0x5D9, 0xB06, true, true, 0x12F),
         {7, 8, 11, 15, 19, 21},
         12011,
         false},
        {"9-bit CRC in 2 bytes, 8 frames",
         Model(9, 0x169, 0xF9, true, true, 0x1),
         {6, 8, 11, 15, 18, 21, 25, 28},
         9200,
         false},
        {"44-bit CRC in 6 bytes, 6 frames",
         Model(44, 0xD1BF5DE1075, 0x14CC3523317, true, true, 0x5780531678D),
         {6, 10, 13, 16, 19, 20},
         44009,
         false},
    };
    for (const SpareBitsRow& row : rows) {
        SCOPED_TRACE(row.what);
        const Identification result =
            IdentifyChecksum(RandomCrcFrames(row.model, row.lengths, row.seed), WithCatalogue());
        ASSERT_FALSE(result.found.empty());
        const IdentifiedChecksum& first = result.found.front();
        SCOPED_TRACE(frame_sets::Described(result));
        EXPECT_EQ(first.family, ChecksumFamily::Crc);
        EXPECT_EQ(first.crc.width, row.model.width);
        EXPECT_EQ(first.crc.poly, row.model.poly);
        const auto wide =
            std::find_if(first.alsoHolds.begin(), first.alsoHolds.end(),
                         [](const IdentifiedChecksum& under) { return under.multipleOfNarrower; });
        ASSERT_NE(wide, first.alsoHolds.end());
        EXPECT_GT(wide->width, first.width);
        EXPECT_FALSE(Confirmed(*wide));
        EXPECT_EQ(Confirmed(first), row.confirmed);
        if (!row.confirmed) {
            EXPECT_EQ(result.advice, IdentificationAdvice::WiderMultiple);
            EXPECT_GT(result.moreFrames, 0);
        }
        for (const IdentifiedChecksum& other : result.found)
            EXPECT_FALSE(other.family == ChecksumFamily::Crc && other.width > first.width &&
                         other.framing == first.framing)
                << "a wider CRC over the same field listed beside it";
    }
}

// Frames that fit several checksums alike are no evidence for any one of them: the answer is
// not confirmed, and the advice says what would decide.
struct UndecidedRow {
    const char* what;
    std::vector<Frame> frames;
    IdentifyOptions options;
    IdentificationAdvice advice;
};

// Frames whose bytes share no bit: their sum and their XOR agree.
std::vector<Frame> DisjointBitFrames() {
    const std::vector<ByteVector> data = {
        {0x01, 0x02, 0x04, 0x08}, {0x10, 0x20},
        {0x03, 0x04, 0x40},       {0x80, 0x01, 0x02, 0x04, 0x08, 0x10},
        {0x05, 0x0A, 0x10},       {0x21, 0x42, 0x84, 0x18}};
    std::vector<Frame> frames;
    for (ByteVector bytes : data) {
        std::uint8_t sum = 0;
        for (const std::uint8_t byte : bytes)
            sum = static_cast<std::uint8_t>(sum + byte);
        bytes.push_back(sum);
        frames.push_back({bytes, {}});
    }
    return frames;
}

std::vector<Frame> HexFrames(const std::vector<std::string>& texts) {
    std::vector<Frame> frames;
    for (const std::string& text : texts) {
        ByteVector bytes;
        for (std::size_t i = 0; i + 1 < text.size(); i += 2)
            bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
        frames.push_back({bytes, {}});
    }
    return frames;
}

// Four frames of a reflected CRC-24 (poly CE711F): a CRC-24 of another polynomial, sharing
// factors with it, fits them with 17 bits of redundancy beside the true one's 15.
std::vector<Frame> SharedFactorFrames() {
    return HexFrames(
        {"C77F6E5307D8AD9FF6F05526F542AF91D0", "87B2AB02A64A1F6A",
         "A8F155124BACA20EC8E42C26243E0AB1559282D8AD09FB4889412E880A2D5E8D4BF7526BB0591822268E2F31"
         "B635AC07F78DE68DEB",
         "F019C826F0465E8DEA87ECF4C8EA78C373F8DAD64F6900050BEB49065FDA397DF05CA4547AA62E239E7AD074"
         "727256571A3A8BD04EDF18011A97575349160AE9"});
}

// Four frames of a reflected CRC-24 (poly EB3E39): a 32-bit CRC over its field and the byte
// before, its polynomial a multiple of the true one's, fits them by chance in its 8 bits more.
std::vector<Frame> WiderOverTheByteBeforeFrames() {
    return HexFrames(
        {"CEC410A67AB21EF5117AC8D3DFCF256411E8F574CDA94C8B82E4F0D38B43AED8A20F494CAAE2CDD2C0A0A844",
         "F810203EBF17717562D331849188C7D2EABBCD14421BF56CF802D70AD78C9C1210023055DE60C59985F9EC88"
         "19D540E3577A",
         "AD721F5362EFEA67678CD01B6712F144D65D4BFF27B64BAA00B5549C7C377D3F9ECE0A3A94BED11F252D16AF"
         "02DA9D5CB9",
         "56D55AF1B1372D9F8AB8D8"});
}

std::vector<Frame> ZeroFrames(const std::vector<int>& lengths) {
    std::vector<Frame> frames;
    for (const int length : lengths)
        frames.push_back({ByteVector(static_cast<std::size_t>(length), 0), {}});
    return frames;
}

TEST(ChecksumIdentification, FramesThatDecideNothingConfirmNothing) {
    const UndecidedRow rows[] = {
        {"all-zero frames of several lengths", ZeroFrames({6, 9, 13, 20, 31}), WithCatalogue(),
         IdentificationAdvice::Rivals},
        {"bytes that share no bit: sum and XOR alike", DisjointBitFrames(), WithCatalogue(),
         IdentificationAdvice::Rivals},
        {"a chance fit that shares factors with the device's polynomial", SharedFactorFrames(),
         WithCatalogue(), IdentificationAdvice::Rivals},
        {"a wider CRC over the byte before a CRC-24's field", WiderOverTheByteBeforeFrames(),
         WithCatalogue(), IdentificationAdvice::NarrowerDivisor},
        {"a custom CRC from frames of one length",
         CrcFrames(kArc, {10, 10, 10, 10, 10}, true, true),
         {},
         IdentificationAdvice::InitOpen},
    };
    for (const UndecidedRow& row : rows) {
        SCOPED_TRACE(row.what);
        const Identification result = IdentifyChecksum(row.frames, row.options);
        ASSERT_FALSE(result.found.empty());
        SCOPED_TRACE(frame_sets::Described(result));
        for (const IdentifiedChecksum& found : result.found)
            EXPECT_FALSE(Confirmed(found));
        EXPECT_EQ(result.advice, row.advice);
    }
}

// Frames of one length: a custom CRC holds for that length only; a catalogued one is the
// catalogue's and is confirmed.
TEST(ChecksumIdentification, OneLengthHoldsForThatLength) {
    const std::vector<Frame> frames = CrcFrames(kModbus, {12, 12, 12, 12, 12}, true, false);
    const Identification custom = IdentifyChecksum(frames, {});
    ASSERT_FALSE(custom.found.empty());
    const IdentifiedChecksum& first = custom.found.front();
    EXPECT_EQ(first.undecided, Undecided::OneLength);
    EXPECT_EQ(first.holdsForLength, 12U);
    EXPECT_FALSE(Confirmed(first));

    const Identification named = IdentifyChecksum(frames, WithCatalogue());
    ASSERT_FALSE(named.found.empty());
    EXPECT_EQ(NameOf(named.found.front()), "CRC-16/MODBUS");
    EXPECT_TRUE(Confirmed(named.found.front()));
}

// Intel HEX records sum to zero, so their first byte is the checksum of the rest as well: an
// echo of the answer at the end, not confirmed beside it.
TEST(ChecksumIdentification, EchoAtTheStartIsNotConfirmed) {
    const std::vector<ByteVector> records = {
        {0x10, 0x01, 0x00, 0x00, 0x21, 0x46, 0x01, 0x36, 0x01, 0x21, 0x47,
         0x01, 0x36, 0x00, 0x7E, 0xFE, 0x09, 0xD2, 0x19, 0x01, 0x40},
        {0x10, 0x01, 0x10, 0x00, 0x21, 0x46, 0x01, 0x7E, 0x17, 0xC2, 0x00,
         0x01, 0xFF, 0x5F, 0x16, 0x00, 0x21, 0x48, 0x01, 0x19, 0x28},
        {0x10, 0x01, 0x30, 0x00, 0x3F, 0x01, 0x56, 0x70, 0x2B, 0x5E, 0x71,
         0x2B, 0x72, 0x2B, 0x73, 0x21, 0x46, 0x01, 0x34, 0x21, 0xC7},
        {0x00, 0x00, 0x00, 0x01, 0xFF}};
    std::vector<Frame> frames;
    for (const ByteVector& record : records)
        frames.push_back({record, {}});
    const Identification result = IdentifyChecksum(frames, WithCatalogue());
    ASSERT_GE(result.found.size(), 2U);
    EXPECT_EQ(NameOf(result.found.front()), "INTEL-HEX");
    EXPECT_EQ(result.found.front().framing.position, ChecksumPosition::End);
    EXPECT_TRUE(Confirmed(result.found.front()));
    for (std::size_t i = 1; i < result.found.size(); ++i)
        EXPECT_FALSE(Confirmed(result.found[i]));
    EXPECT_EQ(result.advice, IdentificationAdvice::None);
}

} // namespace
} // namespace kelvo
