#include "core/crc/crc_feed.h"

#include "test_seed.h"
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <random>
#include <vector>

namespace kelvo {
namespace {

// The definition, one bit at a time: each word is read from memory in the feed's byte order and
// shifted into the register as one number, most significant bit first, or least significant
// first when the model reflects its input.
std::uint64_t BitwiseFedCrc(const CrcModel& model, DataFeed feed,
                            const std::vector<std::uint8_t>& bytes) {
    const int width = model.width;
    const std::uint64_t mask = width == 64 ? ~0ULL : (1ULL << width) - 1;
    const auto poly = static_cast<std::uint64_t>(model.poly);
    std::uint64_t reg = static_cast<std::uint64_t>(model.init);
    const std::size_t size = DataFeedWordSize(feed);
    const bool little = feed == DataFeed::Le16 || feed == DataFeed::Le32;
    for (std::size_t at = 0; at < bytes.size(); at += size) {
        std::uint64_t word = 0;
        for (std::size_t i = 0; i < size; ++i)
            word = word << 8 | bytes[at + (little ? size - 1 - i : i)];
        const int bits = static_cast<int>(8 * size);
        for (int i = 0; i < bits; ++i) {
            const std::uint64_t bit = model.refin ? word >> i & 1 : word >> (bits - 1 - i) & 1;
            const std::uint64_t top = reg >> (width - 1) & 1;
            reg = (reg << 1) & mask;
            if (top ^ bit)
                reg ^= poly;
        }
    }
    if (model.refout) {
        std::uint64_t reflected = 0;
        for (int i = 0; i < width; ++i)
            reflected |= (reg >> i & 1) << (width - 1 - i);
        reg = reflected;
    }
    return reg ^ static_cast<std::uint64_t>(model.xorout);
}

constexpr DataFeed kFeeds[] = {DataFeed::Bytes, DataFeed::Le16, DataFeed::Be16, DataFeed::Le32,
                               DataFeed::Be32};

TEST(CrcFeed, NamesReadBackAndOthersAreRefused) {
    for (const DataFeed feed : kFeeds)
        EXPECT_EQ(ParseDataFeed(DataFeedName(feed)), feed);
    EXPECT_EQ(ParseDataFeed("LE32"), DataFeed::Le32);
    EXPECT_EQ(ParseDataFeed("le64"), std::nullopt);
    EXPECT_EQ(ParseDataFeed(""), std::nullopt);
}

// The STM32 CRC unit with its defaults (CRC-32/MPEG-2, 32-bit words written to its data
// register) gives 0xDF8A8A2B for the single word 0x12345678, little-endian in memory: the value
// quoted in application notes and forum threads about the unit, and the bitwise definition's.
TEST(CrcFeed, Stm32UnitValueOfOneWord) {
    const CrcModel& mpeg2 = *FindModel("CRC-32/MPEG-2");
    const std::vector<std::uint8_t> word{0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(BitwiseFedCrc(mpeg2, DataFeed::Le32, word), 0xDF8A8A2Bu);
    EXPECT_EQ(ComputeFedCrc(mpeg2, DataFeed::Le32, word), 0xDF8A8A2Bu);
    // Big-endian words of the same bytes are the plain byte CRC.
    EXPECT_EQ(ComputeFedCrc(mpeg2, DataFeed::Be32, word), ComputeCrc(mpeg2, word));
}

TEST(CrcFeed, BytesFeedIsTheModelsCheckValue) {
    const std::string_view digits = "123456789";
    const std::vector<std::uint8_t> bytes(digits.begin(), digits.end());
    for (const char* name : {"CRC-32/ISO-HDLC", "CRC-16/XMODEM", "CRC-8/SMBUS", "CRC-64/XZ"}) {
        SCOPED_TRACE(name);
        const CrcModel& model = *FindModel(name);
        EXPECT_EQ(ComputeFedCrc(model, DataFeed::Bytes, bytes), model.check);
    }
}

TEST(CrcFeed, PartialWordsAreRefused) {
    const std::vector<std::uint8_t> six(6, 0x55);
    EXPECT_THROW((void)ComputeFedCrc(*FindModel("CRC-32/MPEG-2"), DataFeed::Le32, six),
                 std::invalid_argument);
    EXPECT_NO_THROW((void)ComputeFedCrc(*FindModel("CRC-32/MPEG-2"), DataFeed::Le16, six));
}

// Random models of widths 1 to 64, each feed, data whole and in random pieces, against the
// bitwise definition.
TEST(CrcFeed, RandomModelsAgreeWithTheBitwiseDefinition) {
    std::mt19937_64 rng(TestSeed());
    for (int round = 0; round < 300; ++round) {
        const int width = 1 + static_cast<int>(rng() % 64);
        const std::uint64_t mask = width == 64 ? ~0ULL : (1ULL << width) - 1;
        const CrcModel model =
            MakeCrcModel(width, rng() & mask, rng() & mask, rng() & 1, rng() & 1, rng() & mask);
        const DataFeed feed = kFeeds[rng() % 5];
        std::vector<std::uint8_t> bytes(DataFeedWordSize(feed) * (rng() % 40));
        for (std::uint8_t& byte : bytes)
            byte = static_cast<std::uint8_t>(rng());
        SCOPED_TRACE("round " + std::to_string(round) + " width " + std::to_string(width) +
                     " feed " + std::string(DataFeedName(feed)));
        const std::uint64_t expected = BitwiseFedCrc(model, feed, bytes);
        EXPECT_EQ(ComputeFedCrc(model, feed, bytes), expected);
        FedCrc pieces(model, feed);
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t size = std::min<std::size_t>(rng() % 7, bytes.size() - at);
            pieces.Update({bytes.data() + at, size});
            at += size;
        }
        EXPECT_TRUE(pieces.WholeWords());
        EXPECT_EQ(pieces.Value(), expected);
    }
}

} // namespace
} // namespace kelvo
