#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/checksum/families.h"
#include "core/crc/crc_feed.h"
#include "core/crc/crc_model.h"
#include "core/identification/framing.h"

namespace kelvo {

// What keeps an answer from being confirmed, however many bits it was not fitted to.
enum class Undecided {
    No,
    // Another answer fits the frames as surely and gives other checksums for other messages of
    // their lengths: the frames do not tell which of them the device uses.
    Rivals,
    // A wider CRC whose polynomial is a multiple of this one's fits too, and the field's bits
    // beyond this width, zero in every frame, are too few to rule it out (a wider true CRC
    // leaves d such bits zero in k frames with a probability of 2^-(d k), above 2^-16).
    WiderMultiple,
    // A narrower CRC whose polynomial divides this one's is listed under it, and this one's bits
    // beyond it are too few to tell it from a chance fit around that narrower CRC: its
    // redundancy less the narrower one's is below kConfirmingRedundancyBits.
    NarrowerDivisor,
    // A CRC outside the catalogue from frames of one length: they decide its init and xorout only
    // together, so it holds for messages of that length only.
    OneLength,
    // It holds because a likelier answer does: a wider CRC whose polynomial is a multiple of the
    // narrower one's, with the field's bits beyond the narrower width the same in every frame,
    // the same checksum at the other end of frames that start with a copy of it, or another that
    // gives the first answer's checksum of every message.
    Implied,
};

// One checksum that reproduces every frame.
struct IdentifiedChecksum {
    ChecksumFamily family = ChecksumFamily::Crc;
    // Which checksum, for the families other than CRCs.
    ArithmeticChecksum arithmetic;
    // The model, for CRCs: the catalogue's where it is one (then it carries its name).
    CrcModel crc;
    // How a CRC reads the covered bytes: one at a time, or as 16- or 32-bit words, as the CRC
    // units of microcontrollers read memory.
    DataFeed feed = DataFeed::Bytes;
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
    // The bits of the frames' checksums this answer was not fitted to: the checksum bits seen,
    // less the bits of its free parameters (or of the choice among the catalogue or the other
    // families) and of the framings and widths tried. Random checksums fit an answer this sure
    // with a probability of about 2^-redundancyBits.
    int redundancyBits = 0;
    // Narrower answers over part of this one's checksum field that hold because this one does.
    std::vector<IdentifiedChecksum> alsoHolds;
    // For an answer in alsoHolds: its polynomial divides the wider one's (else its field merely
    // lies inside the wider one's).
    bool dividesWider = false;
    // For an answer in alsoHolds: it is the wider one, its polynomial a multiple of this one's,
    // and the frames never vary the field's bits beyond this one's width.
    bool multipleOfNarrower = false;
    Undecided undecided = Undecided::No;
    // With Undecided::OneLength: the length of the messages it holds for.
    std::size_t holdsForLength = 0;
};

// Answers with at least this redundancy are confirmed; below it they are only possible.
inline constexpr int kConfirmingRedundancyBits = 16;
// An answer confirmed by this many bits leaves other answers no room: those listed beside it need
// 16 bits less, which a CRC fits by chance with a probability below 2^-32. Four frames of a
// catalogued CRC-16 reach it (bench/README.md, "Checksum search": 4 x 64 KB of CRC-16/MODBUS).
inline constexpr int kSureRedundancyBits = 48;
// Confirmed: not fitted by chance, and decided by the frames.
[[nodiscard]] inline bool Confirmed(const IdentifiedChecksum& checksum) {
    return checksum.redundancyBits >= kConfirmingRedundancyBits &&
           checksum.undecided == Undecided::No;
}

struct IdentifyOptions {
    // Widths to try; empty means every width the checksum's byte count allows.
    std::vector<int> widths;
    // How many leading and trailing bytes may lie outside what the checksum covers.
    int uncovered = 0;
    // Where the checksum field lies among the bytes it covers, from the frame's start or, when
    // negative, from its end: only there, where every checksum is tried. Without it, a frame up
    // to kEveryOffsetBytes long has the other checksums tried at every offset when nothing at
    // its ends is confirmed.
    std::optional<int> fieldAt;
    // Which CRCs outside the catalogue are solved for. Solving the frames' multiples takes
    // seconds to minutes once frames are tens of kilobytes long; the catalogue, milliseconds.
    enum class Solving {
        // Every one the frames allow.
        All,
        // All, unless a frame is at least `longFrameBytes` long and the likeliest answer of
        // the catalogue and the other checksums is confirmed by at least kSureRedundancyBits:
        // then only those whose polynomial divides one that the listed answers imply (a
        // catalogued CRC's own, x^8 + 1 beside XOR-8), as a narrower CRC over part of the field
        // does. Any other fits by a chance below 2^-32 and could not be listed beside them;
        // narrower ones that hold only for these frames, through other factors their multiples
        // share, are not listed under them. The same from a frame of 1 KB on when that answer is
        // confirmed, no framing leaves a solved CRC the evidence to be listed, and the listed
        // CRCs fill their fields and the bytes beside them vary between frames (else wider
        // multiples of them may be listed under them): then the answers listed are exactly
        // those of All.
        UnlessSure,
        // None: the catalogue's CRCs and the other checksums only.
        None,
    };
    Solving solving = Solving::UnlessSure;
    // What the narrowing saves on frames of a megabyte: bench/README.md, "Checksum search".
    std::size_t longFrameBytes = 16384;
    // Answers listed, likeliest first; more are counted only.
    std::size_t limit = 100;
    // Models to name the CRCs found by; those wider than 64 bits are passed over.
    std::span<const CrcModel> catalogue;
    // Threads the framings are shared among; 0 means one for each processor. The answers do
    // not depend on it.
    unsigned threads = 0;
};

// What would decide between the answers or confirm them.
enum class IdentificationAdvice {
    None,
    // The frames are copies of one another.
    Copies,
    // Nothing fits where the polynomial could be solved: too few frames.
    PolynomialOpen,
    // Nothing fits, and the frames leave a single multiple of the polynomial (the difference of
    // two frames of one length, or the combination of three of other lengths), too long to
    // factor for a polynomial wider than kFactoredAtAnyLength: a frame more of a length already
    // given decides.
    TooLongToFactor,
    // The likeliest answer is only possible: `moreFrames` more frames would confirm it.
    MoreFrames,
    // Answers that give other checksums of other messages fit as surely: the frames do not tell
    // them apart.
    Rivals,
    // A wider multiple of the likeliest CRC fits too (Undecided::WiderMultiple): `moreFrames`
    // more frames would rule it out, or show it the device's.
    WiderMultiple,
    // The likeliest answer explains too few bits beyond a narrower CRC under it whose polynomial
    // divides its own (Undecided::NarrowerDivisor): `moreFrames` more frames would decide.
    NarrowerDivisor,
    // Frames of one length fix init and xorout only together: a catalogued CRC's pair is the
    // catalogue's; a CRC outside it holds for messages of that length only.
    InitOpen,
};

struct Identification {
    // Likeliest first: the most redundancy; then named checksums, a CRC that fills its bytes, at
    // the end, covering all. Only the first can be confirmed, and only when no answer that gives
    // other checksums of other messages fits as surely. Once it is, answers with 16 bits less
    // redundancy (2^16 times less likely) are counted but not listed; of those that hold because a
    // wider one does, only the confirmed ones and those whose polynomial divides the wider one's
    // are listed under it.
    std::vector<IdentifiedChecksum> found;
    // How many answers fit, listed or not.
    std::size_t total = 0;
    // Answers that fit but are not listed.
    bool truncated = false;
    // Framings where the frames leave the polynomial open.
    bool polynomialOpen = false;
    // ... because their single multiple is too long to factor for the wider CRCs.
    bool tooLongToFactor = false;
    // The frames were long and the likeliest answer sure: CRCs were solved for only where the
    // answers listed imply them (Solving::UnlessSure).
    bool narrowed = false;
    IdentificationAdvice advice = IdentificationAdvice::None;
    // How many bytes every frame shares at its start and at its end. When nothing at the ends
    // was confirmed and they share some, the search was run again leaving up to
    // `uncoveredTried` bytes at each end uncovered (as IdentifyOptions::uncovered), and these
    // are its answers; or, frames over kEveryOffsetBytes or more than 6 bytes to leave out,
    // `uncoveredAdvised` is that number.
    int sharedStart = 0;
    int sharedEnd = 0;
    int uncoveredTried = 0;
    int uncoveredAdvised = 0;
    // With MoreFrames, WiderMultiple or NarrowerDivisor: how many more frames would confirm the
    // likeliest answer.
    int moreFrames = 0;
};

// Every checksum that reproduces every frame, each verified against every frame.
[[nodiscard]] Identification IdentifyChecksum(std::span<const Frame> frames,
                                              const IdentifyOptions& options);

} // namespace kelvo
