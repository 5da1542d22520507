#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "core/checksum_panel/checksum_accumulator.h"
#include "core/converters.h"
#include "core/errors.h"
#include "core/number_text.h"
#include "test_seed.h"

namespace kelvo {
namespace {

// The results and the error message, if any, of one computation.
struct Outcome {
    std::array<std::string, 8> results;
    std::string error;

    bool operator==(const Outcome&) const = default;
};

template <typename Compute> Outcome OutcomeOf(Compute compute) {
    ChecksumResults results;
    Outcome outcome;
    try {
        compute(results);
    } catch (const ConversionError& e) {
        outcome.error = e.what();
    }
    outcome.results = {results.sumOfBytes,  results.sumOfHalfBytesAscii,
                       results.xorOfBytes,  results.crc8,
                       results.crc8Rotated, results.intelHex,
                       results.crc16,       results.contactId};
    return outcome;
}

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    for (const std::string& result : outcome.results)
        out << '[' << result << ']';
    return out << " error [" << outcome.error << ']';
}

// The panel's results computed as the window's handler computes them, each result from the whole
// data text by its own function, a bit at a time, reading the boxes in the panel's order.
void PanelChecksums(std::string_view data, const ChecksumParameters& parameters, bool inverted,
                    ChecksumResults& results) {
    results = {};
    if (data.empty() || data.size() % 2 != 0)
        return;
    results.sumOfBytes = SumOfBytes(data);
    results.sumOfHalfBytesAscii = SumOfHalfBytesAscii(data);
    results.contactId = Mod15ContactId(data);
    results.intelHex = IntelHexChecksum(results.sumOfBytes);
    const auto parseInit = [](const std::string& text) {
        return static_cast<std::uint32_t>(ParseInteger("$" + text));
    };
    LazyPolynomial crc8Poly([&parameters] { return parameters.poly8; });
    // The initial value is read again for the reversed CRC, as the panel reads its box twice.
    results.crc8 = FormatHex(
        Crc8OfData(data, static_cast<std::uint8_t>(parseInit(parameters.init8)), crc8Poly, false),
        2);
    results.crc8Rotated = FormatHex(
        Crc8OfData(data, static_cast<std::uint8_t>(parseInit(parameters.init8)), crc8Poly, true),
        2);
    LazyPolynomial crc16Poly([&parameters] { return parameters.poly16; });
    results.crc16 = FormatHex(
        static_cast<std::int32_t>(Crc16OfData(data, parseInit(parameters.init16), crc16Poly)), 4);
    if (inverted)
        InvertChecksums(results);
    results.xorOfBytes = XorOfBytes(data);
}

Outcome PanelOutcome(const std::string& data, const ChecksumParameters& parameters, bool inverted) {
    return OutcomeOf(
        [&](ChecksumResults& results) { PanelChecksums(data, parameters, inverted, results); });
}

Outcome AccumulatorOutcome(const ChecksumAccumulator& accumulator, bool inverted) {
    return OutcomeOf([&](ChecksumResults& results) { accumulator.Finish(inverted, results); });
}

std::string ToText(std::span<const std::uint8_t> bytes) {
    return {bytes.begin(), bytes.end()};
}

// Cuts `size` into pieces of random sizes, some empty, some long.
std::vector<std::size_t> PieceSizes(std::mt19937_64& rng, std::size_t size) {
    std::vector<std::size_t> sizes;
    while (size > 0) {
        const std::size_t longest = rng() % 2 ? 3 : 70;
        const std::size_t piece = std::min<std::size_t>(size, rng() % (longest + 1));
        sizes.push_back(piece);
        size -= piece;
    }
    return sizes;
}

std::optional<std::uint32_t> BoxValue(const std::string& text) {
    try {
        return static_cast<std::uint32_t>(ParseInteger("$" + text));
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

// Random bytes, or bytes that let a CRC pass without its polynomial: a CRC register that meets
// a byte equal to its low byte steps without the polynomial, so a malformed polynomial box
// fails in one direction and not in the other.
std::vector<std::uint8_t> RandomBytes(std::mt19937_64& rng, const ChecksumParameters& parameters) {
    std::vector<std::uint8_t> bytes(rng() % 4 == 0 ? rng() % 4 : rng() % 300);
    const auto init8 = static_cast<std::uint8_t>(BoxValue(parameters.init8).value_or(0));
    const std::uint32_t init16 = BoxValue(parameters.init16).value_or(0);
    switch (rng() % 5) {
    case 0:
        for (std::uint8_t& byte : bytes)
            byte = static_cast<std::uint8_t>(rng());
        break;
    case 1:
        if (!bytes.empty())
            bytes.front() = init8;
        break;
    case 2:
        if (!bytes.empty())
            bytes.back() = init8;
        break;
    case 3:
        for (std::size_t i = 0; i < std::min<std::size_t>(4, bytes.size()); ++i)
            bytes[i] = static_cast<std::uint8_t>(init16 >> (8 * i));
        break;
    default:
        break; // all zero
    }
    return bytes;
}

// A data text as typed: digits of either case, an odd count at times.
std::string RandomDataText(std::mt19937_64& rng, const ChecksumParameters& parameters) {
    std::string text = TextToHex(ToText(RandomBytes(rng, parameters)));
    for (char& digit : text)
        if (rng() % 2)
            digit = static_cast<char>(std::tolower(static_cast<unsigned char>(digit)));
    if (!text.empty() && rng() % 4 == 0)
        text.pop_back();
    return text;
}

// Parameter sets of the panel's boxes: the defaults, the box hints' presets, and malformed
// texts in each box alone and together.
struct ParameterRow {
    const char* init8;
    const char* poly8;
    const char* init16;
    const char* poly16;
};

constexpr ParameterRow kParameterRows[] = {
    {"00", "18", "3EBB", "A001"}, {"00", "18", "0000", "A001"}, {"00", "18", "FFFF", "A001"},
    {"FF", "8C", "0", "8408"},    {"5a", "e0", "1d0f", "C002"}, {"01", "00", "1", "0"},
    {"80", "01", "8000", "8810"}, {"", "18", "3EBB", "A001"},   {"00", "zz", "3EBB", "A001"},
    {"5A", "zz", "3EBB", "A001"}, {"00", "18", "G", "A001"},    {"00", "18", "3EBB", ""},
    {"00", "18", "BEEF", "zz"},   {"7", "zz", "0", "zz"},       {"zz", "zz", "zz", "zz"},
};

std::string Named(const ChecksumParameters& parameters) {
    return "init8 '" + parameters.init8 + "' poly8 '" + parameters.poly8 + "' init16 '" +
           parameters.init16 + "' poly16 '" + parameters.poly16 + "'";
}

// Box texts of up to the boxes' lengths, now and then malformed.
ChecksumParameters RandomParameters(std::mt19937_64& rng) {
    const auto box = [&](std::size_t longest) {
        constexpr char characters[] = "0123456789ABCDEFabcdef0123456789ABCDEFGz -";
        std::string text(rng() % (longest + 1), ' ');
        for (char& c : text)
            c = characters[rng() % (sizeof characters - 1)];
        return text;
    };
    return {box(2), box(2), box(4), box(4)};
}

void ExpectPiecesAgree(std::mt19937_64& rng, const ChecksumParameters& parameters) {
    SCOPED_TRACE(Named(parameters));
    for (int trial = 0; trial < 40; ++trial) {
        const bool inverted = rng() % 2;
        // Digits as typed, pairs cut anywhere.
        const std::string text = RandomDataText(rng, parameters);
        ChecksumAccumulator fromDigits(parameters);
        std::size_t at = 0;
        for (const std::size_t size : PieceSizes(rng, text.size())) {
            fromDigits.AddDigits(std::string_view(text).substr(at, size));
            at += size;
        }
        EXPECT_EQ(fromDigits.DigitCount(), text.size());
        EXPECT_EQ(AccumulatorOutcome(fromDigits, inverted),
                  PanelOutcome(text, parameters, inverted))
            << "digits " << text;
        EXPECT_EQ(OutcomeOf([&](ChecksumResults& results) {
                      ComputeChecksums(text, parameters, inverted, results);
                  }),
                  PanelOutcome(text, parameters, inverted))
            << "digits " << text;

        // A file's bytes, which the data text spells in upper case.
        const std::vector<std::uint8_t> bytes = RandomBytes(rng, parameters);
        ChecksumAccumulator fromBytes(parameters);
        at = 0;
        for (const std::size_t size : PieceSizes(rng, bytes.size())) {
            fromBytes.AddBytes(std::span(bytes).subspan(at, size));
            at += size;
        }
        const std::string spelled = TextToHex(ToText(bytes));
        EXPECT_EQ(AccumulatorOutcome(fromBytes, inverted),
                  PanelOutcome(spelled, parameters, inverted))
            << "digits " << spelled;
    }
}

TEST(ChecksumPieces, EqualThePanelsResultsOfTheWholeText) {
    std::mt19937_64 rng(TestSeed());
    for (const ParameterRow& row : kParameterRows)
        ExpectPiecesAgree(rng, {row.init8, row.poly8, row.init16, row.poly16});
}

TEST(ChecksumPieces, EqualThePanelsResultsForRandomBoxTexts) {
    std::mt19937_64 rng(TestSeed());
    for (int set = 0; set < 60; ++set)
        ExpectPiecesAgree(rng, RandomParameters(rng));
}

// Every CRC-8 polynomial box value the box can hold: the reversed CRC-8, computed forward,
// needs each one's step to be invertible.
TEST(ChecksumPieces, ReversedCrc8AgreesForEveryPolynomial) {
    std::mt19937_64 rng(TestSeed());
    for (int poly = 0; poly < 256; ++poly) {
        const ChecksumParameters parameters{FormatHex(static_cast<std::int32_t>(rng() % 256), 2),
                                            FormatHex(poly, 2), "3EBB", "A001"};
        SCOPED_TRACE(Named(parameters));
        std::vector<std::uint8_t> bytes(1 + rng() % 40);
        for (std::uint8_t& byte : bytes)
            byte = static_cast<std::uint8_t>(rng());
        ChecksumAccumulator accumulator(parameters);
        accumulator.AddBytes(bytes);
        EXPECT_EQ(AccumulatorOutcome(accumulator, false),
                  PanelOutcome(TextToHex(ToText(bytes)), parameters, false));
    }
}

// Bytes after an odd number of digits pair up across the pieces.
TEST(ChecksumPieces, BytesAfterAnOddDigitPairAcrossPieces) {
    const ChecksumParameters parameters;
    ChecksumAccumulator accumulator(parameters);
    accumulator.AddDigits("c");
    const std::array<std::uint8_t, 2> bytes{0x10, 0x6A};
    accumulator.AddBytes(bytes);
    accumulator.AddDigits("b");
    EXPECT_EQ(accumulator.DigitCount(), 6u);
    EXPECT_EQ(AccumulatorOutcome(accumulator, false), PanelOutcome("c106Ab", parameters, false));
}

// Over 2^31 / 255 bytes of FF the Contact ID sum passes 31 bits, where a signed 32-bit sum would
// turn negative, and the reversed CRC-8 raises its step to a power with many bits.
TEST(ChecksumPieces, DataPastTheContactIdSumsSignBit) {
    const std::vector<std::uint8_t> piece(1 << 16, 0xFF);
    constexpr std::size_t kPieces = 129;
    const ChecksumParameters parameters;
    ChecksumAccumulator accumulator(parameters);
    for (std::size_t i = 0; i < kPieces; ++i)
        accumulator.AddBytes(piece);
    accumulator.AddBytes(std::span(piece).first(3));
    const std::string text(2 * (kPieces * piece.size() + 3), 'F');
    EXPECT_EQ(AccumulatorOutcome(accumulator, true), PanelOutcome(text, parameters, true));
}

// A file of hundreds of MiB takes the Contact ID sum past 32 bits; the digit is still the one of
// the whole sum, by the table path (the default boxes) and byte by byte (a malformed polynomial).
TEST(ChecksumPieces, ContactIdOfDataPastA32BitSum) {
    std::vector<std::uint8_t> piece(std::size_t{1} << 20);
    std::uint64_t pieceSum = 0;
    for (std::size_t i = 0; i < piece.size(); ++i) {
        piece[i] = static_cast<std::uint8_t>((i * 7 + i / 251) % 256);
        pieceSum += piece[i] == 0 ? 10 : piece[i];
    }
    constexpr std::uint64_t kPieces = 300;
    const std::uint64_t sum = kPieces * pieceSum;
    ASSERT_GT(sum, std::uint64_t{1} << 32);
    const std::string expected = FormatHex(static_cast<std::int32_t>(15 - sum % 15), 1);
    for (const ChecksumParameters& parameters :
         {ChecksumParameters{}, ChecksumParameters{"00", "zz", "0000", "zz"}}) {
        SCOPED_TRACE(Named(parameters));
        ChecksumAccumulator accumulator(parameters);
        for (std::uint64_t i = 0; i < kPieces; ++i)
            accumulator.AddBytes(piece);
        EXPECT_EQ(AccumulatorOutcome(accumulator, false).results[7], expected);
    }
}

} // namespace
} // namespace kelvo
