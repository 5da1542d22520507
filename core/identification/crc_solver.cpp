#include "core/identification/crc_solver.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/crc/crc_arith.h"
#include "core/gf2/factoring.h"
#include "core/gf2/gf2_elimination.h"
#include "core/gf2/gf2_poly.h"

namespace kelvo {
namespace {

// A polynomial P = x^width + poly of degree 1 to 64, given without its top term.
struct WordModulus {
    std::uint64_t poly;
    int width;

    [[nodiscard]] std::uint64_t Multiply(std::uint64_t a, std::uint64_t b) const {
        return static_cast<std::uint64_t>(MultiplyModulo(a, b, width, poly));
    }
    [[nodiscard]] std::uint64_t PowerOfX(std::uint64_t n) const {
        return static_cast<std::uint64_t>(PowerOfXModulo(n, width, poly));
    }
    [[nodiscard]] std::optional<std::uint64_t> Inverse(std::uint64_t a) const {
        const std::optional<CrcValue> inverse = InverseModulo(a, width, poly);
        if (!inverse)
            return std::nullopt;
        return static_cast<std::uint64_t>(*inverse);
    }
};

// x^n modulo P for each n, each distinct n raised once: many frames have few lengths.
std::vector<std::uint64_t> PowersOfX(const WordModulus& modulus,
                                     const std::vector<std::uint64_t>& exponents) {
    std::vector<std::uint64_t> distinct = exponents;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    std::vector<std::uint64_t> powers;
    for (const std::uint64_t n : distinct)
        powers.push_back(modulus.PowerOfX(n));
    std::vector<std::uint64_t> result;
    for (const std::uint64_t n : exponents) {
        const auto at = std::lower_bound(distinct.begin(), distinct.end(), n) - distinct.begin();
        result.push_back(powers[static_cast<std::size_t>(at)]);
    }
    return result;
}

// The rows of init * factor = target (mod P) over the bits of init, one for each bit of the
// product: column b of the map init -> init * factor is x^b * factor.
void AppendProductRows(const WordModulus& modulus, std::uint64_t factor, std::uint64_t target,
                       std::vector<std::pair<std::uint64_t, bool>>& rows) {
    const std::uint64_t x = modulus.PowerOfX(1);
    std::vector<std::uint64_t> columns(static_cast<std::size_t>(modulus.width));
    std::uint64_t column = factor;
    for (int b = 0; b < modulus.width; ++b) {
        columns[static_cast<std::size_t>(b)] = column;
        column = modulus.Multiply(column, x);
    }
    for (int bit = 0; bit < modulus.width; ++bit) {
        std::uint64_t row = 0;
        for (int b = 0; b < modulus.width; ++b)
            row |= ((columns[static_cast<std::size_t>(b)] >> bit) & 1) << b;
        rows.emplace_back(row, ((target >> bit) & 1) != 0);
    }
}

// The solutions init of init * factor_k = target_k (mod P), the equations given as
// (factor_k, target_k). A factor prime to P fixes init at target_k / factor_k, which the other
// equations are checked against with one product each. Other factors add their rows to an
// elimination until it fixes init. Nothing when none fits.
std::optional<LinearSolution>
SolveInit(const WordModulus& modulus,
          const std::vector<std::pair<std::uint64_t, std::uint64_t>>& equations) {
    Gf2Elimination elimination;
    std::vector<std::pair<std::uint64_t, bool>> rows;
    std::optional<std::uint64_t> fixed;
    for (std::size_t i = 0; i < equations.size(); ++i) {
        const auto& [factor, target] = equations[i];
        if (fixed) {
            if (modulus.Multiply(*fixed, factor) != target)
                return std::nullopt;
            continue;
        }
        if (const std::optional<std::uint64_t> inverse = modulus.Inverse(factor)) {
            fixed = modulus.Multiply(target, *inverse);
            for (std::size_t k = 0; k < i; ++k) {
                if (modulus.Multiply(*fixed, equations[k].first) != equations[k].second)
                    return std::nullopt;
            }
            continue;
        }
        // Frames of one length: init cancels.
        if (factor == 0) {
            if (target != 0)
                return std::nullopt;
            continue;
        }
        rows.clear();
        AppendProductRows(modulus, factor, target, rows);
        for (const auto& [mask, rhs] : rows) {
            if (elimination.Add(mask, rhs ? 1 : 0) != 0)
                return std::nullopt;
        }
        if (elimination.Rows().size() == static_cast<std::size_t>(modulus.width))
            fixed = SolutionOf(elimination, modulus.width).particular;
    }
    if (fixed)
        return LinearSolution{*fixed, {}};
    return SolutionOf(elimination, modulus.width);
}

// The samples as polynomials A = M x^width + c, where c is the register the stored CRC came
// from before the final XOR: A = init x^(8n) + xorout' (mod P).
// `messages` are the samples' messages as polynomials, in the bit order refin gives.
std::vector<Gf2Poly> Augmented(std::span<const CrcSample> samples,
                               std::span<const Gf2Poly> messages, int width, bool refout) {
    std::vector<Gf2Poly> augmented;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::uint64_t crc = samples[i].crc;
        const std::uint64_t register_ =
            refout ? static_cast<std::uint64_t>(ReflectBits(crc, width)) : crc;
        augmented.push_back(Gf2Poly::FromValue(register_).AddShifted(messages[i], width));
    }
    return augmented;
}

std::vector<Gf2Poly> Augmented(std::span<const CrcSample> samples, int width, bool refin,
                               bool refout) {
    return Augmented(samples, SampleMessages(samples).In(refin), width, refout);
}

// Beyond this degree the gcd of the multiples is kept from whole multiples.
constexpr int kShortCommonFactor = 2048;

// Whether SolveCrc solves these samples for this width: each stored CRC fits it.
bool Solvable(std::span<const CrcSample> samples, int width) {
    return !samples.empty() && width >= 1 && width <= 64 &&
           std::all_of(samples.begin(), samples.end(), [&](const CrcSample& sample) {
               return (sample.crc & ~static_cast<std::uint64_t>(CrcMask(width))) == 0;
           });
}

std::vector<std::uint64_t> FrameBits(std::span<const CrcSample> samples) {
    std::vector<std::uint64_t> bits;
    for (const auto& sample : samples)
        bits.push_back(8 * std::uint64_t{sample.message.size()});
    return bits;
}

// A multiple of P from frames j and k: A_j - A_k for frames of one length, else
// (A_0 - A_j)(t_0 - t_k) - (A_0 - A_k)(t_0 - t_j), where init cancels too.
struct MultipleOf {
    std::size_t j;
    std::size_t k;
    bool difference;
};

// The multiples in the order the solver forms them, while `visit` asks for more: frame j with
// frame 0 when of one length, else with each earlier frame of another length than frame 0.
template <typename Visit> void ForEachMultiple(std::span<const CrcSample> samples, Visit visit) {
    const std::size_t n0 = samples[0].message.size();
    std::vector<std::size_t> otherLength;
    for (std::size_t j = 1; j < samples.size(); ++j) {
        const std::size_t nj = samples[j].message.size();
        if (nj == n0) {
            if (!visit(MultipleOf{0, j, true}))
                return;
            continue;
        }
        for (const std::size_t k : otherLength) {
            if (!visit(MultipleOf{j, k, samples[k].message.size() == nj}))
                return;
        }
        otherLength.push_back(j);
    }
}

// The multiples of P in full, from the augmented polynomials: as they are formed before any gcd.
class FullMultiples {
  public:
    FullMultiples(const std::vector<Gf2Poly>& augmented, std::vector<std::uint64_t> bits, int width)
        : augmented_(augmented), bits_(std::move(bits)),
          fewestBits_(*std::min_element(bits_.begin(), bits_.end())),
          // A narrower CRC in the same bytes has its augmented polynomials a power of x lower:
          // raised by the bits its field leaves unused, they line up with the full width's.
          unusedBits_((8 - width % 8) % 8) {
        const std::uint64_t spread = *std::max_element(bits_.begin(), bits_.end()) - fewestBits_;
        // Other framings and bit orders of these frames change the augmented polynomials below
        // x^64 only, and the multiples below that times the shifts between the frames.
        variableBits_ = static_cast<int>(std::min<std::uint64_t>(spread + 128, 1 << 30));
    }

    [[nodiscard]] const std::vector<std::uint64_t>& Bits() const { return bits_; }
    // The low bits in which other framings' and bit orders' multiples differ from these.
    [[nodiscard]] int VariableBits() const { return variableBits_; }

    [[nodiscard]] Gf2Poly Of(const MultipleOf& multiple) const {
        const std::size_t j = multiple.j;
        const std::size_t k = multiple.k;
        if (multiple.difference)
            return (augmented_[j] ^ augmented_[k]).ShiftedLeft(unusedBits_);
        const Gf2Poly dj = augmented_[0] ^ augmented_[j];
        const Gf2Poly dk = augmented_[0] ^ augmented_[k];
        // Shifted by the frames' lengths less the shortest's: every term has that many factors
        // of x, which P, with its term 1, does not share; so framings that count the checksum's
        // bytes from the same end give multiples that line up.
        const auto shift = [&](std::size_t frame) {
            return static_cast<int>(bits_[frame] - fewestBits_) + unusedBits_;
        };
        Gf2Poly minor;
        minor.AddShifted(dj, shift(0)).AddShifted(dj, shift(k));
        return minor.AddShifted(dk, shift(0)).AddShifted(dk, shift(j));
    }

  private:
    const std::vector<Gf2Poly>& augmented_;
    std::vector<std::uint64_t> bits_;
    std::uint64_t fewestBits_;
    int unusedBits_;
    int variableBits_;
};

// The gcd of the multiples of P met so far. While it is long, each multiple is formed in full;
// once it is short, the frames are reduced modulo it and each further multiple is formed from
// those residues, so that a frame's length is paid for once; and once it fits a word, a multiple
// costs two word products.
class CommonFactor {
  public:
    CommonFactor(const std::vector<Gf2Poly>& augmented, std::vector<std::uint64_t> bits, int width,
                 GcdMemo* gcds)
        : augmented_(augmented), full_(augmented, std::move(bits), width), width_(width),
          gcds_(gcds) {}

    [[nodiscard]] bool Any() const { return any_; }
    // The augmented polynomials, or their remainders modulo a multiple of the gcd once it is
    // short: the same remainders modulo any divisor of the gcd, at a fraction of the length.
    [[nodiscard]] const std::vector<Gf2Poly>& Reduced() const {
        return residues_.empty() ? augmented_ : residues_;
    }
    [[nodiscard]] const Gf2Poly& Value() const { return common_; }
    // Whether no further multiple can change the gcd.
    [[nodiscard]] bool Complete() const { return complete_; }

    // As though the first two multiples, whose gcd this is, had been included.
    void StartFrom(const Gf2Poly& firstGcd) {
        common_ = firstGcd.WithoutFactorsOfX();
        any_ = true;
        Reduce();
    }

    void IncludeMultiple(const MultipleOf& multiple) {
        if (multiple.difference)
            IncludeDifference(multiple.j, multiple.k);
        else
            IncludeMinor(multiple.j, multiple.k);
    }

  private:
    // A_j - A_k, for frames of one length.
    void IncludeDifference(std::size_t j, std::size_t k) {
        if (modulus_) {
            IncludeWord(differences_[j] ^ differences_[k]);
        } else if (!residues_.empty()) {
            Include(residues_[j] ^ residues_[k]);
        } else {
            Include(full_.Of({j, k, true}));
        }
    }

    // (A_0 - A_j)(t_0 - t_k) - (A_0 - A_k)(t_0 - t_j), with t_i = x^(bits of frame i).
    void IncludeMinor(std::size_t j, std::size_t k) {
        if (modulus_) {
            IncludeWord(modulus_->Multiply(differences_[j], shifts_[k]) ^
                        modulus_->Multiply(differences_[k], shifts_[j]));
            return;
        }
        if (!residues_.empty()) {
            const Gf2Poly t0 = PowerOfX(full_.Bits()[0], common_);
            const Gf2Poly dj = residues_[0] ^ residues_[j];
            const Gf2Poly dk = residues_[0] ^ residues_[k];
            Include((dj * (t0 ^ PowerOfX(full_.Bits()[k], common_)) ^
                     dk * (t0 ^ PowerOfX(full_.Bits()[j], common_))) %
                    common_);
            return;
        }
        Include(full_.Of({j, k, false}));
    }

    void IncludeWord(std::uint64_t multiple) {
        if (multiple != 0)
            Include(Gf2Poly::FromValue(multiple));
    }

    void Include(const Gf2Poly& multiple) {
        const int before = common_.Degree();
        if (!any_) {
            common_ = multiple.WithoutFactorsOfX();
            // The first long multiple is kept as it lines up with other framings' for the gcd
            // with the second.
            if (gcds_ != nullptr)
                first_ = multiple;
        } else if (first_) {
            common_ = gcds_->Gcd(*first_, multiple, full_.VariableBits()).WithoutFactorsOfX();
            first_.reset();
        } else {
            common_ = gcds_ != nullptr ? gcds_->Gcd(common_, multiple) : Gcd(common_, multiple);
        }
        any_ = true;
        // Only a gcd of another degree reduces the frames again (before the first, the degree
        // was that of zero, -1).
        if (common_.Degree() != before)
            Reduce();
    }

    // Once the gcd is short, the frames modulo it; once it fits a word, their residues as words.
    void Reduce() {
        const int degree = common_.Degree();
        if (common_.IsZero() || degree > kShortCommonFactor || degree < width_)
            return;
        if (residues_.empty()) {
            for (const Gf2Poly& a : augmented_)
                residues_.push_back(a % common_);
        } else {
            for (Gf2Poly& r : residues_)
                r = r % common_;
        }
        modulus_.reset();
        complete_ = false;
        if (degree > 64)
            return;
        // The frames' residues relative to frame 0, and the shifts x^(bits) - x^(bits of 0).
        modulus_ =
            WordModulus{common_.Low64() & static_cast<std::uint64_t>(CrcMask(degree)), degree};
        differences_.clear();
        shifts_.clear();
        const std::vector<std::uint64_t> powers = PowersOfX(*modulus_, full_.Bits());
        for (std::size_t i = 0; i < residues_.size(); ++i) {
            differences_.push_back((residues_[i] ^ residues_[0]).Low64());
            shifts_.push_back(powers[i] ^ powers[0]);
        }
        complete_ = OneInitFitsAll();
    }

    // Whether one init gives every frame's difference from frame 0 modulo the gcd c,
    // differences_[i] = init shifts_[i] (mod c): then every multiple is a multiple of c too.
    [[nodiscard]] bool OneInitFitsAll() const {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> equations;
        for (std::size_t i = 0; i < shifts_.size(); ++i)
            equations.emplace_back(shifts_[i], differences_[i]);
        return SolveInit(*modulus_, equations).has_value();
    }

    const std::vector<Gf2Poly>& augmented_;
    FullMultiples full_;
    int width_;
    GcdMemo* gcds_;
    std::optional<Gf2Poly> first_;
    Gf2Poly common_;
    bool any_ = false;
    std::vector<Gf2Poly> residues_;
    std::optional<WordModulus> modulus_;
    std::vector<std::uint64_t> differences_;
    std::vector<std::uint64_t> shifts_;
    bool complete_ = false;
};

// Modulo m (degree 1 to 64), frame i's remainder a_i and t_i = x^(8 n_i), and the equations
// init (t_i - t_0) = a_i - a_0 that subtracting frame 0 leaves.
struct InitEquations {
    WordModulus modulus;
    std::vector<std::uint64_t> residues;
    std::vector<std::uint64_t> shifts;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> equations;
};

InitEquations InitEquationsModulo(std::span<const CrcSample> samples,
                                  const std::vector<Gf2Poly>& augmented, const Gf2Poly& m) {
    InitEquations init{
        WordModulus{m.Low64() & static_cast<std::uint64_t>(CrcMask(m.Degree())), m.Degree()},
        {},
        {},
        {}};
    std::vector<std::uint64_t> bits;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        init.residues.push_back((augmented[i] % m).Low64());
        bits.push_back(8 * std::uint64_t{samples[i].message.size()});
    }
    init.shifts = PowersOfX(init.modulus, bits);
    for (std::size_t i = 1; i < samples.size(); ++i)
        init.equations.emplace_back(init.shifts[i] ^ init.shifts[0],
                                    init.residues[i] ^ init.residues[0]);
    return init;
}

// Init and xorout for one polynomial: frame i gives init t_i + xorout' = a_i (mod P), W equations
// each.
std::optional<SolvedCrc> SolveInitAndXorout(std::span<const CrcSample> samples,
                                            const std::vector<Gf2Poly>& augmented,
                                            const Gf2Poly& generator, int width, bool refin,
                                            bool refout) {
    const InitEquations equations = InitEquationsModulo(samples, augmented, generator);
    const WordModulus& modulus = equations.modulus;
    const std::vector<std::uint64_t>& residues = equations.residues;
    const std::vector<std::uint64_t>& shifts = equations.shifts;
    const std::optional<LinearSolution> init = SolveInit(modulus, equations.equations);
    if (!init)
        return std::nullopt;
    const auto registerToOutput = [&](std::uint64_t value) {
        return refout ? static_cast<std::uint64_t>(ReflectBits(value, width)) : value;
    };
    SolvedCrc solved;
    solved.model =
        MakeCrcModel(width, modulus.poly, init->particular, refin, refout,
                     registerToOutput(residues[0] ^ modulus.Multiply(init->particular, shifts[0])));
    for (const std::uint64_t step : init->basis) {
        solved.initSteps.push_back(step);
        solved.xoroutSteps.push_back(registerToOutput(modulus.Multiply(step, shifts[0])));
    }
    return solved;
}

// How many frames tell which powers of a factor init solves for: the equations of more frames
// only rule out more, and each divisor is solved for with all of them.
constexpr std::size_t kFramesForSolvablePowers = 8;

// Whether init (t_i - t_0) = A_i - A_0 (mod m) has a solution for the first frames, m of degree
// 1 to 64.
bool InitSolvable(std::span<const CrcSample> samples, const std::vector<Gf2Poly>& augmented,
                  const Gf2Poly& m) {
    const InitEquations init = InitEquationsModulo(
        samples.first(std::min(samples.size(), kFramesForSolvablePowers)), augmented, m);
    return SolveInit(init.modulus, init.equations).has_value();
}

// The factors as far as divisors of `width` may take them: init solves modulo P exactly when it
// solves modulo each power of an irreducible factor in P (the remainders modulo those powers
// make up the remainder modulo P), so each factor is kept to the powers where it solves for the
// first frames. Most divisors of one multiple are otherwise solved for in vain.
std::vector<PolyFactor> InitSolvablePowers(std::vector<PolyFactor> factors,
                                           const std::vector<Gf2Poly>& augmented,
                                           std::span<const CrcSample> samples, int width) {
    std::vector<PolyFactor> kept;
    for (PolyFactor& factor : factors) {
        Gf2Poly power = Gf2Poly::FromValue(1);
        int solvable = 0;
        while (solvable < factor.multiplicity) {
            const Gf2Poly next = power * factor.poly;
            if (next.Degree() > width || !InitSolvable(samples, augmented, next))
                break;
            power = next;
            ++solvable;
        }
        if (solvable > 0)
            kept.push_back({std::move(factor.poly), solvable});
    }
    return kept;
}

// The longest multiple whose divisors of a degree above kFactoredAtAnyLength are searched for:
// they take some tens of products of its length each, seconds for two frames of 8 KB and hours
// for two of 1 MB, in every framing and bit order. The search's figures with it: bench/README.md,
// "Checksum search (`kelvo crc find`)".
constexpr int kLongestFactored = 1 << 16;

} // namespace

std::size_t MultiplesFormed(std::span<const std::size_t> lengths) {
    // As SolveCrc pairs them: frame j with frame 0 when of one length, else with each earlier
    // frame of another length than frame 0.
    std::size_t multiples = 0;
    std::size_t otherLength = 0;
    for (std::size_t j = 1; j < lengths.size(); ++j) {
        if (lengths[j] == lengths[0]) {
            ++multiples;
            continue;
        }
        multiples += otherLength++;
    }
    return multiples;
}

std::optional<SolvedCrc> SolveCrcWithPolynomial(std::span<const CrcSample> samples,
                                                const Gf2Poly& generator, bool refin, bool refout) {
    const int width = generator.Degree();
    if (samples.empty() || width < 1 || width > 64)
        return std::nullopt;
    return SolveInitAndXorout(samples, Augmented(samples, width, refin, refout), generator, width,
                              refin, refout);
}

void FirstGcds::Add(Found found) {
    found_.push_back(std::move(found));
}

const FirstGcds::Found* FirstGcds::Find(int width, bool refin, bool refout) const {
    const auto at = std::find_if(found_.begin(), found_.end(), [&](const Found& found) {
        return found.width == width && found.refin == refin && found.refout == refout;
    });
    return at != found_.end() ? &*at : nullptr;
}

const std::vector<Gf2Poly>& SampleMessages::In(bool refin) {
    std::optional<std::vector<Gf2Poly>>& messages = messages_[refin ? 1 : 0];
    if (!messages) {
        messages.emplace();
        for (const CrcSample& sample : samples_)
            messages->push_back(Gf2Poly::FromBytes(sample.message, refin));
    }
    return *messages;
}

std::optional<FirstGcdRequest> RequestFirstGcd(SampleMessages& messages, int width, bool refin,
                                               bool refout) {
    const std::span<const CrcSample> samples = messages.Samples();
    if (!Solvable(samples, width))
        return std::nullopt;
    std::vector<Gf2Poly> augmented = Augmented(samples, messages.In(refin), width, refout);
    const FullMultiples full(augmented, FrameBits(samples), width);
    std::vector<Gf2Poly> multiples;
    ForEachMultiple(samples, [&](const MultipleOf& multiple) {
        multiples.push_back(full.Of(multiple));
        return multiples.size() < 2;
    });
    // A short first multiple has the frames reduced modulo it before the second is formed.
    if (multiples.size() < 2 || multiples[0].WithoutFactorsOfX().Degree() <= kShortCommonFactor)
        return std::nullopt;
    const int variableBits = full.VariableBits();
    return FirstGcdRequest{
        GcdMemo::Request{std::move(multiples[0]), std::move(multiples[1]), variableBits},
        std::move(augmented)};
}

CrcSolution SolveCrc(std::span<const CrcSample> samples, int width, bool refin, bool refout,
                     std::size_t limit, GcdMemo* gcds) {
    SampleMessages messages(samples);
    return SolveCrc(messages, width, refin, refout, limit, gcds);
}

CrcSolution SolveCrc(SampleMessages& messages, int width, bool refin, bool refout,
                     std::size_t limit, GcdMemo* gcds, const FirstGcds* first) {
    const std::span<const CrcSample> samples = messages.Samples();
    CrcSolution solution;
    if (!Solvable(samples, width))
        return solution;
    // The first gcd, when found already, stands for the first two multiples; its augmented
    // polynomials come with it.
    const FirstGcds::Found* found = first != nullptr ? first->Find(width, refin, refout) : nullptr;
    std::vector<Gf2Poly> formed;
    if (found == nullptr)
        formed = Augmented(samples, messages.In(refin), width, refout);
    const std::vector<Gf2Poly>& augmented = found != nullptr ? found->augmented : formed;

    CommonFactor common(augmented, FrameBits(samples), width, gcds);
    // Once the gcd is down to the width, more multiples could only rule out its one divisor,
    // which the solve for init and xorout does as well.
    const auto settled = [&] {
        return common.Any() && !common.Value().IsZero() &&
               (common.Value().Degree() < width || common.Complete() ||
                (common.Value().Degree() == width && limit > 0));
    };
    std::size_t skipped = 0;
    if (found != nullptr)
        common.StartFrom(found->gcd);
    ForEachMultiple(samples, [&](const MultipleOf& multiple) {
        if (found != nullptr && skipped < 2) {
            ++skipped;
            return true;
        }
        if (settled())
            return false;
        common.IncludeMultiple(multiple);
        return true;
    });
    if (!common.Any()) {
        solution.polynomialOpen = true;
        return solution;
    }
    if (common.Value().IsZero()) {
        // Every combination vanished: the samples are copies of one another.
        solution.polynomialOpen = true;
        return solution;
    }
    const Gf2Poly multiple = common.Value().WithoutFactorsOfX();
    if (multiple.Degree() > kLongestFactored && width > kFactoredAtAnyLength) {
        solution.polynomialOpen = true;
        solution.tooLongToFactor = true;
        return solution;
    }
    bool more = false;
    if (multiple.Degree() < width)
        return solution;
    const std::vector<Gf2Poly>& reduced = common.Reduced();
    // A gcd the frames have brought down to the width is the one divisor; most multiples of a
    // wrong framing have no divisor of the width at all. Only a choice among several is filtered.
    std::vector<Gf2Poly> generators;
    if (multiple.Degree() == width && limit > 0) {
        generators.push_back(multiple);
    } else {
        std::vector<PolyFactor> factors = SmallFactors(multiple, width);
        generators = DivisorsOfDegree(factors, width, 2, nullptr);
        if (generators.size() > 1 || generators.size() > limit) {
            factors = InitSolvablePowers(std::move(factors), reduced, samples, width);
            generators = DivisorsOfDegree(factors, width, limit, &more);
        }
    }
    for (const Gf2Poly& generator : generators) {
        if (!generator.Coefficient(0))
            continue;
        if (auto solved = SolveInitAndXorout(samples, reduced, generator, width, refin, refout)) {
            solution.models.push_back(std::move(*solved));
        }
    }
    solution.truncated = more;
    return solution;
}

} // namespace kelvo
