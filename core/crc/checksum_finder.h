#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/crc/crc_solver.h"

namespace kelvo::crc {

// One frame of a device's protocol: its bytes with the checksum inside, or the covered bytes
// with the checksum given apart.
struct Frame {
    std::vector<std::uint8_t> bytes;
    std::optional<std::vector<std::uint8_t>> checksum;
};

enum class ChecksumPosition { End, Start, Apart };
enum class ByteOrder { Big, Little };

// Where the checksum sits: `skipStart` bytes at the frame's start and `skipEnd` at its end are
// covered by nothing; the checksum lies between them, after the covered bytes (End) or before
// them (Start).
struct Framing {
    ChecksumPosition position = ChecksumPosition::End;
    ByteOrder order = ByteOrder::Big;
    int checksumBytes = 0;
    int skipStart = 0;
    int skipEnd = 0;
    friend bool operator==(const Framing&, const Framing&) = default;
};

enum class Family {
    Crc,
    Sum,
    Xor,
    Fletcher16,
    Fletcher32,
    Adler32,
    IntelHex,
    ContactId,
};

// A known CRC by name, for naming what the search finds.
struct NamedCrc {
    std::string name;
    CrcParameters parameters;
};

struct FoundChecksum {
    Family family = Family::Crc;
    // The catalogue name of a CRC, or the name of another checksum ("SUM-16/BE-WORDS/TWOS").
    std::string name;
    int width = 0;
    // For CRCs; for other families only the width is meaningful.
    CrcParameters crc;
    // Other init and xorout pairs that give the same results for these frames: adding any
    // combination of initSteps[k] to init and of the matching xoroutSteps[k] to xorout.
    std::vector<std::uint64_t> initSteps;
    std::vector<std::uint64_t> xoroutSteps;
    // Whether those pairs give the same CRC for messages of every length, so that no frame can
    // tell them apart (a polynomial with the factor x + 1 has such pairs).
    bool pairsEquivalent = false;
    // Catalogue names of other models in the same group.
    std::vector<std::string> sameAs;
    Framing framing;
};

struct SearchOptions {
    // Widths to try; empty means every width the checksum's byte count allows.
    std::vector<int> widths;
    // How many leading and trailing bytes may lie outside what the checksum covers.
    int uncovered = 0;
    // Answers listed, likeliest first; more are counted only.
    std::size_t limit = 100;
    std::span<const NamedCrc> catalogue;
};

struct SearchResult {
    // Likeliest first: named checksums, a CRC that fills its bytes, at the end, covering all.
    std::vector<FoundChecksum> found;
    // How many answers fit, listed or not.
    std::size_t total = 0;
    // Answers that fit but are not listed, and framings where the frames leave the polynomial
    // open.
    bool truncated = false;
    bool polynomialOpen = false;
    // What was tried, for the message when nothing fits.
    std::string tried;
    // What would decide between the answers, empty when they are decided.
    std::string advice;
};

// The checksum panel's initial value and polynomial box texts that compute a CRC, for the
// CRCs the panel can: reflected CRC-8 and CRC-16 with no final XOR.
struct PanelBoxes {
    std::string init;
    std::string poly;
};
[[nodiscard]] std::optional<PanelBoxes> PanelBoxesFor(const CrcParameters& model);

// Every checksum that reproduces every frame, each verified against every frame.
[[nodiscard]] SearchResult FindChecksum(std::span<const Frame> frames,
                                        const SearchOptions& options);

// The checksums other than CRCs, by name, computed over a message.
[[nodiscard]] std::optional<std::uint64_t> OtherChecksum(const FoundChecksum& kind,
                                                         std::span<const std::uint8_t> message);

} // namespace kelvo::crc
