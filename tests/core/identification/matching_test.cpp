/*
 * Tests that IdentifyChecksum recognises the non-CRC checksums, finds them in a field at a given
 * offset, lists nothing for random frames, and finds catalogued CRCs but not a custom one when
 * solving is off. The kOtherRows table pairs each checksum's name and field width with a lambda
 * that computes it from its definition. The tests frame messages with those values through the
 * frame_sets helpers and match answers by NameOf. CutInside splits a frame under an answer's
 * Framing on its own, so every answer can be re-checked against the table or ReferenceCrc.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/identification/identify.h"
#include "core/identification/presentation.h"
#include "frame_sets.h"
#include "test_seed.h"

namespace kelvo {
namespace {

using namespace frame_sets;

// The checksums that are not CRCs, computed here from their definitions.
struct OtherRow {
    const char* name;
    int bytes;
    // Computes the value over the whole message; the test writes it into a field `bytes` wide.
    std::uint64_t (*compute)(const ByteVector&);
};
std::uint64_t ByteSum(const ByteVector& m) {
    std::uint64_t sum = 0;
    for (const std::uint8_t byte : m)
        sum += byte;
    return sum;
}
std::uint64_t OnesModulo(std::uint64_t sum, std::uint64_t allOnes) {
    // Maps a sum into 1..allOnes except for a zero sum: 0 gives 0, 510 with 255 gives 255 rather
    // than 0, and 300 gives 45.
    return sum == 0 ? 0 : sum % allOnes == 0 ? allOnes : sum % allOnes;
}
const OtherRow kOtherRows[] = {
    {"SUM-8", 1, [](const ByteVector& m) { return ByteSum(m) % 256; }},
    {"INTEL-HEX", 1, [](const ByteVector& m) { return (256 - ByteSum(m) % 256) % 256; }},
    {"SUM-16/ONES", 2, [](const ByteVector& m) { return 0xFFFF - ByteSum(m) % 65536; }},
    {"SUM-16/BE-WORDS", 2,
     [](const ByteVector& m) {
         std::uint64_t sum = 0;
         // Pairs bytes into big-endian 16-bit words, and an odd last byte gets a zero low byte:
         // {0x12,0x34,0x56} sums 0x1234 + 0x5600.
         for (std::size_t i = 0; i < m.size(); i += 2)
             sum += std::uint64_t{m[i]} * 256 + (i + 1 < m.size() ? m[i + 1] : 0);
         return sum % 65536;
     }},
    {"SUM-32/LE-WORDS/TWOS", 4,
     [](const ByteVector& m) {
         std::uint64_t sum = 0;
         for (std::size_t i = 0; i < m.size(); i += 2)
             sum += std::uint64_t{m[i]} + 256 * (i + 1 < m.size() ? m[i + 1] : 0);
         // Two's-complement negation modulo 2^32; the outer modulo turns a zero sum into 0 rather
         // than 2^32.
         return (0x100000000 - sum % 0x100000000) % 0x100000000;
     }},
    {"FLETCHER-32/LE-WORDS", 4,
     [](const ByteVector& m) {
         std::uint64_t a = 0;
         std::uint64_t b = 0;
         for (std::size_t i = 0; i < m.size(); i += 2) {
             // Adds little-endian words modulo 65535 as it goes, so a stays in range; b sums each
             // running a and ends up in the high half of the result.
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
         // a starts at 1, so an empty message gives 1, not 0.
         std::uint64_t a = 1;
         std::uint64_t b = 0;
         for (const std::uint8_t byte : m) {
             a = (a + byte) % 65521;
             b = (b + a) % 65521;
         }
         return b * 65536 + a;
     }},
    // The ones'-complement sums as RFC 1071 defines them: the whole sum taken modulo 2^W - 1,
    // where a non-zero multiple of it is written as all ones rather than zero.
    {"ONES-SUM-8/INVERTED", 1,
     [](const ByteVector& m) { return 0xFF - OnesModulo(ByteSum(m), 0xFF); }},
    {"ONES-SUM-16/BE-WORDS", 2,
     [](const ByteVector& m) {
         std::uint64_t sum = 0;
         for (std::size_t i = 0; i < m.size(); i += 2)
             sum += std::uint64_t{m[i]} * 256 + (i + 1 < m.size() ? m[i + 1] : 0);
         return OnesModulo(sum, 0xFFFF);
     }},
    {"ONES-SUM-32/LE32-WORDS/INVERTED", 4,
     [](const ByteVector& m) {
         std::uint64_t sum = 0;
         for (std::size_t i = 0; i < m.size(); ++i)
             sum += std::uint64_t{m[i]} << (8 * (i % 4));
         return 0xFFFFFFFF - OnesModulo(sum, 0xFFFFFFFF);
     }},
    {"FLETCHER-8", 2,
     [](const ByteVector& m) {
         std::uint64_t a = 0;
         std::uint64_t b = 0;
         for (const std::uint8_t byte : m) {
             a = (a + byte) % 256;
             b = (b + a) % 256;
         }
         // Puts a in the high byte, where FLETCHER-16 above puts b there.
         return a * 256 + b;
     }},
    {"CONTACT-ID", 1,
     [](const ByteVector& m) {
         std::uint64_t sum = 0;
         // A zero byte counts as 10.
         for (const std::uint8_t byte : m)
             sum += byte == 0 ? 10 : byte;
         // Gives 1..15: a sum that is a multiple of 15 gives 15, never 0.
         return 15 - sum % 15;
     }},
};

TEST(ChecksumIdentification, OtherFamilies) {
    for (const auto& row : kOtherRows) {
        SCOPED_TRACE(row.name);
        std::vector<Frame> frames;
        // Four frames of different lengths, each with its value appended last, big-endian.
        for (const int length : {6, 9, 17, 4}) {
            const ByteVector message = Message(length, length * 3);
            frames.push_back({Framed(message, row.compute(message), row.bytes, true, true), {}});
        }
        const Identification result = IdentifyChecksum(frames, {});
        EXPECT_TRUE(std::any_of(
            result.found.begin(), result.found.end(), [&](const IdentifiedChecksum& found) {
                // The row passes if any answer has its name at the end, whatever the first answer
                // is.
                return NameOf(found) == row.name && found.framing.position == ChecksumPosition::End;
            }));
    }
}

// A frame's covered bytes and stored value under an answer's framing, cut out here apart from
// the search: the field inside at its offset, the rest with it taken out or zeroed.
std::pair<ByteVector, std::uint64_t> CutInside(const ByteVector& frame, const Framing& framing) {
    const auto k = static_cast<std::size_t>(framing.checksumBytes);
    // A negative offset counts from the end: a 20-byte frame with offset -6 puts the field at byte
    // 14.
    const std::size_t at = framing.offset >= 0
                               ? static_cast<std::size_t>(framing.offset)
                               : frame.size() - static_cast<std::size_t>(-framing.offset);
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < k; ++i)
        value = (value << 8) | frame[at + (framing.order == ByteOrder::Big ? i : k - 1 - i)];
    ByteVector covered = frame;
    // Zero cover keeps the frame's length and writes zeros over the field; otherwise the field's
    // bytes are removed.
    if (framing.cover == FieldCover::Zero)
        std::fill_n(covered.begin() + static_cast<std::ptrdiff_t>(at), k, 0);
    else
        covered.erase(covered.begin() + static_cast<std::ptrdiff_t>(at),
                      covered.begin() + static_cast<std::ptrdiff_t>(at + k));
    return {covered, value};
}

// Random frames with each of the other checksums (the new families among them, computed above
// from their definitions) in a field at a random offset from the start or the end, in a random
// byte order, over the frame with the field zeroed or left out; the offset is given as --at
// gives it. The true answer is among the answers, and every answer at an offset reproduces every
// frame as cut out here.
TEST(ChecksumIdentification, FindsOtherChecksumsAtAnOffset) {
    const std::uint64_t seed = TestSeed(20261215);
    std::mt19937_64 random(seed);
    for (int round = 0; round < 120; ++round) {
        const OtherRow& row = kOtherRows[random() % std::size(kOtherRows)];
        const auto k = static_cast<std::size_t>(row.bytes);
        const bool fromEnd = (random() & 1) != 0;
        const bool zero = (random() & 1) != 0;
        // A one-byte field has no byte order, so those rows are always big.
        const bool big = row.bytes == 1 || (random() & 1) != 0;
        const std::size_t offset = 1 + random() % 6;
        std::vector<Frame> frames;
        for (int f = 0; f < 5; ++f) {
            ByteVector frame(8 + random() % 24);
            for (std::uint8_t& byte : frame)
                byte = static_cast<std::uint8_t>(random());
            // Computed before the field is inserted, so from the end `offset` bytes of data follow
            // the field.
            const std::size_t at = fromEnd ? frame.size() - offset : offset;
            ByteVector covered = frame;
            if (zero)
                covered.insert(covered.begin() + static_cast<std::ptrdiff_t>(at), k, 0);
            const std::uint64_t value = row.compute(covered);
            for (std::size_t i = 0; i < k; ++i)
                frame.insert(frame.begin() + static_cast<std::ptrdiff_t>(at + i),
                             static_cast<std::uint8_t>(value >> (8 * (big ? k - 1 - i : i))));
            frames.push_back({frame, {}});
        }
        // From the end, the offset counts the field as well as the bytes after it: offset 3 with a
        // 2-byte field gives -5, and CutInside then finds the field at size - 5.
        const int at = fromEnd ? -static_cast<int>(offset + k) : static_cast<int>(offset);
        SCOPED_TRACE("round " + std::to_string(round) + ": " + row.name + " at " +
                     std::to_string(at) + (zero ? ", zeroed" : ", left out"));
        IdentifyOptions options;
        options.fieldAt = at;
        // Lifts the answer limit so every answer is listed and checked, not only the first ones.
        options.limit = SIZE_MAX;
        const Identification result = IdentifyChecksum(frames, options);
        bool found = false;
        for (const IdentifiedChecksum& answer : result.found) {
            ASSERT_EQ(answer.framing.position, ChecksumPosition::Inside);
            ASSERT_EQ(answer.framing.offset, at);
            // Checked by the definitions here: CRCs fed bytes and the checksums of the table.
            const auto reference =
                std::find_if(std::begin(kOtherRows), std::end(kOtherRows),
                             [&](const OtherRow& other) { return NameOf(answer) == other.name; });
            // Only byte-fed CRCs and names in the table can be re-checked here; any other answer
            // passes through unchecked.
            const bool crc = answer.family == ChecksumFamily::Crc && answer.feed == DataFeed::Bytes;
            for (const Frame& frame : frames) {
                const auto [covered, value] = CutInside(frame.bytes, answer.framing);
                if (crc) {
                    EXPECT_EQ(ReferenceCrc(answer.crc, covered), value) << NameOf(answer);
                } else if (reference != std::end(kOtherRows)) {
                    EXPECT_EQ(reference->compute(covered), value) << NameOf(answer);
                }
            }
            // The true answer must match in name, byte order and field width.
            found = found || (NameOf(answer) == row.name &&
                              answer.framing.order == (big ? ByteOrder::Big : ByteOrder::Little) &&
                              answer.framing.checksumBytes == row.bytes);
        }
        EXPECT_TRUE(found);
    }
}

// Message frames carry no checksum, so no answer and no advice are expected.
TEST(ChecksumIdentification, NothingFitsRandomFrames) {
    std::vector<Frame> frames;
    for (const int length : {12, 15, 9, 20})
        frames.push_back({Message(length, length * length), {}});
    const Identification result = IdentifyChecksum(frames, {});
    EXPECT_TRUE(result.found.empty());
    EXPECT_EQ(result.advice, IdentificationAdvice::None);
}

// Without solving, the catalogue's CRCs and the other checksums are all that is tried: a
// catalogued CRC comes out as from the whole search, redundancy and all, and a custom one is not
// found.
TEST(ChecksumIdentification, CatalogueAlone) {
    // Not in the catalogue, so only solving can find it.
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
    // Turns solving off, which leaves the catalogue and the table's checksums.
    catalogueOnly.solving = IdentifyOptions::Solving::None;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Identification alone = IdentifyChecksum(row.frames, catalogueOnly);
        const Identification whole = IdentifyChecksum(row.frames, WithCatalogue());
        ASSERT_FALSE(whole.found.empty());
        // An empty name marks the custom row: the whole search must solve for its polynomial, and
        // the catalogue-only search must list no CRC at all.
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
        // Equal descriptions show the catalogue-only answer matches the whole search's, redundancy
        // included.
        EXPECT_EQ(Described(alone.found.front()), Described(whole.found.front()));
        EXPECT_EQ(alone.advice, IdentificationAdvice::None);
    }
}

} // namespace
} // namespace kelvo
