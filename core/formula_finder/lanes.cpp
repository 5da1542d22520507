#include "core/formula_finder/lanes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "core/checksum_panel/panel_boxes.h"
#include "core/crc/crc_arith.h"
#include "core/processor.h"

namespace kelvo {
namespace {

// One bit of each of the 256 lanes. Never passed or returned by value, so that the same code
// builds with and without AVX and with either calling convention.
using Lanes = std::uint64_t __attribute__((vector_size(32)));
template <int W> using Word = std::array<Lanes, W>;

constexpr std::uint64_t Mask(std::uint64_t bit) {
    return std::uint64_t{0} - (bit & 1);
}

bool LaneBit(const Lanes& lanes, std::uint32_t lane) {
    return (lanes[lane / 64] >> (lane % 64)) & 1;
}

// One bit step of every lane, register bit k kept in slot (k + S) mod W, so that a block of W
// steps moves no slot: the one that held bit 0 receives the new top bit.
template <int W, int S, int... K>
[[gnu::always_inline]] inline void Step(Lanes* reg, const Lanes* step, std::uint64_t data,
                                        std::integer_sequence<int, K...>) {
    constexpr int kLow = S % W;
    const std::uint64_t d = Mask(data >> S);
    const Lanes applied = reg[kLow] ^ Lanes { d, d, d, d };
    ((reg[(kLow + K + 1) % W] ^= applied & step[K]), ...);
    reg[kLow] = applied & step[W - 1];
}

template <int W, int... S>
[[gnu::always_inline]] inline void Block(Lanes* reg, const Lanes* step, std::uint64_t data,
                                         std::integer_sequence<int, S...>) {
    (Step<W, S>(reg, step, data, std::make_integer_sequence<int, W - 1>{}), ...);
}

// The registers of every lane after `bytes` from init 0, least significant bit first.
template <int W>
[[gnu::always_inline]] inline void FeedFromZero(std::span<const std::uint8_t> bytes,
                                                const Lanes* step, Lanes* reg) {
    for (int k = 0; k < W; ++k)
        reg[k] = Lanes{};
    constexpr std::size_t kBlock = W / 8;
    std::size_t n = 0;
    for (; n + kBlock <= bytes.size(); n += kBlock) {
        std::uint64_t data = bytes[n];
        if constexpr (W == 16)
            data |= std::uint64_t{bytes[n + 1]} << 8;
        Block<W>(reg, step, data, std::make_integer_sequence<int, W>{});
    }
    // The last byte of an odd CRC-16 frame.
    for (; n < bytes.size(); ++n) {
        for (int bit = 0; bit < 8; ++bit) {
            const std::uint64_t d = Mask(bytes[n] >> bit);
            const Lanes applied = reg[0] ^ Lanes { d, d, d, d };
            for (int k = 0; k < W - 1; ++k)
                reg[k] = reg[k + 1] ^ (applied & step[k]);
            reg[W - 1] = applied & step[W - 1];
        }
    }
}

void Feed16(std::span<const std::uint8_t> bytes, const Lanes* step, Lanes* reg) {
    FeedFromZero<16>(bytes, step, reg);
}
[[gnu::target("avx2")]] void Feed16Avx2(std::span<const std::uint8_t> bytes, const Lanes* step,
                                        Lanes* reg) {
    FeedFromZero<16>(bytes, step, reg);
}

template <int W> void Feed(std::span<const std::uint8_t> bytes, const Word<W>& step, Word<W>& reg) {
    if constexpr (W == 16) {
        if (HasAvx2())
            Feed16Avx2(bytes, step.data(), reg.data());
        else
            Feed16(bytes, step.data(), reg.data());
    } else {
        FeedFromZero<W>(bytes, step.data(), reg.data());
    }
}

// Arithmetic modulo each lane's G, on polynomials held coefficient by coefficient: c[j] holds
// the coefficient of x^j, which is register bit w-1-j.
template <int W> class Residues {
  public:
    explicit Residues(const Word<W>& step) {
        for (int j = 0; j < W; ++j)
            g_[j] = step[W - 1 - j];
    }

    void Multiply(const Word<W>& a, const Word<W>& b, Word<W>& product) const {
        std::array<Lanes, 2 * W - 1> wide{};
        for (int i = 0; i < W; ++i) {
            for (int j = 0; j < W; ++j)
                wide[i + j] ^= a[i] & b[j];
        }
        Reduce(wide, product);
    }

    void Square(Word<W>& a) const {
        std::array<Lanes, 2 * W - 1> wide{};
        for (int i = 0; i < W; ++i)
            wide[2 * i] = a[i];
        Reduce(wide, a);
    }

    void TimesX(Word<W>& a) const {
        const Lanes top = a[W - 1];
        for (int j = W - 1; j > 0; --j)
            a[j] = a[j - 1] ^ (top & g_[j]);
        a[0] = top & g_[0];
    }

    // Only for lanes whose G has the coefficient x^0, where x is invertible.
    void OverX(Word<W>& a) const {
        const Lanes low = a[0];
        for (int j = 0; j < W - 1; ++j)
            a[j] = a[j + 1] ^ (low & g_[j + 1]);
        a[W - 1] = low;
    }

    // x^m, or x^-m, by repeated squaring.
    void PowerOfX(std::uint64_t m, bool inverse, Word<W>& power) const {
        power = Word<W>{};
        power[0] = ~Lanes{};
        for (int bit = 63 - std::countl_zero(m); bit >= 0; --bit) {
            Square(power);
            if ((m >> bit) & 1) {
                if (inverse)
                    OverX(power);
                else
                    TimesX(power);
            }
        }
    }

  private:
    void Reduce(std::array<Lanes, 2 * W - 1>& wide, Word<W>& out) const {
        for (int t = 2 * W - 2; t >= W; --t) {
            for (int j = 0; j < W; ++j)
                wide[t - W + j] ^= wide[t] & g_[j];
        }
        for (int j = 0; j < W; ++j)
            out[j] = wide[j];
    }

    Word<W> g_;
};

// Polynomials over GF(2) in the bits of an integer, bit j the coefficient of x^j.
int Degree(std::uint64_t a) {
    return 63 - std::countl_zero(a);
}

// Operands here have degree below 32, so the product fits in the low word.
std::uint64_t Product(std::uint64_t a, std::uint64_t b) {
    return static_cast<std::uint64_t>(CarrylessMultiply(a, b));
}

std::uint64_t Remainder(std::uint64_t a, std::uint64_t m) {
    std::uint64_t quotient = 0;
    return PolyDivide(a, m, quotient);
}

// For an m that divides a.
std::uint64_t ExactQuotient(std::uint64_t a, std::uint64_t m) {
    std::uint64_t quotient = 0;
    static_cast<void>(PolyDivide(a, m, quotient));
    return quotient;
}

// A register value as a polynomial and back: register bit k is the coefficient of x^(width-1-k).
std::uint32_t Reflect(std::uint32_t value, int width) {
    return static_cast<std::uint32_t>(ReflectBits(std::uint64_t{value}, width));
}

// The i of degree below deg g with i * z = b modulo g, where z = x^m mod g: with d = gcd(z, g)
// and u * z = d modulo g, none unless d divides b, and then i = (b / d) * u modulo g / d plus any
// multiple of g / d below deg g, spanned by (g / d) * x^t for t below deg d.
struct Solutions {
    std::uint32_t particular;
    std::uint32_t modulus; // g / d
    int freedom;           // deg d
};

std::optional<Solutions> Solve(std::uint64_t z, std::uint64_t m, std::uint64_t b, std::uint64_t g) {
    // d = gcd(x^m, g) = x^min(m, v), x^v the power of x that divides g: most lanes have no
    // solution, and b's low bits tell them apart before any division.
    const std::uint64_t power = std::min<std::uint64_t>(m, std::countr_zero(g));
    if ((b & ((std::uint64_t{1} << power) - 1)) != 0)
        return std::nullopt;
    std::uint64_t r0 = g;
    std::uint64_t r1 = Remainder(z, g);
    std::uint64_t s0 = 0;
    std::uint64_t s1 = 1;
    while (r1 != 0) {
        std::uint64_t quotient = 0;
        const std::uint64_t next = PolyDivide(r0, r1, quotient);
        r0 = std::exchange(r1, next);
        s0 = std::exchange(s1, s0 ^ Product(quotient, s1));
    }
    std::uint64_t reduced = 0;
    if (PolyDivide(b, r0, reduced) != 0)
        return std::nullopt;
    const std::uint64_t modulus = ExactQuotient(g, r0);
    return Solutions{static_cast<std::uint32_t>(Remainder(Product(reduced, s0), modulus)),
                     static_cast<std::uint32_t>(modulus), Degree(r0)};
}

template <int W>
void Solve(const LaneFrames& frames, std::uint32_t group, std::uint32_t firstInit,
           std::vector<LaneMatch>& matches) {
    if (!frames.firstTarget)
        return;
    const auto boxValue = [group](std::uint32_t lane) { return group * kLanes + lane; };
    const auto stepPolynomial = [&](std::uint32_t lane) {
        return ReflectedPolynomialOfBox(boxValue(lane), W);
    };
    // Bit k of every lane's box value: the lane number's bits below 8, the group's above.
    const auto boxBit = [group](int k, Lanes& bits) {
        constexpr std::uint64_t kLaneBits[6] = {0xAAAAAAAAAAAAAAAA, 0xCCCCCCCCCCCCCCCC,
                                                0xF0F0F0F0F0F0F0F0, 0xFF00FF00FF00FF00,
                                                0xFFFF0000FFFF0000, 0xFFFFFFFF00000000};
        for (std::uint32_t e = 0; e < 4; ++e) {
            bits[e] = k < 6   ? kLaneBits[k]
                      : k < 8 ? Mask(e >> (k - 6))
                              : Mask((group * kLanes) >> k);
        }
    };
    Word<W> step{};
    for (int k = 0; k < W; ++k) {
        if (W == 16)
            boxBit(k, step[k]);
        else if (k < W - 1)
            boxBit(k + 1, step[k]);
        else
            step[k] = ~Lanes{};
    }
    bool invertible = true;
    for (std::uint32_t e = 0; e < 4; ++e)
        invertible = invertible && step[W - 1][e] == ~std::uint64_t{0};
    Word<W> crc1;
    Word<W> crc2;
    Feed<W>(frames.first, step, crc1);
    Feed<W>(frames.second, step, crc2);
    const Residues<W> residues(step);
    const std::uint64_t bits1 = 8 * std::uint64_t{frames.first.size()};
    const std::uint64_t bits2 = 8 * std::uint64_t{frames.second.size()};
    const std::uint32_t target1 = *frames.firstTarget;
    // One lane's value of a register or a polynomial, bit j from word[j].
    const auto laneValue = [](const Word<W>& word, std::uint32_t lane) {
        std::uint32_t value = 0;
        for (int j = 0; j < W; ++j)
            value |= std::uint32_t{LaneBit(word[j], lane)} << j;
        return value;
    };
    Word<W> power2;
    residues.PowerOfX(bits2, false, power2);

    if (!invertible) {
        Word<W> power1;
        residues.PowerOfX(bits1, false, power1);
        const std::uint32_t target2 = frames.secondTarget ? Reflect(*frames.secondTarget, W) : 0;
        for (std::uint32_t lane = 0; lane < kLanes; ++lane) {
            const std::uint64_t g = (std::uint64_t{1} << W) | Reflect(stepPolynomial(lane), W);
            const auto solutions = Solve(laneValue(power1, lane), bits1,
                                         Reflect(target1 ^ laneValue(crc1, lane), W), g);
            if (!solutions)
                continue;
            // The second frame's CRC is affine in the init too: walk the solutions in Gray-code
            // order, one basis vector and its image added per step.
            const std::uint64_t z2 = laneValue(power2, lane);
            const auto image = [&](std::uint64_t init) { return Remainder(Product(init, z2), g); };
            std::array<std::uint32_t, W> basis{};
            std::array<std::uint64_t, W> images{};
            for (int t = 0; t < solutions->freedom; ++t) {
                basis[t] = solutions->modulus << t;
                images[t] = t == 0 ? image(basis[t]) : Remainder(images[t - 1] << 1, g);
            }
            std::uint32_t solution = solutions->particular;
            std::uint64_t crc = image(solution) ^ Reflect(laneValue(crc2, lane), W);
            const auto box = static_cast<std::uint16_t>(boxValue(lane));
            for (std::uint32_t n = 1;; ++n) {
                const std::uint32_t init = Reflect(solution, W);
                if (init >= firstInit) {
                    matches.push_back({static_cast<std::uint16_t>(init), box,
                                       frames.secondTarget && crc == target2});
                }
                if (n == std::uint32_t{1} << solutions->freedom)
                    break;
                solution ^= basis[std::countr_zero(n)];
                crc ^= images[std::countr_zero(n)];
            }
        }
        return;
    }

    // x is invertible modulo every G of the group: one init per lane, (target1 + C1) * x^-m1.
    Word<W> wanted;
    for (int j = 0; j < W; ++j) {
        const std::uint64_t t = Mask(target1 >> (W - 1 - j));
        wanted[j] = crc1[W - 1 - j] ^ Lanes { t, t, t, t };
    }
    Word<W> inverse;
    residues.PowerOfX(bits1, true, inverse);
    Word<W> init;
    residues.Multiply(wanted, inverse, init);
    Lanes second{};
    if (frames.secondTarget) {
        Word<W> crc;
        residues.Multiply(init, power2, crc);
        second = ~Lanes{};
        for (int j = 0; j < W; ++j) {
            const std::uint64_t t = Mask(*frames.secondTarget >> (W - 1 - j));
            second &= ~(crc[j] ^ crc2[W - 1 - j] ^ Lanes{t, t, t, t});
        }
    }
    for (std::uint32_t lane = 0; lane < kLanes; ++lane) {
        const std::uint32_t value = Reflect(laneValue(init, lane), W);
        if (value >= firstInit)
            matches.push_back({static_cast<std::uint16_t>(value),
                               static_cast<std::uint16_t>(boxValue(lane)), LaneBit(second, lane)});
    }
}

} // namespace

void SolveLaneGroup(const LaneFrames& frames, std::uint32_t group, std::uint32_t firstInit,
                    std::vector<LaneMatch>& matches) {
    if (frames.width == 16)
        Solve<16>(frames, group, firstInit, matches);
    else
        Solve<8>(frames, group, firstInit, matches);
}

} // namespace kelvo
