#pragma once

// The seed of a random test, printed so that a failure replays with KELVO_SEED=<seed>: the
// environment's, else `fallback`, else a fresh one.

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>

namespace kelvo {

inline std::uint64_t TestSeed(std::optional<std::uint64_t> fallback = std::nullopt) {
    const char* text = std::getenv("KELVO_SEED");
    const std::uint64_t seed = text != nullptr ? std::strtoull(text, nullptr, 10)
                               : fallback      ? *fallback
                                               : std::random_device{}();
    std::cout << "seed " << seed << " (replay with KELVO_SEED=" << seed << ")\n";
    return seed;
}

} // namespace kelvo
