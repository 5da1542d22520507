/*
 * Tests a CRC library's model catalogue, its hex parsing and formatting, and its CRC engines
 * against a bitwise reference definition. Each test takes models from the catalogue or builds them
 * from random parameters drawn from a seeded generator. It computes the expected value one bit at
 * a time with the reference. It then checks every engine kind the width offers, fed whole, in
 * random pieces, after Reset, and at shifted buffer offsets. The helpers EngineKinds, EveryEngine,
 * CheckEveryShortLength and CheckLengthsAt share this pattern, so each test only chooses models,
 * lengths and alignments. The model tests also pin the exact error messages for malformed input.
 */
#include "core/crc/crc_engine.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "crc_reference.h"
#include "test_seed.h"

namespace kelvo {
namespace {

// Formats at the largest width whatever the model's width, so values of any width compare as
// strings and a failed EXPECT_EQ prints both sides in hex.
std::string Hex(CrcValue value) {
    return "0x" + FormatCrcHex(kMaxCrcWidth, value);
}

// Views the characters as unsigned bytes without copying. The span is only usable while the text's
// storage lives, which holds for the string literal passed to it.
std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The engines this processor runs for the width.
std::vector<CrcEngineKind> EngineKinds(int width) {
    // The table engine is listed for every width. Folding128 is added only where folding is
    // available for the width, and Folding only when wide folding is available as well. A width
    // without folding therefore tests the table engine alone.
    std::vector<CrcEngineKind> kinds{CrcEngineKind::Table};
    if (FoldingAvailable(width)) {
        kinds.push_back(CrcEngineKind::Folding128);
        if (WideFoldingAvailable())
            kinds.push_back(CrcEngineKind::Folding);
    }
    return kinds;
}

// Names for SCOPED_TRACE and failure messages. The final "?" covers a value outside the four
// listed cases.
const char* KindName(CrcEngineKind kind) {
    switch (kind) {
    case CrcEngineKind::Automatic:
        return "automatic";
    case CrcEngineKind::Table:
        return "table";
    case CrcEngineKind::Folding:
        return "folding";
    case CrcEngineKind::Folding128:
        return "folding128";
    }
    return "?";
}

CrcValue RandomBits(std::mt19937_64& rng, int width) {
    // Two 64-bit draws fill 128 bits, the first in the high half. Other widths keep only the low
    // bits: width 12 masks with (1 << 12) - 1 = 0xFFF. Width 128 keeps everything rather than
    // building a mask from a shift by the full width.
    const CrcValue value = (static_cast<CrcValue>(rng()) << 64) | rng();
    return width == 128 ? value : value & ((CrcValue{1} << width) - 1);
}

// Only the six defining parameters are drawn, so poly may be zero or even. refin and refout are
// drawn independently, so mixed bit orders are tested too.
CrcModel RandomModel(std::mt19937_64& rng, int width) {
    CrcModel model;
    model.width = width;
    model.poly = RandomBits(rng, width);
    model.init = RandomBits(rng, width);
    model.xorout = RandomBits(rng, width);
    model.refin = rng() & 1;
    model.refout = rng() & 1;
    return model;
}

// Used in SCOPED_TRACE so that a failure on a random model prints every parameter needed to
// rebuild it.
std::string Describe(const CrcModel& m) {
    return "width " + std::to_string(m.width) + " poly " + Hex(m.poly) + " init " + Hex(m.init) +
           " refin " + std::to_string(m.refin) + " refout " + std::to_string(m.refout) +
           " xorout " + Hex(m.xorout);
}

TEST(CrcCatalogue, HoldsTheModelsOfTheTable) {
    const auto models = Catalogue();
    // The count is pinned, so adding or dropping a catalogue entry fails here first.
    ASSERT_EQ(models.size(), 113u);
    // Names and aliases go into one set. A repeated name, a repeated alias, or an alias equal to
    // another model's name all make insert return false.
    std::set<std::string> names;
    for (const CrcModel& model : models) {
        EXPECT_TRUE(names.insert(model.name).second) << model.name;
        for (const std::string& alias : model.aliases)
            EXPECT_TRUE(names.insert(alias).second) << alias;
    }
    const CrcModel* crc32 = FindModel("CRC-32/ISO-HDLC");
    ASSERT_NE(crc32, nullptr);
    EXPECT_EQ(crc32->width, 32);
    EXPECT_EQ(crc32->poly, 0x04C11DB7u);
    EXPECT_EQ(crc32->init, 0xFFFFFFFFu);
    EXPECT_TRUE(crc32->refin && crc32->refout);
    EXPECT_EQ(crc32->xorout, 0xFFFFFFFFu);
    EXPECT_EQ(crc32->check, 0xCBF43926u);
    EXPECT_EQ(crc32->residue, 0xDEBB20E3u);
    EXPECT_EQ(crc32->aliases, (std::vector<std::string>{"CRC-32", "CRC-32/ADCCP", "CRC-32/V-42",
                                                        "CRC-32/XZ", "PKZIP"}));
    const CrcModel* darc = FindModel("CRC-82/DARC");
    ASSERT_NE(darc, nullptr);
    EXPECT_EQ(darc->width, 82);
    // Width 82 is beyond a 64-bit literal, so the expected values are parsed from hex.
    EXPECT_EQ(darc->poly, ParseCrcHex("0308C0111011401440411"));
    EXPECT_EQ(darc->check, ParseCrcHex("09EA83F625023801FD612"));
}

TEST(CrcCatalogue, FindsModelsByNameAndAliasIgnoringCase) {
    // Each row pairs the text looked up with the canonical name it must resolve to. The rows mix
    // case and reach models through aliases.
    const std::pair<const char*, const char*> rows[] = {
        {"CRC-32/ISO-HDLC", "CRC-32/ISO-HDLC"},
        {"crc-32", "CRC-32/ISO-HDLC"},
        {"pkzip", "CRC-32/ISO-HDLC"},
        {"CRC-32C", "CRC-32/ISCSI"},
        {"Crc-16/Ccitt-False", "CRC-16/IBM-3740"},
        {"XMODEM", "CRC-16/XMODEM"},
        {"modbus", "CRC-16/MODBUS"},
        {"CRC-8", "CRC-8/SMBUS"},
        {"crc-64/xz", "CRC-64/XZ"},
        {"X-25", "CRC-16/IBM-SDLC"},
        {"DOW-CRC", "CRC-8/MAXIM-DOW"},
        {"crc-82/darc", "CRC-82/DARC"},
        {"CRC-3/GSM", "CRC-3/GSM"},
    };
    for (const auto& [name, expected] : rows) {
        SCOPED_TRACE(name);
        const CrcModel* model = FindModel(name);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->name, expected);
    }
    // The empty text, a near miss, a trailing slash, a trailing space and a name missing its
    // hyphen must all give null, so lookup neither trims nor matches loosely.
    for (const char* unknown : {"", "CRC-33", "CRC-32/", "CRC-32/ISO-HDLC ", "crc32"}) {
        SCOPED_TRACE(unknown);
        EXPECT_EQ(FindModel(unknown), nullptr);
    }
}

// Every check and residue value of the catalogue, with every engine and the bitwise definition.
TEST(CrcCatalogue, CheckAndResidueWithEveryEngine) {
    const auto check = Bytes("123456789");
    for (const CrcModel& model : Catalogue()) {
        SCOPED_TRACE(model.name);
        // The reference is checked against the catalogue on its own, so a wrong catalogue value is
        // told apart from a wrong engine.
        EXPECT_EQ(Hex(reference::Crc(model, check)), Hex(model.check));
        for (CrcEngineKind kind : EngineKinds(model.width)) {
            SCOPED_TRACE(KindName(kind));
            EXPECT_EQ(Hex(ComputeCrc(model, check, kind)), Hex(model.check));
        }

        // A codeword: the data, then its CRC sent in register order (least significant bit
        // first when refout); the register after it, stated as refout says, is the residue.
        const CrcValue crc = reference::Crc(model, check);
        reference::BitwiseCrc codeword(model);
        codeword.Bytes(check);
        // Feeds the CRC's bits after the data. When refout holds, bit 0 goes first, upward;
        // otherwise the top bit goes first. For example, width 8 and CRC 0x0F without refout feed
        // 0,0,0,0,1,1,1,1.
        for (int i = 0; i < model.width; ++i)
            codeword.Bit(((crc >> (model.refout ? i : model.width - 1 - i)) & 1) != 0);
        const CrcValue reg = codeword.Register();
        // The residue is stated in output order, so a reflected model's register is reflected back
        // before the comparison.
        EXPECT_EQ(Hex(model.refout ? reference::Reflect(reg, model.width) : reg),
                  Hex(model.residue));

        // Where the CRC fills whole bytes the engines read the same codeword as bytes.
        if (model.width % 8 == 0 && model.refin == model.refout) {
            std::vector<std::uint8_t> bytes(check.begin(), check.end());
            const auto appended = CrcAppendBytes(model, crc);
            bytes.insert(bytes.end(), appended.begin(), appended.end());
            for (CrcEngineKind kind : EngineKinds(model.width)) {
                SCOPED_TRACE(KindName(kind));
                // ComputeCrc ends with the xorout applied; XORing it again leaves the final
                // register in output order, which must be the residue.
                EXPECT_EQ(Hex(ComputeCrc(model, bytes, kind) ^ model.xorout), Hex(model.residue));
            }
        }

        // MakeCrcModel derives check and residue from the parameters by itself. Both must match
        // the catalogue, and a model built this way carries no name.
        const CrcModel made = MakeCrcModel(model.width, model.poly, model.init, model.refin,
                                           model.refout, model.xorout);
        EXPECT_EQ(Hex(made.check), Hex(model.check));
        EXPECT_EQ(Hex(made.residue), Hex(model.residue));
        EXPECT_TRUE(made.name.empty());
    }
}

// Published CRCs of other data.
TEST(CrcEngine, KnownValues) {
    const std::string fox = "The quick brown fox jumps over the lazy dog";
    const struct {
        const char* model;
        std::string data;
        const char* crc;
    } rows[] = {
        {"CRC-32/ISO-HDLC", "", "00000000"},
        {"CRC-32/ISO-HDLC", fox, "414FA339"},
        {"CRC-32/ISO-HDLC", std::string(32, '\0'), "190A55AD"},
        {"CRC-32/ISO-HDLC", std::string(32, '\xFF'), "FF6CAB0B"},
        {"CRC-32/ISCSI", std::string(32, '\0'), "8A9136AA"},
        {"CRC-32/ISCSI", std::string(32, '\xFF'), "62A8AB43"},
        {"CRC-32/ISCSI", fox, "22620404"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.model) + " over " + std::to_string(row.data.size()));
        // Dereferenced without a check, so every row must name a catalogue model.
        const CrcModel& model = *FindModel(row.model);
        for (CrcEngineKind kind : EngineKinds(model.width)) {
            SCOPED_TRACE(KindName(kind));
            // Formatting with the model gives digits for the model's width, eight for these 32-bit
            // rows, to match the expected strings.
            EXPECT_EQ(FormatCrcHex(model, ComputeCrc(model, row.data, kind)), row.crc);
        }
    }
}

// Random models of every width, random data and random pieces: every engine, whole and in
// pieces, equals the bitwise definition.
TEST(CrcEngine, EnginesAgreeOnRandomModelsDataAndPieces) {
    // The same seed gives the same models, lengths and cuts, so a failure can be replayed.
    std::mt19937_64 rng(TestSeed());
    // Lengths either side of 16, 64, 128 and 256, plus empty, one byte and a long run.
    const std::size_t lengths[] = {0, 1, 15, 16, 17, 63, 64, 65, 127, 255, 256, 257, 320, 1100};
    for (int width = 1; width <= kMaxCrcWidth; ++width) {
        for (int round = 0; round < 3; ++round) {
            const CrcModel model = RandomModel(rng, width);
            // The first round takes one of the listed lengths; the other two take any length below
            // 1500.
            const std::size_t length = round == 0 ? lengths[rng() % std::size(lengths)]
                                                  : static_cast<std::size_t>(rng() % 1500);
            std::vector<std::uint8_t> data(length);
            for (auto& byte : data)
                byte = static_cast<std::uint8_t>(rng());
            SCOPED_TRACE(Describe(model) + ", " + std::to_string(length) + " bytes");
            const CrcValue expected = reference::Crc(model, data);
            for (CrcEngineKind kind : EngineKinds(width)) {
                SCOPED_TRACE(KindName(kind));
                CrcEngine whole(model, kind);
                whole.Update(data);
                EXPECT_EQ(Hex(whole.Value()), Hex(expected));

                // Cuts always hold 0 and length, plus up to three random points, then sorted.
                // Equal cuts give empty pieces, so a zero-length Update is exercised. For length
                // 100 with cuts {0, 100, 37, 37}, sorting gives {0, 37, 37, 100} and pieces of 37,
                // 0 and 63 bytes.
                std::vector<std::size_t> cuts{0, length};
                for (int i = 0, n = static_cast<int>(rng() % 4); i < n; ++i)
                    cuts.push_back(length ? rng() % (length + 1) : 0);
                std::sort(cuts.begin(), cuts.end());
                CrcEngine pieces(model, kind);
                for (std::size_t i = 0; i + 1 < cuts.size(); ++i)
                    pieces.Update(std::span(data).subspan(cuts[i], cuts[i + 1] - cuts[i]));
                EXPECT_EQ(Hex(pieces.Value()), Hex(expected));

                // Reset after use must restore the initial register, or the same data would give a
                // different value.
                pieces.Reset();
                pieces.Update(data);
                EXPECT_EQ(Hex(pieces.Value()), Hex(expected));
            }
        }
    }
}

std::vector<std::uint8_t> RandomData(std::mt19937_64& rng, std::size_t size) {
    std::vector<std::uint8_t> data(size);
    for (auto& byte : data)
        byte = static_cast<std::uint8_t>(rng());
    return data;
}

// Every engine kind the width has and the automatic one, each with an engine of the model.
std::pair<std::vector<CrcEngineKind>, std::vector<CrcEngine>> EveryEngine(const CrcModel& model) {
    std::vector<CrcEngineKind> kinds = EngineKinds(model.width);
    kinds.push_back(CrcEngineKind::Automatic);
    std::vector<CrcEngine> engines;
    for (CrcEngineKind kind : kinds)
        engines.emplace_back(model, kind);
    return {kinds, std::move(engines)};
}

// Short messages take their own paths (a partial block on its own, a single block, four blocks
// at once, whole blocks and a partial one or a last whole one, the vector loops from 128 bytes):
// every length from 0 to 300, whole and in small pieces, with every engine, against the bitwise
// definition.
void CheckEveryShortLength(const CrcModel& model, std::mt19937_64& rng, std::size_t longest = 300) {
    SCOPED_TRACE(Describe(model));
    const std::vector<std::uint8_t> data = RandomData(rng, longest);
    auto [kinds, engines] = EveryEngine(model);
    // The reference grows by one byte per length, so each expected value costs one step. This
    // relies on Value leaving the reference able to take further bytes.
    reference::BitwiseCrc prefix(model);
    for (std::size_t length = 0; length <= data.size(); ++length) {
        if (length > 0)
            prefix.Byte(data[length - 1]);
        const CrcValue expected = prefix.Value();
        for (std::size_t k = 0; k < kinds.size(); ++k) {
            // ASSERT stops at the first mismatch instead of reporting every later length too.
            ASSERT_EQ(Hex(ComputeCrc(model, std::span(data).first(length), kinds[k])),
                      Hex(expected))
                << KindName(kinds[k]) << ", " << length << " bytes";
            CrcEngine& pieces = engines[k];
            pieces.Reset();
            for (std::size_t at = 0; at < length;) {
                // Pieces run from 0 to 23 bytes and are capped by what remains, so empty pieces
                // and pieces across each block boundary both occur.
                const std::size_t piece = std::min<std::size_t>(length - at, rng() % 24);
                pieces.Update(std::span(data).subspan(at, piece));
                at += piece;
            }
            ASSERT_EQ(Hex(pieces.Value()), Hex(expected))
                << KindName(kinds[k]) << " in pieces, " << length << " bytes";
        }
    }
}

TEST(CrcEngine, EveryShortLengthOfCatalogueModels) {
    std::mt19937_64 rng(TestSeed());
    // Catalogue models covering small, odd, byte-sized and above-64 widths, in both bit orders.
    for (const char* name :
         {"CRC-3/GSM", "CRC-5/USB", "CRC-8/SMBUS", "CRC-12/UMTS", "CRC-16/T10-DIF", "CRC-16/MODBUS",
          "CRC-24/OPENPGP", "CRC-31/PHILIPS", "CRC-32/ISO-HDLC", "CRC-32/BZIP2", "CRC-32/ISCSI",
          "CRC-40/GSM", "CRC-64/XZ", "CRC-64/ECMA-182", "CRC-82/DARC"}) {
        const CrcModel* model = FindModel(name);
        ASSERT_NE(model, nullptr) << name;
        CheckEveryShortLength(*model, rng);
    }
}

// From 256 bytes the 512-bit loop runs, then 64 bytes a step, then 16, then the last few: every
// length up to 640 passes through each of them, with every engine.
TEST(CrcEngine, EveryLengthThroughTheWideLoopsEnds) {
    std::mt19937_64 rng(TestSeed());
    for (const char* name : {"CRC-16/T10-DIF", "CRC-32/ISO-HDLC", "CRC-64/XZ", "CRC-64/ECMA-182"}) {
        const CrcModel* model = FindModel(name);
        ASSERT_NE(model, nullptr) << name;
        CheckEveryShortLength(*model, rng, 640);
    }
}

// The lengths given, in increasing order, with every engine, the data starting at
// `alignment(length)` bytes into a buffer, against the bitwise definition.
template <typename Alignment>
void CheckLengthsAt(const CrcModel& model, std::mt19937_64& rng,
                    const std::vector<std::size_t>& lengths, Alignment alignment) {
    SCOPED_TRACE(Describe(model));
    // Lengths must be non-empty and ascending: the data is sized by the last one, and the
    // reference only moves forward.
    const std::size_t longest = lengths.back();
    const std::vector<std::uint8_t> data = RandomData(rng, longest);
    auto [kinds, engines] = EveryEngine(model);
    // 64 spare bytes let any offset from 0 to 63 hold the longest run.
    std::vector<std::uint8_t> buffer(longest + 64);
    reference::BitwiseCrc prefix(model);
    std::size_t done = 0;
    for (const std::size_t length : lengths) {
        for (; done < length; ++done)
            prefix.Byte(data[done]);
        const CrcValue expected = prefix.Value();
        for (const std::size_t offset : alignment(length)) {
            // Only the run is copied; bytes around it keep what earlier offsets left there.
            std::copy_n(data.begin(), length, buffer.begin() + static_cast<std::ptrdiff_t>(offset));
            for (std::size_t k = 0; k < kinds.size(); ++k) {
                engines[k].Reset();
                engines[k].Update(buffer.data() + offset, length);
                ASSERT_EQ(Hex(engines[k].Value()), Hex(expected))
                    << KindName(kinds[k]) << ", " << length << " bytes at offset " << offset;
            }
        }
    }
}

// Every length from 0 to 640.
template <typename Alignment>
void CheckEveryLengthAt(const CrcModel& model, std::mt19937_64& rng, Alignment alignment) {
    // 641 entries, for lengths 0 to 640 inclusive.
    std::vector<std::size_t> lengths(641);
    std::iota(lengths.begin(), lengths.end(), std::size_t{0});
    CheckLengthsAt(model, rng, lengths, alignment);
}

// Each width's vector paths (the short ones, the 128-bit loops, the 512-bit loops and their
// ends) at every length to 640, each length at another of the 64 offsets in a cache line.
TEST(CrcEngine, EveryLengthTo640OfEveryWidthAtShiftingAlignments) {
    std::mt19937_64 rng(TestSeed());
    for (int width = 1; width <= kMaxCrcWidth; ++width)
        CheckEveryLengthAt(RandomModel(rng, width), rng, [width](std::size_t length) {
            // Offset (7 * length + width) mod 64: for width 5 and length 10 that is 75 mod 64 =
            // 11. Since 7 is odd, any 64 consecutive lengths visit all 64 offsets.
            return std::vector<std::size_t>{(length * 7 + static_cast<std::size_t>(width)) % 64};
        });
}

// The same at every one of the 64 offsets, for widths either side of the register sizes.
TEST(CrcEngine, EveryLengthTo640AtEveryAlignment) {
    std::mt19937_64 rng(TestSeed());
    std::vector<std::size_t> offsets(64);
    std::iota(offsets.begin(), offsets.end(), std::size_t{0});
    for (int width : {5, 32, 64, 65, 82, 128}) {
        CrcModel model = RandomModel(rng, width);
        // Even widths get reflected input and output, odd widths plain ones, so both orders
        // appear.
        model.refout = model.refin = width % 2 == 0;
        CheckEveryLengthAt(model, rng, [&offsets](std::size_t) { return offsets; });
    }
}

// Whole 64-byte pieces fold inline up to 1 KiB (256 bytes on a path of their own), the rest on the
// long path: every multiple of 64 to 1152 and the lengths either side, at every offset in a
// cache line, each width's bit orders both ways.
TEST(CrcEngine, WholePiecesEitherSideOfTheInlineLimit) {
    std::mt19937_64 rng(TestSeed());
    std::vector<std::size_t> lengths;
    // Each multiple of 64 up to 18 * 64 = 1152 with its neighbours, pushed in ascending order as
    // CheckLengthsAt needs.
    for (std::size_t pieces = 1; pieces <= 18; ++pieces) {
        for (const std::size_t length : {64 * pieces - 1, 64 * pieces, 64 * pieces + 1})
            lengths.push_back(length);
    }
    std::vector<std::size_t> offsets(64);
    std::iota(offsets.begin(), offsets.end(), std::size_t{0});
    for (const int width : {8, 16, 32, 33, 64, 65, 128}) {
        for (const bool reflected : {false, true}) {
            CrcModel model = RandomModel(rng, width);
            model.refout = model.refin = reflected;
            CheckLengthsAt(model, rng, lengths, [&offsets](std::size_t) { return offsets; });
        }
    }
}

// Long data starts its 512-bit loop at a cache line, the bytes before it on the short paths:
// lengths either side of where that starts, at every one of the 64 offsets, widths above 64 too.
TEST(CrcEngine, LongDataAtEveryAlignment) {
    std::mt19937_64 rng(TestSeed());
    std::vector<std::size_t> offsets(64);
    std::iota(offsets.begin(), offsets.end(), std::size_t{0});
    // Ascending lengths around 16384 and 16448, plus 20000.
    const std::vector<std::size_t> lengths{16383, 16384, 16385, 16400, 16447, 16448, 20000};
    for (const char* name :
         {"CRC-16/T10-DIF", "CRC-32/ISO-HDLC", "CRC-64/XZ", "CRC-64/ECMA-182", "CRC-82/DARC"}) {
        const CrcModel* model = FindModel(name);
        ASSERT_NE(model, nullptr) << name;
        CheckLengthsAt(*model, rng, lengths, [&offsets](std::size_t) { return offsets; });
    }
    CheckLengthsAt(RandomModel(rng, 12), rng, lengths, [&offsets](std::size_t) { return offsets; });
    CrcModel wide = RandomModel(rng, 128);
    // Non-reflected at width 128, alongside the reflected catalogue models of lower widths above.
    wide.refin = wide.refout = false;
    CheckLengthsAt(wide, rng, lengths, [&offsets](std::size_t) { return offsets; });
}

// At width 64 the polynomial fills the folding register, and whether it has an x^0 term changes
// the last step of the reduction: both, in either bit order.
TEST(CrcEngine, EveryShortLengthOfFullWidthPolynomialsWithAndWithoutX0) {
    std::mt19937_64 rng(TestSeed());
    struct Case {
        CrcValue poly;
        bool reflected;
    };
    // Each pair of polynomials differs only in the lowest bit, the x^0 term, and each is tried
    // with both bit orders except the last two.
    for (const Case& c : {Case{0x42F0E1EBA9EA3693, false}, Case{0x42F0E1EBA9EA3693, true},
                          Case{0x42F0E1EBA9EA3692, false}, Case{0x42F0E1EBA9EA3692, true},
                          Case{0x8000000000000001, true}, Case{0x8000000000000000, false}}) {
        // Init and xorout are random; input and output reflection are set alike.
        CheckEveryShortLength(MakeCrcModel(64, c.poly, RandomBits(rng, 64), c.reflected,
                                           c.reflected, RandomBits(rng, 64)),
                              rng);
    }
}

TEST(CrcEngine, EveryShortLengthOfRandomModelsOfEveryWidth) {
    std::mt19937_64 rng(TestSeed());
    for (int width = 1; width <= kMaxCrcWidth; ++width)
        CheckEveryShortLength(RandomModel(rng, width), rng);
}

// Long data takes the engines' paths for long runs (four table streams over segments of
// 256 bytes, folding four and sixteen blocks at a time, 32 bytes at a time above width 64);
// pieces may cut anywhere.
TEST(CrcEngine, LongDataAgreesWithTheDefinition) {
    std::mt19937_64 rng(TestSeed());
    for (int width : {1, 3, 8, 12, 16, 24, 31, 32, 33, 40, 63, 64, 65, 82, 128}) {
        const CrcModel model = RandomModel(rng, width);
        // At least 2 * 3 * 16384 = 98304 bytes, plus up to 39999 more.
        std::vector<std::uint8_t> data(2 * 3 * 16384 + rng() % 40000);
        for (auto& byte : data)
            byte = static_cast<std::uint8_t>(rng());
        SCOPED_TRACE(Describe(model) + ", " + std::to_string(data.size()) + " bytes");
        const CrcValue expected = reference::Crc(model, data);
        for (CrcEngineKind kind : EngineKinds(width)) {
            SCOPED_TRACE(KindName(kind));
            EXPECT_EQ(Hex(ComputeCrc(model, data, kind)), Hex(expected));
            // One cut anywhere, including 0, which makes the first piece empty.
            const std::size_t cut = rng() % data.size();
            CrcEngine pieces(model, kind);
            pieces.Update(std::span(data).first(cut));
            pieces.Update(std::span(data).subspan(cut));
            EXPECT_EQ(Hex(pieces.Value()), Hex(expected));
        }
    }
}

// The engines of a polynomial share its tables through a bounded cache that all threads use:
// more models than it keeps, from several threads at once, each in its own order, evict one
// another's entries, and every value must still be the definition's.
TEST(CrcEngine, ManyModelsFromSeveralThreadsAgreeWithTheDefinition) {
    // Kept so that each thread seeds its own order with seed + t.
    const std::uint64_t seed = TestSeed();
    std::mt19937_64 rng(seed);
    struct Case {
        CrcModel model;
        std::vector<std::uint8_t> data;
        CrcValue expected;
    };
    std::vector<Case> cases;
    // The whole catalogue plus 400 random models. Data and expected values are made before any
    // thread starts, so the threads only read cases.
    for (const CrcModel& model : Catalogue())
        cases.push_back({model, {}, 0});
    for (int i = 0; i < 400; ++i)
        cases.push_back({RandomModel(rng, 1 + static_cast<int>(rng() % kMaxCrcWidth)), {}, 0});
    for (Case& c : cases) {
        c.data.resize(rng() % 80);
        for (auto& byte : c.data)
            byte = static_cast<std::uint8_t>(rng());
        c.expected = reference::Crc(c.model, c.data);
    }
    constexpr int kThreads = 4;
    // One list per thread, and each thread writes only its own, so no lock is needed. Failures are
    // reported from this thread after join.
    std::vector<std::vector<std::string>> failures(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&cases, &failures, t, seed] {
            std::mt19937_64 order(seed + static_cast<std::uint64_t>(t));
            std::vector<std::size_t> indices(cases.size());
            std::iota(indices.begin(), indices.end(), std::size_t{0});
            for (int round = 0; round < 2; ++round) {
                std::shuffle(indices.begin(), indices.end(), order);
                for (const std::size_t i : indices) {
                    const Case& c = cases[i];
                    // Both Automatic and Table run for each case.
                    for (CrcEngineKind kind : {CrcEngineKind::Automatic, CrcEngineKind::Table})
                        if (ComputeCrc(c.model, c.data, kind) != c.expected)
                            failures[static_cast<std::size_t>(t)].push_back(
                                Describe(c.model) + ", " + KindName(kind) + ", " +
                                std::to_string(c.data.size()) + " bytes");
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& list : failures)
        for (const std::string& failure : list)
            ADD_FAILURE() << failure;
}

TEST(CrcEngine, AutomaticChoosesFoldingWhereAvailable) {
    for (int width : {1, 8, 32, 64, 65, 128}) {
        SCOPED_TRACE(width);
        // Poly 1 is the smallest polynomial that fits every width.
        const CrcModel model = MakeCrcModel(width, 1, 0, false, false, 0);
        // Kind reports the engine actually chosen: Folding where the width can fold, otherwise
        // Table. An explicit Table request is kept whatever is available.
        EXPECT_EQ(CrcEngine(model).Kind(),
                  FoldingAvailable(width) ? CrcEngineKind::Folding : CrcEngineKind::Table);
        EXPECT_EQ(CrcEngine(model, CrcEngineKind::Table).Kind(), CrcEngineKind::Table);
    }
    // Widths outside 1 to 128 never fold.
    EXPECT_FALSE(FoldingAvailable(0));
    EXPECT_FALSE(FoldingAvailable(129));
    // Availability is the same at the narrowest and widest widths.
    EXPECT_EQ(FoldingAvailable(1), FoldingAvailable(128));
    // Only when folding is unavailable must an explicit Folding request throw invalid_argument.
    if (!FoldingAvailable(128)) {
        const CrcModel wide = MakeCrcModel(65, 1, 0, false, false, 0);
        EXPECT_THROW(CrcEngine(wide, CrcEngineKind::Folding), std::invalid_argument);
    }
}

TEST(CrcModel, ParsesHex) {
    // An optional 0x or 0X prefix, lower case, and leading zeros past 32 digits are all accepted
    // as long as the value fits.
    const std::pair<const char*, CrcValue> rows[] = {
        {"0", 0},
        {"0x04C11DB7", 0x04C11DB7},
        {"0X04c11db7", 0x04C11DB7},
        {"ff", 0xFF},
        {"00000000000000000000000000000000000001", 1},
        {"0xFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", ~CrcValue{0}},
        {"123456789ABCDEF0FEDCBA9876543210",
         (CrcValue{0x123456789ABCDEF0u} << 64) | 0xFEDCBA9876543210u},
    };
    for (const auto& [text, value] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Hex(ParseCrcHex(text)), Hex(value));
    }
}

TEST(CrcModel, RejectsMalformedHex) {
    // Empty, prefix only, an x without 0, a non-hex digit, an inner space, a sign, and a 33-digit
    // value above 128 bits.
    for (const char* text :
         {"", "0x", "x12", "12G", "0x 12", "-1", "1FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"}) {
        SCOPED_TRACE(text);
        try {
            (void)ParseCrcHex(text);
            ADD_FAILURE() << "no error";
        } catch (const CrcModelError& error) {
            // The message quotes the input exactly as given.
            EXPECT_EQ(error.what(), "'" + std::string(text) + "' is not a valid hex value");
        }
    }
}

TEST(CrcModel, RejectsParametersThatDoNotFit) {
    // Each row breaks one rule. Width is checked for negative values too, and poly 0x1FF at width
    // 8 needs nine bits.
    const struct {
        int width;
        CrcValue poly, init, xorout;
        const char* message;
    } rows[] = {
        {0, 1, 0, 0, "width must be between 1 and 128"},
        {129, 1, 0, 0, "width must be between 1 and 128"},
        {-8, 1, 0, 0, "width must be between 1 and 128"},
        {8, 0x1FF, 0, 0, "poly 0x1FF is wider than 8 bits"},
        {1, 2, 0, 0, "poly 0x2 is wider than 1 bits"},
        {16, 0x1021, 0x10000, 0, "init 0x10000 is wider than 16 bits"},
        {64, 1, 0, CrcValue{1} << 64, "xorout 0x10000000000000000 is wider than 64 bits"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        try {
            (void)MakeCrcModel(row.width, row.poly, row.init, false, false, row.xorout);
            ADD_FAILURE() << "no error";
        } catch (const CrcModelError& error) {
            EXPECT_STREQ(error.what(), row.message);
        }
    }
}

TEST(CrcModel, FormatsValuesAndFrameBytes) {
    const struct {
        const char* model;
        CrcValue value;
        const char* hex;
        std::vector<std::uint8_t> bytes;
    } rows[] = {
        {"CRC-32/ISO-HDLC", 0xCBF43926, "CBF43926", {0x26, 0x39, 0xF4, 0xCB}},
        {"CRC-16/XMODEM", 0x31C3, "31C3", {0x31, 0xC3}},
        {"CRC-16/MODBUS", 0x4B37, "4B37", {0x37, 0x4B}},
        {"CRC-8/SMBUS", 0x0F, "0F", {0x0F}},
        {"CRC-3/GSM", 0x4, "4", {0x04}},
        {"CRC-12/UMTS", 0xDAF, "DAF", {0xAF, 0x0D}},
        {"CRC-12/DECT", 0xF5B, "F5B", {0x0F, 0x5B}},
        {"CRC-64/XZ",
         0x995DC9BBDF1939FA,
         "995DC9BBDF1939FA",
         {0xFA, 0x39, 0x19, 0xDF, 0xBB, 0xC9, 0x5D, 0x99}},
        {"CRC-82/DARC",
         ParseCrcHex("09EA83F625023801FD612"),
         "09EA83F625023801FD612",
         {0x12, 0xD6, 0x1F, 0x80, 0x23, 0x50, 0x62, 0x3F, 0xA8, 0x9E, 0x00}},
    };
    // Byte order follows the model: ISO-HDLC's 0xCBF43926 is appended low byte first, XMODEM's
    // 0x31C3 high byte first. Widths that are not whole bytes pad out: 12-bit UMTS gives AF 0D and
    // DECT gives 0F 5B, and 82-bit DARC gives eleven bytes ending in 00.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.model);
        const CrcModel& model = *FindModel(row.model);
        EXPECT_EQ(FormatCrcHex(model, row.value), row.hex);
        EXPECT_EQ(CrcAppendBytes(model, row.value), row.bytes);
    }
    // One hex digit per four bits, rounded up: width 1 gives one digit, width 5 two, width 128
    // thirty-two.
    EXPECT_EQ(FormatCrcHex(1, 1), "1");
    EXPECT_EQ(FormatCrcHex(5, 0x1F), "1F");
    EXPECT_EQ(FormatCrcHex(128, ~CrcValue{0}), std::string(32, 'F'));
}

} // namespace
} // namespace kelvo
