#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/crc/crc_model.h"
#include "core/gf2/gcd_memo.h"
#include "core/gf2/gf2_poly.h"

namespace kelvo {

// A message and the CRC stored with it, as the number the checksum field holds.
struct CrcSample {
    std::span<const std::uint8_t> message;
    std::uint64_t crc = 0;
};

// One polynomial that reproduces every sample, with the initial value and final XOR it needs.
// When the samples do not decide the initial value (all of one length, say), adding any
// combination of `initSteps[k]` to init and of the matching `xoroutSteps[k]` to xorout gives
// the same CRC for every sample length seen.
struct SolvedCrc {
    CrcModel model;
    std::vector<std::uint64_t> initSteps;
    std::vector<std::uint64_t> xoroutSteps;
};

struct CrcSolution {
    std::vector<SolvedCrc> models;
    // The samples leave the polynomial open: too few samples to eliminate init and xorout.
    bool polynomialOpen = false;
    // More polynomials fit than `limit`.
    bool truncated = false;
    // The only multiples of the polynomial (the difference of frames of one length) are too long
    // to factor in good time, so the polynomial is left open; a frame more would bring their
    // greatest common divisor down instead.
    bool tooLongToFactor = false;
};

// The samples' messages as polynomials in either bit order in, formed once for the many widths
// and bit orders solved for; the samples must outlive it.
class SampleMessages {
  public:
    explicit SampleMessages(std::span<const CrcSample> samples) : samples_(samples) {}
    [[nodiscard]] std::span<const CrcSample> Samples() const { return samples_; }
    [[nodiscard]] const std::vector<Gf2Poly>& In(bool refin);

  private:
    std::span<const CrcSample> samples_;
    std::array<std::optional<std::vector<Gf2Poly>>, 2> messages_;
};

// The first two long multiples SolveCrc forms for a width and bit order, as a request for their
// gcd, with the samples' augmented polynomials they came from.
struct FirstGcdRequest {
    GcdMemo::Request multiples;
    std::vector<Gf2Poly> augmented;
};

// The first gcds of a feed's multiples, found before SolveCrc by width and bit order: SolveCrc
// goes on from one, with its augmented polynomials, rather than forming them and the two
// multiples again and looking their gcd up.
class FirstGcds {
  public:
    struct Found {
        int width;
        bool refin;
        bool refout;
        Gf2Poly gcd;
        std::vector<Gf2Poly> augmented;
    };
    void Add(Found found);
    [[nodiscard]] const Found* Find(int width, bool refin, bool refout) const;

  private:
    std::vector<Found> found_;
};

// Every CRC of this width and bit order that gives each sample's stored CRC, by algebra over
// GF(2)[x]: the register after a message M of n bytes is (init x^(8n) + M x^width) mod P, so
// combinations of samples that cancel init and xorout are multiples of P; P is a divisor of
// their greatest common divisor, and init and xorout follow from a linear solve. With `gcds`,
// the gcds of long multiples are remembered there for other widths, bit orders and framings.
[[nodiscard]] CrcSolution SolveCrc(std::span<const CrcSample> samples, int width, bool refin,
                                   bool refout, std::size_t limit, GcdMemo* gcds = nullptr);
// The same, the messages taken from `messages`, going on from a first gcd in `first` if it has
// one for this width and bit order.
[[nodiscard]] CrcSolution SolveCrc(SampleMessages& messages, int width, bool refin, bool refout,
                                   std::size_t limit, GcdMemo* gcds,
                                   const FirstGcds* first = nullptr);

// The first gcd of long multiples SolveCrc asks `gcds` for with these arguments, if any: found
// side by side with those of other widths, bit orders and framings (GcdMemo::Gcds), and given to
// SolveCrc in FirstGcds.
[[nodiscard]] std::optional<FirstGcdRequest> RequestFirstGcd(SampleMessages& messages, int width,
                                                             bool refin, bool refout);

// How many multiples of the polynomial SolveCrc can form from samples of these lengths, in the
// order it pairs them: 0 leaves the polynomial open; a single one, longer than 2^16 bits, is left
// unfactored for widths above kFactoredAtAnyLength.
[[nodiscard]] std::size_t MultiplesFormed(std::span<const std::size_t> lengths);

// The CRC of this generator polynomial (its degree the width, 1 to 64) and bit order that gives
// each sample's stored CRC, with the steps of init and xorout the samples leave open as SolveCrc
// gives them; nothing when no init and xorout give every sample's CRC.
[[nodiscard]] std::optional<SolvedCrc> SolveCrcWithPolynomial(std::span<const CrcSample> samples,
                                                              const Gf2Poly& generator, bool refin,
                                                              bool refout);

} // namespace kelvo
