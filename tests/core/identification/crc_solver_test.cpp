#include "core/identification/crc_solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "crc_reference.h"
#include "test_seed.h"

namespace kelvo {
namespace {

// Every polynomial of the width, tried one by one: those for which some init and xorout give
// every sample's CRC.
std::map<std::uint64_t, SolvedCrc> EveryFittingPolynomial(std::span<const CrcSample> samples,
                                                          int width, bool refin, bool refout) {
    std::map<std::uint64_t, SolvedCrc> fitting;
    for (std::uint64_t poly = 1; poly < (std::uint64_t{1} << width); poly += 2) {
        const Gf2Poly generator = Gf2Poly::Monomial(width) ^ Gf2Poly::FromValue(poly);
        if (auto solved = SolveCrcWithPolynomial(samples, generator, refin, refout))
            fitting.emplace(poly, std::move(*solved));
    }
    return fitting;
}

// Random messages of the given lengths with the CRCs of a random model of the width and bit
// order (planted), or random values in their place; the samples view `messages`.
struct RandomSamples {
    CrcModel model;
    std::vector<std::vector<std::uint8_t>> messages;
    std::vector<CrcSample> samples;
};

RandomSamples MakeRandomSamples(std::mt19937_64& rng, int width, bool refin, bool refout,
                                const std::vector<std::size_t>& lengths, bool planted) {
    RandomSamples made;
    made.model = MakeCrcModel(width, (rng() & CrcMask(width)) | 1, rng() & CrcMask(width), refin,
                              refout, rng() & CrcMask(width));
    for (const std::size_t length : lengths) {
        std::vector<std::uint8_t> message(length);
        for (std::uint8_t& byte : message)
            byte = static_cast<std::uint8_t>(rng());
        made.messages.push_back(std::move(message));
    }
    for (const auto& message : made.messages) {
        made.samples.push_back(
            {message, planted ? static_cast<std::uint64_t>(reference::Crc(made.model, message))
                              : static_cast<std::uint64_t>(rng() & CrcMask(width))});
    }
    return made;
}

// Whatever the frames' lengths (one length, all different, some alike) and whether their CRCs are
// a model's or noise, the solver finds exactly the polynomials that fit, with the init and xorout
// the one-polynomial solve gives.
TEST(CrcSolver, FindsExactlyThePolynomialsThatFit) {
    std::mt19937_64 rng(TestSeed());
    const std::vector<std::vector<std::size_t>> lengthSets = {
        {4, 4}, {6, 6, 6}, {2, 5, 3}, {6, 3, 5}, {4, 4, 2}, {1, 3, 6, 4}, {5, 2, 5, 2}};
    for (int width = 3; width <= 10; ++width) {
        for (const std::vector<std::size_t>& lengths : lengthSets) {
            for (const bool planted : {false, true}) {
                const bool refin = (rng() & 1) != 0;
                const bool refout = (rng() & 1) != 0;
                const RandomSamples made =
                    MakeRandomSamples(rng, width, refin, refout, lengths, planted);
                const CrcModel& model = made.model;
                const std::vector<CrcSample>& samples = made.samples;
                SCOPED_TRACE("width " + std::to_string(width) + (planted ? " planted" : " noise"));
                const CrcSolution solution =
                    SolveCrc(samples, width, refin, refout, std::size_t{1} << 20);
                // Every set has frames of one length or three of other lengths.
                ASSERT_FALSE(solution.truncated);
                ASSERT_FALSE(solution.polynomialOpen);
                const auto expected = EveryFittingPolynomial(samples, width, refin, refout);
                std::map<std::uint64_t, const SolvedCrc*> found;
                for (const SolvedCrc& solved : solution.models)
                    found.emplace(static_cast<std::uint64_t>(solved.model.poly), &solved);
                ASSERT_EQ(found.size(), solution.models.size()) << "a polynomial found twice";
                for (const auto& [poly, solved] : expected) {
                    const auto at = found.find(poly);
                    ASSERT_NE(at, found.end()) << "missed poly " << poly;
                    EXPECT_EQ(at->second->model.init, solved.model.init) << "poly " << poly;
                    EXPECT_EQ(at->second->model.xorout, solved.model.xorout) << "poly " << poly;
                    EXPECT_EQ(at->second->initSteps, solved.initSteps) << "poly " << poly;
                }
                EXPECT_EQ(found.size(), expected.size());
                if (planted) {
                    EXPECT_TRUE(expected.count(static_cast<std::uint64_t>(model.poly)));
                }
            }
        }
    }
}

// The same models and flags as a solve that forms every multiple itself, when the first gcd was
// found before: of frames of one length, of all different lengths and of both, planted or noise;
// the first gcds of other widths and bit orders, wrong on purpose, are never taken for this one.
TEST(CrcSolver, GoesOnFromAFirstGcdFoundBefore) {
    std::mt19937_64 rng(TestSeed());
    const std::vector<std::vector<std::size_t>> lengthSets = {
        {400, 400, 400}, {300, 420, 380, 333}, {512, 512, 600, 700}};
    for (const std::vector<std::size_t>& lengths : lengthSets) {
        for (const int width : {8, 16, 31}) {
            for (const bool planted : {false, true}) {
                // Both bit orders in turn, in and out.
                const bool refin = planted == (width % 2 == 0);
                const bool refout = width > 8;
                const RandomSamples made =
                    MakeRandomSamples(rng, width, refin, refout, lengths, planted);
                SCOPED_TRACE("width " + std::to_string(width) + (planted ? " planted" : " noise") +
                             ", " + std::to_string(lengths.size()) + " frames");
                SampleMessages sampleMessages(made.samples);
                std::optional<FirstGcdRequest> request =
                    RequestFirstGcd(sampleMessages, width, refin, refout);
                ASSERT_TRUE(request.has_value());
                FirstGcds first;
                const std::vector<Gf2Poly> wrong(made.samples.size(), Gf2Poly::FromValue(1));
                first.Add({width, !refin, refout, Gf2Poly::FromValue(1), wrong});
                first.Add({width - 1, refin, refout, Gf2Poly::FromValue(1), wrong});
                first.Add({width, refin, !refout, Gf2Poly::FromValue(1), wrong});
                first.Add({width, refin, refout, Gcd(request->multiples.a, request->multiples.b),
                           std::move(request->augmented)});
                const CrcSolution expected =
                    SolveCrc(made.samples, width, refin, refout, std::size_t{1} << 20);
                const CrcSolution solution = SolveCrc(sampleMessages, width, refin, refout,
                                                      std::size_t{1} << 20, nullptr, &first);
                EXPECT_EQ(solution.polynomialOpen, expected.polynomialOpen);
                EXPECT_EQ(solution.truncated, expected.truncated);
                ASSERT_EQ(solution.models.size(), expected.models.size());
                for (std::size_t i = 0; i < expected.models.size(); ++i) {
                    EXPECT_EQ(solution.models[i].model.poly, expected.models[i].model.poly);
                    EXPECT_EQ(solution.models[i].model.init, expected.models[i].model.init);
                    EXPECT_EQ(solution.models[i].model.xorout, expected.models[i].model.xorout);
                    EXPECT_EQ(solution.models[i].initSteps, expected.models[i].initSteps);
                }
                if (planted) {
                    EXPECT_TRUE(std::any_of(solution.models.begin(), solution.models.end(),
                                            [&](const SolvedCrc& solved) {
                                                return solved.model.poly == made.model.poly;
                                            }));
                }
            }
        }
    }
}

} // namespace
} // namespace kelvo
