#include "core/gf2/euclid_lanes.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

#include "core/gf2/half_gcd.h"
#include "core/processor.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kelvo {
namespace {

#if defined(__x86_64__)
#define KELVO_LANES_TARGET __attribute__((target("avx512f,avx512cd")))

// The lanes of one vector.
constexpr std::size_t kWideLanes = 8;

// Each lane's degree of the window (high, low): -1 for zero.
KELVO_LANES_TARGET inline __m512i LaneDegrees(__m512i high, __m512i low) {
    const __mmask8 highSet = _mm512_test_epi64_mask(high, high);
    const __m512i lowDegree = _mm512_sub_epi64(_mm512_set1_epi64(63), _mm512_lzcnt_epi64(low));
    return _mm512_mask_sub_epi64(lowDegree, highSet, _mm512_set1_epi64(127),
                                 _mm512_lzcnt_epi64(high));
}

KELVO_LANES_TARGET inline __m512i ShiftedIn(__mmask8 lanes, __m512i p, __m512i shift) {
    return _mm512_maskz_sllv_epi64(lanes, p, shift);
}

// In each of `lanes`, the top 64 bits of (high:low) << shift, zero in the others: VPSHLDVQ of
// AVX-512 VBMI2, one instruction for four. Written as assembly, as a function has one set of
// target features and the lanes' other steps run also where VBMI2 is missing.
KELVO_LANES_TARGET inline __m512i FunnelShiftedIn(__mmask8 lanes, __m512i high, __m512i low,
                                                  __m512i shift) {
    __asm__("vpshldvq %[shift], %[low], %[high]%{%[lanes]%}%{z%}"
            : [high] "+v"(high)
            : [low] "v"(low), [shift] "v"(shift), [lanes] "Yk"(lanes));
    return high;
}

KELVO_LANES_TARGET inline void SwapLanes(__mmask8 lanes, __m512i& p, __m512i& q) {
    const __m512i t = _mm512_mask_blend_epi64(lanes, p, q);
    q = _mm512_mask_blend_epi64(lanes, q, p);
    p = t;
}

// The operand reduced next, x, and the other, y, in each lane, as StepsFromTop keeps them.
struct LaneOperands {
    __m512i high, low, u, v, degree, row;
};

KELVO_LANES_TARGET inline void SwapLanes(__mmask8 lanes, LaneOperands& x, LaneOperands& y) {
    SwapLanes(lanes, x.high, y.high);
    SwapLanes(lanes, x.low, y.low);
    SwapLanes(lanes, x.u, y.u);
    SwapLanes(lanes, x.v, y.v);
    SwapLanes(lanes, x.degree, y.degree);
    SwapLanes(lanes, x.row, y.row);
}

// Eight lanes of StepsFromTop's loop: a lane whose steps end is masked off while the others go on.
struct LaneGroup {
    LaneOperands x;
    LaneOperands y;
    __mmask8 going;
    __mmask8 any;
};

// The group's windows, lanes `first` to `first + 7`; the unused ones start stopped.
KELVO_LANES_TARGET inline LaneGroup StartLanes(const std::array<CrcValue, kEuclidLanes>& a,
                                               const std::array<CrcValue, kEuclidLanes>& b,
                                               std::size_t first, std::size_t used) {
    alignas(64) std::uint64_t words[4][kWideLanes]{};
    for (std::size_t i = 0; i < kWideLanes && first + i < used; ++i) {
        words[0][i] = static_cast<std::uint64_t>(a[first + i] >> 64);
        words[1][i] = static_cast<std::uint64_t>(a[first + i]);
        words[2][i] = static_cast<std::uint64_t>(b[first + i] >> 64);
        words[3][i] = static_cast<std::uint64_t>(b[first + i]);
    }
    const __m512i zero = _mm512_setzero_si512();
    const __m512i one = _mm512_set1_epi64(1);
    LaneGroup group{
        {_mm512_load_si512(words[0]), _mm512_load_si512(words[1]), one, zero, zero, zero},
        {_mm512_load_si512(words[2]), _mm512_load_si512(words[3]), zero, one, zero, zero},
        static_cast<__mmask8>(used > first + kWideLanes ? 0xFF
                              : used > first            ? (1U << (used - first)) - 1
                                                        : 0),
        0};
    group.x.degree = LaneDegrees(group.x.high, group.x.low);
    group.y.degree = LaneDegrees(group.y.high, group.y.low);
    SwapLanes(_mm512_cmplt_epi64_mask(group.x.degree, group.y.degree), group.x, group.y);
    return group;
}

// One step in every lane that goes on; whether any does. kFunnel where the processor has
// HasWideFunnelShifts.
template <bool kFunnel> KELVO_LANES_TARGET inline bool StepLanes(LaneGroup& group) {
    LaneOperands& x = group.x;
    LaneOperands& y = group.y;
    const __m512i last = _mm512_set1_epi64(63);
    const __m512i shift = _mm512_sub_epi64(x.degree, y.degree);
    const __m512i row = _mm512_add_epi64(y.row, shift);
    // A lane that stops stays stopped, as StepsFromTop's loop ends.
    const __mmask8 going = group.going & _mm512_cmpge_epi64_mask(y.degree, y.row) &
                           _mm512_cmpge_epi64_mask(x.degree, x.row) &
                           _mm512_cmple_epi64_mask(row, last);
    group.going = going;
    if (going == 0)
        return false;
    group.any |= going;
    // Shifted in the lanes that go on, zero in the others (the masked forms also spare GCC 12 a
    // false warning about the unmasked ones' undefined source).
    if constexpr (kFunnel) {
        x.high = _mm512_xor_si512(x.high, FunnelShiftedIn(going, y.high, y.low, shift));
    } else {
        const __m512i carried = _mm512_maskz_srlv_epi64(
            going, _mm512_maskz_srli_epi64(going, y.low, 1), _mm512_sub_epi64(last, shift));
        x.high =
            _mm512_xor_si512(x.high, _mm512_or_si512(ShiftedIn(going, y.high, shift), carried));
    }
    x.low = _mm512_xor_si512(x.low, ShiftedIn(going, y.low, shift));
    x.u = _mm512_xor_si512(x.u, ShiftedIn(going, y.u, shift));
    x.v = _mm512_xor_si512(x.v, ShiftedIn(going, y.v, shift));
    x.row = _mm512_mask_max_epi64(x.row, going, x.row, row);
    x.degree = LaneDegrees(x.high, x.low);
    SwapLanes(going & _mm512_cmplt_epi64_mask(x.degree, y.degree), x, y);
    return true;
}

KELVO_LANES_TARGET inline void FinishLanes(const LaneGroup& group, std::size_t first,
                                           std::array<EuclidSteps, kEuclidLanes>& steps) {
    alignas(64) std::uint64_t words[4][kWideLanes];
    _mm512_store_si512(words[0], group.x.u);
    _mm512_store_si512(words[1], group.x.v);
    _mm512_store_si512(words[2], group.y.u);
    _mm512_store_si512(words[3], group.y.v);
    for (std::size_t i = 0; i < kWideLanes; ++i) {
        steps[first + i] = {words[0][i], words[1][i], words[2][i], words[3][i],
                            ((group.any >> i) & 1) != 0};
    }
}

// StepsFromTop's loop in the first `used` lanes at once, as two groups of eight whose steps, each
// waiting on the one before, interleave.
template <bool kFunnel>
KELVO_LANES_TARGET std::array<EuclidSteps, kEuclidLanes>
StepsInWideLanes(const std::array<CrcValue, kEuclidLanes>& a,
                 const std::array<CrcValue, kEuclidLanes>& b, std::size_t used) {
    std::array<EuclidSteps, kEuclidLanes> steps;
    LaneGroup first = StartLanes(a, b, 0, used);
    if (used <= kWideLanes) {
        while (StepLanes<kFunnel>(first)) {
        }
    } else {
        LaneGroup second = StartLanes(a, b, kWideLanes, used);
        for (;;) {
            const bool firstGoes = StepLanes<kFunnel>(first);
            if (!(StepLanes<kFunnel>(second) || firstGoes))
                break;
        }
        FinishLanes(second, kWideLanes, steps);
    }
    FinishLanes(first, 0, steps);
    return steps;
}
#undef KELVO_LANES_TARGET
#endif

// The fewest pairs worth the eight lanes.
constexpr std::size_t kFewestWideLanes = 3;

// One gcd in a lane: the pair Gcd would hold between its steps from the top.
struct GcdLane {
    std::size_t pair;
    Gf2Poly a;
    Gf2Poly b;
};

} // namespace

std::array<EuclidSteps, kEuclidLanes>
StepsFromTopInLanes(const std::array<CrcValue, kEuclidLanes>& a,
                    const std::array<CrcValue, kEuclidLanes>& b, std::size_t used) {
#if defined(__x86_64__)
    if (used >= kFewestWideLanes && HasWideFunnelShifts())
        return StepsInWideLanes<true>(a, b, used);
    if (used >= kFewestWideLanes && HasWideLeadingZeros())
        return StepsInWideLanes<false>(a, b, used);
#endif
    std::array<EuclidSteps, kEuclidLanes> steps;
    for (std::size_t i = 0; i < used; ++i)
        steps[i] = StepsFromTop(a[i], b[i]);
    return steps;
}

std::vector<Gf2Poly> Gcds(std::vector<std::pair<Gf2Poly, Gf2Poly>> pairs) {
    std::vector<Gf2Poly> gcds(pairs.size());
    std::vector<GcdLane> lanes;
    std::size_t next = 0;
    // Each pair takes Gcd's divisions and steps, in Gcd's order.
    const auto fill = [&] {
        while (lanes.size() < kEuclidLanes && next < pairs.size()) {
            auto& [a, b] = pairs[next];
            DropUnsharedFactorsOfX(a, b);
            ShortenByHalfGcds(a, b);
            if (a.Degree() < b.Degree())
                std::swap(a, b);
            if (DivideWhileFarApart(a, b))
                gcds[next] = std::move(a);
            else
                lanes.push_back({next, std::move(a), std::move(b)});
            ++next;
        }
    };
    fill();
    while (!lanes.empty()) {
        // The last pair finishes as Gcd does, without the lanes' bookkeeping.
        if (lanes.size() == 1 && next == pairs.size()) {
            gcds[lanes.front().pair] = Gcd(std::move(lanes.front().a), std::move(lanes.front().b));
            break;
        }
        std::array<CrcValue, kEuclidLanes> tops{};
        std::array<CrcValue, kEuclidLanes> others{};
        for (std::size_t i = 0; i < lanes.size(); ++i)
            std::tie(tops[i], others[i]) = TopWindows(lanes[i].a, lanes[i].b);
        const std::array<EuclidSteps, kEuclidLanes> steps =
            StepsFromTopInLanes(tops, others, lanes.size());
        for (std::size_t i = 0; i < lanes.size(); ++i) {
            GcdLane& lane = lanes[i];
            ApplySteps(lane.a, lane.b, steps[i]);
            if (DivideWhileFarApart(lane.a, lane.b))
                gcds[lane.pair] = std::move(lane.a);
        }
        // A finished lane's b is zero.
        std::erase_if(lanes, [](const GcdLane& lane) { return lane.b.IsZero(); });
        fill();
    }
    return gcds;
}

} // namespace kelvo
