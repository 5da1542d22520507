// How often checksum identification confirms an answer for frames whose checksums are random
// bytes (no model at all), at 3 to 6 frames: the rate at which kelvo crc find would exit 0, next
// to the rate at which anything fits (what exit status 0 meant before answers were graded).
// Then the other side: how often the true model of random CRCs is confirmed and listed first.
//   kelvo-identification-confidence-bench [sets] [seed]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "core/crc/crc_engine.h"
#include "core/crc/crc_model.h"
#include "core/identification/identify.h"

using namespace kelvo;

namespace {

std::vector<std::uint8_t> RandomBytes(std::mt19937_64& random, std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

IdentifyOptions WithCatalogue() {
    IdentifyOptions options;
    options.catalogue = Catalogue();
    return options;
}

void RandomChecksums(std::mt19937_64& random, int frames, int sets) {
    int fits = 0;
    int confirmed = 0;
    for (int set = 0; set < sets; ++set) {
        std::vector<Frame> frameSet;
        for (int f = 0; f < frames; ++f)
            frameSet.push_back({RandomBytes(random, 6 + random() % 40), {}});
        const Identification result = IdentifyChecksum(frameSet, WithCatalogue());
        fits += result.found.empty() ? 0 : 1;
        confirmed += !result.found.empty() && Confirmed(result.found.front()) ? 1 : 0;
    }
    std::printf("random checksums, %d frames, %d sets: anything fits %.2f%%, confirmed (exit 0) "
                "%.3f%%\n",
                frames, sets, 100.0 * fits / sets, 100.0 * confirmed / sets);
}

void TrueModels(std::mt19937_64& random, int frames, int sets) {
    int first = 0;
    int confirmedFirst = 0;
    for (int set = 0; set < sets; ++set) {
        const int width = 8 * (1 + static_cast<int>(random() % 8));
        const CrcValue mask = CrcMask(width);
        const CrcModel model =
            MakeCrcModel(width, (random() & mask) | 1, random() & mask, (random() & 1) != 0,
                         (random() & 1) != 0, random() & mask);
        std::vector<Frame> frameSet;
        for (int f = 0; f < frames; ++f) {
            std::vector<std::uint8_t> bytes = RandomBytes(random, 4 + random() % 60);
            const auto crc = CrcAppendBytes(model, ComputeCrc(model, bytes));
            bytes.insert(bytes.end(), crc.begin(), crc.end());
            frameSet.push_back({std::move(bytes), {}});
        }
        const Identification result = IdentifyChecksum(frameSet, WithCatalogue());
        if (result.found.empty())
            continue;
        const IdentifiedChecksum& best = result.found.front();
        const bool isTrue = best.family == ChecksumFamily::Crc && best.crc.width == width &&
                            best.crc.poly == model.poly && best.crc.refin == model.refin;
        first += isTrue ? 1 : 0;
        confirmedFirst += isTrue && Confirmed(best) ? 1 : 0;
    }
    std::printf("random CRCs of 8 to 64 bits, %d frames, %d sets: true model first %.1f%%, "
                "confirmed %.1f%%\n",
                frames, sets, 100.0 * first / sets, 100.0 * confirmedFirst / sets);
}

} // namespace

int main(int argc, char** argv) {
    const int sets = argc > 1 ? std::atoi(argv[1]) : 500;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atol(argv[2])) : 20261213;
    std::printf("seed %u\n", seed);
    std::mt19937_64 random(seed);
    const auto start = std::chrono::steady_clock::now();
    for (const int frames : {3, 4, 5, 6})
        RandomChecksums(random, frames, sets);
    for (const int frames : {4, 5, 6, 8})
        TrueModels(random, frames, sets / 5);
    std::printf("%.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return 0;
}
