#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/crc/crc_model.h"
#include "core/identification/families.h"
#include "core/identification/framing.h"

namespace kelvo {

// One checksum that reproduces every frame.
struct IdentifiedChecksum {
    ChecksumFamily family = ChecksumFamily::Crc;
    // Which checksum, for the families other than CRCs.
    ArithmeticChecksum arithmetic;
    // The model, for CRCs: the catalogue's where it is one (then it carries its name).
    CrcModel crc;
    int width = 0;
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

// The catalogue name of a CRC, empty for one that is not catalogued; the name of any other
// checksum ("SUM-16/BE-WORDS/TWOS").
[[nodiscard]] std::string NameOf(const IdentifiedChecksum& checksum);

struct IdentifyOptions {
    // Widths to try; empty means every width the checksum's byte count allows.
    std::vector<int> widths;
    // How many leading and trailing bytes may lie outside what the checksum covers.
    int uncovered = 0;
    // Answers listed, likeliest first; more are counted only.
    std::size_t limit = 100;
    // Models to name the CRCs found by; those wider than 64 bits are passed over.
    std::span<const CrcModel> catalogue;
};

// What would decide between the answers.
enum class IdentificationAdvice {
    None,
    // Nothing fits where the polynomial could be solved: too few frames, or copies.
    PolynomialOpen,
    // More than one model fits.
    ManyModels,
    // Frames of one length fix init and xorout only together.
    InitOpen,
};

struct Identification {
    // Likeliest first: named checksums, a CRC that fills its bytes, at the end, covering all.
    std::vector<IdentifiedChecksum> found;
    // How many answers fit, listed or not.
    std::size_t total = 0;
    // Answers that fit but are not listed.
    bool truncated = false;
    // Framings where the frames leave the polynomial open.
    bool polynomialOpen = false;
    IdentificationAdvice advice = IdentificationAdvice::None;
};

// Every checksum that reproduces every frame, each verified against every frame.
[[nodiscard]] Identification IdentifyChecksum(std::span<const Frame> frames,
                                              const IdentifyOptions& options);

// The checksum panel's initial value and polynomial box texts that compute a CRC, for the
// CRCs the panel can: reflected CRC-8 and CRC-16 with no final XOR.
struct PanelBoxes {
    std::string init;
    std::string poly;
};
[[nodiscard]] std::optional<PanelBoxes> PanelBoxesFor(const CrcModel& model);

} // namespace kelvo
