#include "core/identification/candidate.h"

#include <span>

#include "core/gf2/gf2_elimination.h"

namespace kelvo {
namespace {

// Writes `rest` as a combination of `steps` as far as it goes: returns what is left over, and
// adds to `carried` the matching combination of `partners`.
std::uint64_t Reduce(std::uint64_t rest, std::span<const std::uint64_t> steps,
                     std::span<const std::uint64_t> partners, std::uint64_t& carried) {
    Gf2Elimination elimination;
    for (std::size_t i = 0; i < steps.size(); ++i)
        elimination.Add(steps[i], partners[i]);
    return elimination.Reduce(rest, carried);
}

} // namespace

Gf2Poly GeneratorOf(const CrcModel& model) {
    return Gf2Poly::Monomial(model.width) ^ Gf2Poly::FromValue(Low64(model.poly));
}

bool InGroup(const SolvedCrc& solved, std::uint64_t init) {
    std::uint64_t unused = 0;
    return Reduce(Low64(solved.model.init) ^ init, solved.initSteps, solved.xoroutSteps, unused) ==
           0;
}

std::uint64_t XoroutFor(const SolvedCrc& solved, std::uint64_t init) {
    std::uint64_t xorout = Low64(solved.model.xorout);
    (void)Reduce(Low64(solved.model.init) ^ init, solved.initSteps, solved.xoroutSteps, xorout);
    return xorout;
}

bool PairsEquivalent(const SolvedCrc& solved) {
    const int universalSteps = Gcd(GeneratorOf(solved.model), Gf2Poly::FromValue(0x101)).Degree();
    return !solved.initSteps.empty() && static_cast<int>(solved.initSteps.size()) == universalSteps;
}

} // namespace kelvo
