#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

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

} // namespace
} // namespace kelvo
