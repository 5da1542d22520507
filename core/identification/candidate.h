#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/checksum/families.h"
#include "core/crc/crc_feed.h"
#include "core/crc/crc_model.h"
#include "core/gf2/gf2_poly.h"
#include "core/identification/crc_solver.h"
#include "core/identification/framing.h"

namespace kelvo {

// Answers checked and kept before the likeliest are picked; frames that decide nothing could
// otherwise fit without end.
inline constexpr std::size_t kMostCollected = 100'000;

// An answer as the search collects it; only the listed ones are presented in full.
struct Candidate {
    std::optional<ArithmeticChecksum> arithmetic;
    SolvedCrc crc;
    Framing framing;
    // The catalogue models in the CRC's group of equivalent init and xorout pairs.
    std::vector<const CrcModel*> named;
    bool pairsEquivalent = false;
    // Found by trying the catalogue rather than by solving.
    bool catalogued = false;
    DataFeed feed = DataFeed::Bytes;
    int redundancyBits = 0;
    // Narrower answers that hold because this one does, by index.
    std::vector<std::size_t> alsoHolds{};
    bool implied = false;
    // A CRC whose polynomial is a multiple of a narrower answer's over the same field, where the
    // frames never vary the field's bits beyond the narrower width: only that many bits of each
    // frame's field are evidence for it (0: all of its width).
    int evidenceWidth = 0;
    bool multipleOfNarrower = false;

    [[nodiscard]] int Width() const { return arithmetic ? arithmetic->width : crc.model.width; }
};

// What the search gathers over all framings.
struct Gathered {
    std::vector<Candidate> candidates;
    bool truncated = false;
    bool polynomialOpen = false;
    bool tooLongToFactor = false;
};

// The low 64 bits of a CRC value: all of it for the widths the search solves for.
[[nodiscard]] inline std::uint64_t Low64(CrcValue value) {
    return static_cast<std::uint64_t>(value);
}

// x^width + poly.
[[nodiscard]] Gf2Poly GeneratorOf(const CrcModel& model);

// Whether `init` belongs to the solved group of init values.
[[nodiscard]] bool InGroup(const SolvedCrc& solved, std::uint64_t init);

// The xorout that goes with `init` in the group of equivalent pairs.
[[nodiscard]] std::uint64_t XoroutFor(const SolvedCrc& solved, std::uint64_t init);

// Whether the solved pairs of init and xorout give the same CRC of every message: a step d of
// init changes the CRC of no message when d (x^8 + 1) = 0 mod P, and those steps form a space
// of the dimension of gcd(P, x^8 + 1).
[[nodiscard]] bool PairsEquivalent(const SolvedCrc& solved);

} // namespace kelvo
