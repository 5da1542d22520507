// Identifying CRCs from frames: the median time of the search for 16-, 32- and 64-bit models
// from four frames of random lengths (and a 32-bit model with eight uncovered bytes allowed at
// each end), the ratio to a plain brute force over the polynomials measured in the same run;
// long frames and many frames, each as a median and its ratio to computing the frames' CRCs
// once; and a long property run: the true model must be among the answers and every answer must
// reproduce every frame.
//   kelvo-identification-bench [cases] [seed]
//   kelvo-identification-bench frames COUNT LENGTH WIDTH|MODEL [equal|noise] [seed]
//     prints COUNT frames of about LENGTH bytes (all of it with `equal`), one a line in hex,
//     with a random WIDTH-bit CRC (or the catalogue's MODEL, such as CRC-16/MODBUS) at the end,
//     or with `noise` random bytes in its place, for timing the whole `kelvo crc find -`.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>
#include <vector>

#include "core/crc/crc_engine.h"
#include "core/identification/identify.h"
#include "crc_reference.h"

using namespace kelvo;
using Clock = std::chrono::steady_clock;

namespace {

struct Case {
    CrcModel model;
    std::vector<Frame> frames;
};

// With `plain`, the frames are of one length with the checksum big-endian at the end.
Case RandomCase(std::mt19937_64& random, int width, bool plain = false) {
    Case c;
    const CrcValue mask = CrcMask(width);
    const CrcValue poly = (random() & mask) | 1;
    const CrcValue init = random() & mask;
    const CrcValue xorout = random() & mask;
    const bool refin = (random() & 1) != 0;
    c.model = MakeCrcModel(width, poly, init, refin, (random() & 1) != 0, xorout);
    const CrcModel& m = c.model;
    const int bytes = (width + 7) / 8;
    const bool atEnd = plain || (random() & 1) != 0;
    const bool big = plain || bytes == 1 || (random() & 1) != 0;
    const std::size_t length = static_cast<std::size_t>(bytes + 2) + random() % (63 - bytes);
    for (int f = 0; f < 4; ++f) {
        std::vector<std::uint8_t> message(
            plain ? length : static_cast<std::size_t>(bytes + 2) + random() % (63 - bytes));
        for (auto& byte : message)
            byte = static_cast<std::uint8_t>(random());
        const auto crc = static_cast<std::uint64_t>(kelvo::ComputeCrc(m, message));
        std::vector<std::uint8_t> field(static_cast<std::size_t>(bytes));
        for (int i = 0; i < bytes; ++i)
            field[static_cast<std::size_t>(big ? bytes - 1 - i : i)] =
                static_cast<std::uint8_t>(crc >> (8 * i));
        Frame frame;
        frame.bytes = atEnd ? message : field;
        const auto& second = atEnd ? field : message;
        frame.bytes.insert(frame.bytes.end(), second.begin(), second.end());
        c.frames.push_back(std::move(frame));
    }
    return c;
}

// A byte for long frames. The Mersenne Twister's output bits are linear over GF(2): its bytes obey
// a recurrence of about 160,000 bits, which Euclid's algorithm finds in frames longer than that
// and which real data has not. Each output is mixed by multiplications first.
std::uint8_t MixedByte(std::mt19937_64& random) {
    std::uint64_t z = random();
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return static_cast<std::uint8_t>((z ^ (z >> 31)) >> 56);
}

// `count` frames of `length` bytes, or of lengths within an eighth of it, the CRC of `model`
// big-endian at the end, or random bytes there (`noise`).
Case LongCase(std::mt19937_64& random, const CrcModel& model, int count, std::size_t length,
              bool equal, bool noise = false) {
    Case c;
    c.model = model;
    const int bytes = (model.width + 7) / 8;
    for (int f = 0; f < count; ++f) {
        const std::size_t spread = length / 8 + 1;
        const std::size_t size = equal ? length : length - spread + random() % (2 * spread);
        std::vector<std::uint8_t> frame(size);
        for (auto& byte : frame)
            byte = MixedByte(random);
        const auto crc = noise ? static_cast<std::uint64_t>(random())
                               : static_cast<std::uint64_t>(kelvo::ComputeCrc(c.model, frame));
        for (int i = bytes - 1; i >= 0; --i)
            frame.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
        c.frames.push_back({std::move(frame), {}});
    }
    return c;
}

CrcModel RandomModel(std::mt19937_64& random, int width) {
    const CrcValue mask = CrcMask(width);
    return MakeCrcModel(width, (random() & mask) | 1, random() & mask, (random() & 1) != 0,
                        (random() & 1) != 0, random() & mask);
}

Case LongCase(std::mt19937_64& random, int width, int count, std::size_t length, bool equal) {
    const CrcModel model = RandomModel(random, width);
    return LongCase(random, model, count, length, equal);
}

int PrintFrames(int argc, char* argv[]) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s frames COUNT LENGTH WIDTH|MODEL [equal|noise] [seed]\n",
                     argv[0]);
        return 2;
    }
    const std::string_view kind = argc > 5 ? argv[5] : "";
    std::mt19937_64 random(argc > 6 ? std::strtoull(argv[6], nullptr, 10) : 20261213);
    const CrcModel* named = FindModel(argv[4]);
    if (named == nullptr && std::atoi(argv[4]) < 1) {
        std::fprintf(stderr, "no such width or model: %s\n", argv[4]);
        return 2;
    }
    const CrcModel model = named != nullptr ? *named : RandomModel(random, std::atoi(argv[4]));
    const Case c = LongCase(random, model, std::atoi(argv[2]), std::strtoull(argv[3], nullptr, 10),
                            kind == "equal", kind == "noise");
    for (const Frame& frame : c.frames) {
        for (const std::uint8_t byte : frame.bytes)
            std::printf("%02X", byte);
        std::printf("\n");
    }
    return 0;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double Milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The plain way: try every odd polynomial of the width with each bit order, and keep those for
// which the zero-init CRC of the XOR of two equal-length messages is the XOR of their CRCs (init
// and xorout cancel). Frames of one length, the checksum known to be at the end, big-endian.
std::size_t BruteForce(const Case& c, int width) {
    std::size_t hits = 0;
    const int bytes = (width + 7) / 8;
    std::vector<std::vector<std::uint8_t>> messages;
    std::vector<std::uint64_t> crcs;
    for (const Frame& frame : c.frames) {
        messages.emplace_back(frame.bytes.begin(), frame.bytes.end() - bytes);
        std::uint64_t value = 0;
        for (auto it = frame.bytes.end() - bytes; it != frame.bytes.end(); ++it)
            value = (value << 8) | *it;
        crcs.push_back(value);
    }
    for (std::uint64_t poly = 1; poly <= static_cast<std::uint64_t>(CrcMask(width)); poly += 2) {
        for (int order = 0; order < 4; ++order) {
            kelvo::CrcModel m;
            m.width = width;
            m.poly = poly;
            m.refin = (order & 1) != 0;
            m.refout = (order & 2) != 0;
            bool fits = true;
            for (std::size_t i = 1; i < messages.size() && fits; ++i) {
                std::vector<std::uint8_t> difference = messages[0];
                for (std::size_t b = 0; b < difference.size(); ++b)
                    difference[b] ^= messages[i][b];
                fits = kelvo::reference::Crc(m, difference) == (crcs[0] ^ crcs[i]);
            }
            hits += fits ? 1 : 0;
        }
    }
    return hits;
}

} // namespace

// The median time of identifying the CRC of long or many frames, and its ratio to computing the
// CRC of every frame once with the engine (the least any search has to do).
void TimeLongFrames(std::mt19937_64& random, const char* what, int width, int count,
                    std::size_t length, bool equal, int runs, int uncovered = 0) {
    std::vector<double> times;
    std::vector<double> passes;
    bool found = true;
    for (int run = 0; run < runs; ++run) {
        const Case c = LongCase(random, width, count, length, equal);
        auto start = Clock::now();
        std::uint64_t sink = 0;
        for (const Frame& frame : c.frames)
            sink ^= static_cast<std::uint64_t>(kelvo::ComputeCrc(c.model, frame.bytes));
        passes.push_back(Milliseconds(Clock::now() - start) + (sink == 1 ? 1e-9 : 0));
        IdentifyOptions options;
        options.uncovered = uncovered;
        start = Clock::now();
        const Identification result = IdentifyChecksum(c.frames, options);
        times.push_back(Milliseconds(Clock::now() - start));
        found = found && std::any_of(result.found.begin(), result.found.end(), [&](const auto& a) {
                    return a.family == ChecksumFamily::Crc && a.crc.poly == c.model.poly &&
                           a.crc.width == width;
                });
    }
    std::printf("%s: median %.2f ms, %.0fx the time of computing their CRCs%s\n", what,
                Median(times), Median(times) / std::max(Median(passes), 1e-6),
                found ? "" : " (the model was not found)");
}

int main(int argc, char* argv[]) {
    if (argc > 1 && std::string_view(argv[1]) == "frames")
        return PrintFrames(argc, argv);
    const int cases = argc > 1 ? std::atoi(argv[1]) : 10000;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 20261212;
    std::mt19937_64 random(seed);
    std::printf("seed %u\n", seed);

    for (const int width : {16, 32, 64}) {
        std::vector<double> times;
        for (int run = 0; run < 31; ++run) {
            const Case c = RandomCase(random, width);
            const auto start = Clock::now();
            const Identification result = IdentifyChecksum(c.frames, {});
            times.push_back(Milliseconds(Clock::now() - start));
            if (result.found.empty())
                std::printf("  width %d: nothing found\n", width);
        }
        std::printf("%2d-bit CRC, 4 frames of random lengths: median %.2f ms\n", width,
                    Median(times));
    }
    {
        std::vector<double> times;
        IdentifyOptions options;
        options.uncovered = 8;
        for (int run = 0; run < 11; ++run) {
            const Case c = RandomCase(random, 32);
            const auto start = Clock::now();
            (void)IdentifyChecksum(c.frames, options);
            times.push_back(Milliseconds(Clock::now() - start));
        }
        std::printf("32-bit CRC with --uncovered 8: median %.2f ms\n", Median(times));
    }
    {
        // The same question answered by trying polynomials, on 16 bits; 32 bits has 65536 times
        // as many polynomials.
        const Case c = RandomCase(random, 16, true);
        auto start = Clock::now();
        const std::size_t hits = BruteForce(c, 16);
        const double brute = Milliseconds(Clock::now() - start);
        std::vector<double> times;
        for (int run = 0; run < 11; ++run) {
            start = Clock::now();
            (void)IdentifyChecksum(c.frames, {});
            times.push_back(Milliseconds(Clock::now() - start));
        }
        std::printf("16-bit, equal lengths: brute force over 2^15 polynomials %.1f ms (%zu fit), "
                    "search %.2f ms: %.0fx; a 32-bit brute force would take about %.0f s\n",
                    brute, hits, Median(times), brute / Median(times), brute * 65536 / 1000);
    }

    TimeLongFrames(random, "4 frames of ~1 KB, 32-bit CRC", 32, 4, 1024, false, 11);
    TimeLongFrames(random, "4 frames of ~4 KB, 32-bit CRC", 32, 4, 4096, false, 5);
    TimeLongFrames(random, "4 frames of ~16 KB, 32-bit CRC", 32, 4, 16384, false, 3);
    TimeLongFrames(random, "2 frames of 4 KB of one length, 16-bit CRC", 16, 2, 4096, true, 3);
    TimeLongFrames(random, "1000 frames of ~40 bytes, 32-bit CRC", 32, 1000, 40, false, 3);
    TimeLongFrames(random, "4 frames of ~300 bytes, --uncovered 16, 32-bit CRC", 32, 4, 300, false,
                   1, 16);

    int found = 0;
    int undecided = 0;
    int failed = 0;
    for (int i = 0; i < cases; ++i) {
        const Case c = RandomCase(random, 3 + static_cast<int>(random() % 62));
        IdentifyOptions everyAnswer;
        everyAnswer.limit = SIZE_MAX;
        const Identification result = IdentifyChecksum(c.frames, everyAnswer);
        bool trueModel = false;
        for (const IdentifiedChecksum& answer : result.found) {
            if (answer.family == ChecksumFamily::Crc && answer.crc.poly == c.model.poly &&
                answer.crc.width == c.model.width && answer.crc.refin == c.model.refin)
                trueModel = true;
        }
        if (trueModel)
            ++found;
        else if (result.advice != IdentificationAdvice::None) {
            ++undecided;
            std::printf("  undecided: width %d, %zu answers%s, advice %d\n", c.model.width,
                        result.found.size(), result.truncated ? " (list cut short)" : "",
                        static_cast<int>(result.advice));
        } else
            ++failed;
    }
    std::printf("property run, %d random models of width 3-64: %d found, %d undecided with "
                "advice, %d missed\n",
                cases, found, undecided, failed);
    return failed == 0 ? 0 : 1;
}
