// How often checksum identification confirms an answer for frames whose checksums are random
// bytes (no model at all), at 3 to 6 frames: the rate at which kelvo crc find would exit 0, next
// to the rate at which anything fits (what exit status 0 meant before answers were graded).
// Then the other side: how often the true model of random CRCs is listed first, how often another
// answer is, unconfirmed (the frames leave it open, and exit status 1 says so), how often the true
// one is confirmed, and how often the exit status is 0 with a first answer that is not the
// device's checksum (one that disagrees with it on new messages), for widths 3 to 64 and for
// widths that leave spare bits in their field of whole bytes.
//   kelvo-identification-confidence-bench [sets] [seed]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "core/checksum/families.h"
#include "core/crc/crc_engine.h"
#include "core/crc/crc_model.h"
#include "core/identification/decision.h"
#include "core/identification/framing.h"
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

// The frame the device sends for this message: its CRC appended as CrcAppendBytes writes it.
std::vector<std::uint8_t> DeviceFrame(const CrcModel& model, std::vector<std::uint8_t> bytes) {
    const auto crc = CrcAppendBytes(model, ComputeCrc(model, bytes));
    bytes.insert(bytes.end(), crc.begin(), crc.end());
    return bytes;
}

// Whether the answer gives the device's checksum field for new messages of lengths the frames
// did not have (whole 32-bit words, so that every feed reads them).
bool AgreesOnNewMessages(const IdentifiedChecksum& answer, const CrcModel& model,
                         std::mt19937_64& random) {
    for (int trial = 0; trial < 8; ++trial) {
        const Frame frame{DeviceFrame(model, RandomBytes(random, 4 * (1 + random() % 24))), {}};
        if (!AnswerFits(answer, frame))
            return false;
    }
    return true;
}

struct TrueModelCounts {
    int sets = 0;
    int first = 0;
    // Another answer first, though not confirmed: the exit status 1 and the advice say the frames
    // leave the answer open (a narrower CRC whose polynomial divides the true one's, rivals).
    int leftOpen = 0;
    int confirmedFirst = 0;
    int exitZero = 0;
    int wrongExitZero = 0;
};

// One random CRC of this width and its frames, identified.
void TryTrueModel(std::mt19937_64& random, int width, int frames, TrueModelCounts& counts) {
    const CrcValue mask = CrcMask(width);
    const CrcModel model = MakeCrcModel(width, (random() & mask) | 1, random() & mask,
                                        (random() & 1) != 0, (random() & 1) != 0, random() & mask);
    std::vector<Frame> frameSet;
    for (int f = 0; f < frames; ++f)
        frameSet.push_back({DeviceFrame(model, RandomBytes(random, 4 + random() % 60)), {}});
    const Identification result = IdentifyChecksum(frameSet, WithCatalogue());
    ++counts.sets;
    if (result.found.empty())
        return;
    const IdentifiedChecksum& best = result.found.front();
    const bool agrees = AgreesOnNewMessages(best, model, random);
    const bool isTrue = agrees && best.family == ChecksumFamily::Crc && best.crc.width == width;
    counts.first += isTrue ? 1 : 0;
    counts.leftOpen += !isTrue && !Confirmed(best) ? 1 : 0;
    counts.confirmedFirst += isTrue && Confirmed(best) ? 1 : 0;
    counts.exitZero += Confirmed(best) ? 1 : 0;
    if (Confirmed(best) && !agrees) {
        ++counts.wrongExitZero;
        std::printf("  exit 0, wrong first answer: width %d, %d frames, answer width %d\n", width,
                    frames, best.width);
    }
}

void Report(const char* what, int frames, const TrueModelCounts& counts) {
    if (counts.sets == 0)
        return;
    std::printf("%s, %d frames, %d sets: true model first %.1f%%, else left open %.1f%%, "
                "confirmed %.1f%%; exit 0 %d, with a wrong first answer %d\n",
                what, frames, counts.sets, 100.0 * counts.first / counts.sets,
                100.0 * counts.leftOpen / counts.sets, 100.0 * counts.confirmedFirst / counts.sets,
                counts.exitZero, counts.wrongExitZero);
}

void TrueModels(std::mt19937_64& random, int frames, int sets) {
    TrueModelCounts counts;
    for (int set = 0; set < sets; ++set)
        TryTrueModel(random, 8 * (1 + static_cast<int>(random() % 8)), frames, counts);
    Report("random CRCs of 8 to 64 bits", frames, counts);
}

void AnyWidth(std::mt19937_64& random, int frames, int sets) {
    TrueModelCounts counts;
    for (int set = 0; set < sets; ++set)
        TryTrueModel(random, 3 + static_cast<int>(random() % 62), frames, counts);
    Report("random CRCs of 3 to 64 bits", frames, counts);
}

// Widths that leave spare bits in their field, where a wider CRC whose polynomial is a multiple
// of the true one fits the same frames.
void SpareBits(std::mt19937_64& random, int frames, int sets) {
    TrueModelCounts counts;
    for (int set = 0; set < sets; ++set)
        for (const int width : {5, 7, 9, 10, 12, 15, 20, 44})
            TryTrueModel(random, width, frames, counts);
    Report("random CRCs of 5, 7, 9, 10, 12, 15, 20, 44 bits", frames, counts);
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
    for (int frames = 3; frames <= 8; ++frames)
        AnyWidth(random, frames, sets / 5);
    for (int frames = 3; frames <= 8; ++frames)
        SpareBits(random, frames, sets / 20);
    std::printf("%.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return 0;
}
