// The CRC engine against ISA-L (and zlib's crc32 against the table engine) per message size:
// CRC-32/ISO-HDLC, CRC-32/ISCSI, CRC-16/T10-DIF, CRC-32/BZIP2, CRC-64/XZ and CRC-64/ECMA-182 at
// 16 B to 1 GiB; then the engine after code that leaves the upper vector state dirty, widths
// above 64 against the table engine, and one-call ComputeCrc over many models.
//
//     kelvo-crc-engine-bench [--samples N] [--no-gib] [--seed N] [--only sizes|upper|wide|models]
//                            [--offset N]
//
// Each contender computes whole CRCs (the engine: Reset, Update, Value on a prepared engine) of
// the same bytes in memory. Time is the thread's CPU time; the contenders run interleaved in a
// new random order every sample (the seed is printed), with the upper vector state cleared
// before each, so that none pays for the one before; the figures are medians. Every
// contender's value is checked against ComputeCrc before timing. "ratio" is the engine's time
// over ISA-L's (lower is faster). The data lies where the allocator puts it (16 bytes past a
// 64-byte cache line with glibc), or --offset bytes past a line (0 to 63).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <immintrin.h>
#include <isa-l/crc.h>
#include <isa-l/crc64.h>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>
#include <zlib.h>

#include "core/crc/crc_engine.h"
#include "core/processor.h"

namespace {

using kelvo::CrcEngine;
using kelvo::CrcEngineKind;
using kelvo::CrcModel;

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One CRC of `size` bytes at `data`.
using Crc = std::function<std::uint64_t(const std::uint8_t* data, std::size_t size)>;
// `count` CRCs of the same bytes, their values folded into the result so none is skipped.
using Batch = std::function<std::uint64_t(const std::uint8_t*, std::size_t, std::size_t count)>;

struct Contender {
    std::string name;
    Crc once;
    Batch batch;
};

template <typename F> Contender Make(std::string name, F crc) {
    return {std::move(name), crc,
            [crc](const std::uint8_t* data, std::size_t size, std::size_t count) {
                std::uint64_t sink = 0;
                for (std::size_t i = 0; i < count; ++i)
                    sink += crc(data, size);
                return sink;
            }};
}

Contender Engine(const CrcModel& model, CrcEngineKind kind, std::string name) {
    auto engine = std::make_shared<CrcEngine>(model, kind);
    return Make(std::move(name), [engine](const std::uint8_t* data, std::size_t size) {
        engine->Reset();
        engine->Update(data, size);
        return static_cast<std::uint64_t>(engine->Value());
    });
}

// ISA-L's functions for the catalogue's models, with their init and final-XOR conventions as
// the library's headers give them (checked against ComputeCrc before use).
Contender IsaL(const std::string& model) {
    if (model == "CRC-32/ISO-HDLC")
        return Make("ISA-L", [](const std::uint8_t* d, std::size_t n) -> std::uint64_t {
            return crc32_gzip_refl(0, d, n);
        });
    if (model == "CRC-32/ISCSI")
        return Make("ISA-L", [](const std::uint8_t* d, std::size_t n) -> std::uint64_t {
            return ~crc32_iscsi(const_cast<std::uint8_t*>(d), static_cast<int>(n), ~0u);
        });
    if (model == "CRC-16/T10-DIF")
        return Make("ISA-L", [](const std::uint8_t* d, std::size_t n) -> std::uint64_t {
            return crc16_t10dif(0, d, n);
        });
    if (model == "CRC-32/BZIP2")
        return Make("ISA-L", [](const std::uint8_t* d, std::size_t n) -> std::uint64_t {
            return crc32_ieee(0, d, n);
        });
    if (model == "CRC-64/XZ")
        return Make("ISA-L", [](const std::uint8_t* d, std::size_t n) -> std::uint64_t {
            return crc64_ecma_refl(0, d, n);
        });
    // ECMA-182 has neither init nor final XOR; the library's normal form has both.
    return Make("ISA-L", [](const std::uint8_t* d, std::size_t n) -> std::uint64_t {
        return ~crc64_ecma_norm(~std::uint64_t{0}, d, n);
    });
}

Contender Zlib() {
    return Make("zlib", [](const std::uint8_t* d, std::size_t n) -> std::uint64_t {
        return crc32(0, d, static_cast<uInt>(n));
    });
}

void CheckOrExit(const CrcModel& model, const Contender& contender,
                 std::span<const std::uint8_t> data) {
    for (std::size_t size : {0, 1, 7, 9, 16, 31, 64, 100, 1024, 4099, 65536, 300000}) {
        const auto expected = static_cast<std::uint64_t>(
            kelvo::ComputeCrc(model, std::span(data).first(size), CrcEngineKind::Table));
        if (contender.once(data.data(), size) != expected) {
            std::fprintf(stderr, "%s of %s over %zu bytes differs from ComputeCrc\n",
                         contender.name.c_str(), model.name.c_str(), size);
            std::exit(1);
        }
    }
}

// ISA-L's 512-bit routines return with the upper halves of the vector registers in use; code
// encoded without VEX then pays a transition on this processor. Each contender starts clean.
__attribute__((target("avx"))) void ClearUpperStateAvx() {
    _mm256_zeroupper();
}

void ClearUpperState() {
    if (kelvo::Processor().avx2)
        ClearUpperStateAvx();
}

// Writes all 512 bits of the first sixteen vector registers and leaves them so, as a caller's
// AVX-512 code may. Written in assembly: GCC ends a function of its own that uses 512-bit
// registers with vzeroupper. Only where the processor has AVX-512.
extern "C" void KelvoBenchDirtyUpperState();
__asm__(".text\n"
        ".type KelvoBenchDirtyUpperState, @function\n"
        "KelvoBenchDirtyUpperState:\n"
        "    vpternlogd $0xff, %zmm0, %zmm0, %zmm0\n"
        "    vpternlogd $0xff, %zmm1, %zmm1, %zmm1\n"
        "    vpternlogd $0xff, %zmm2, %zmm2, %zmm2\n"
        "    vpternlogd $0xff, %zmm3, %zmm3, %zmm3\n"
        "    vpternlogd $0xff, %zmm4, %zmm4, %zmm4\n"
        "    vpternlogd $0xff, %zmm5, %zmm5, %zmm5\n"
        "    vpternlogd $0xff, %zmm6, %zmm6, %zmm6\n"
        "    vpternlogd $0xff, %zmm7, %zmm7, %zmm7\n"
        "    vpternlogd $0xff, %zmm8, %zmm8, %zmm8\n"
        "    vpternlogd $0xff, %zmm9, %zmm9, %zmm9\n"
        "    vpternlogd $0xff, %zmm10, %zmm10, %zmm10\n"
        "    vpternlogd $0xff, %zmm11, %zmm11, %zmm11\n"
        "    vpternlogd $0xff, %zmm12, %zmm12, %zmm12\n"
        "    vpternlogd $0xff, %zmm13, %zmm13, %zmm13\n"
        "    vpternlogd $0xff, %zmm14, %zmm14, %zmm14\n"
        "    vpternlogd $0xff, %zmm15, %zmm15, %zmm15\n"
        "    ret\n"
        ".size KelvoBenchDirtyUpperState, .-KelvoBenchDirtyUpperState\n");

// The contenders' order of each sample: shuffled, from the seed printed at the start.
std::mt19937_64& OrderRandom() {
    static std::mt19937_64 random;
    return random;
}

// Medians of the seconds per message, the contenders interleaved in every sample.
std::vector<double> Measure(const std::vector<Contender>& contenders, const std::uint8_t* data,
                            std::size_t size, int samples) {
    // About 1 MiB per batch, at least one message.
    const std::size_t count = std::max<std::size_t>(1, (std::size_t{1} << 20) / size);
    std::vector<std::vector<double>> times(contenders.size());
    std::vector<std::size_t> order(contenders.size());
    for (std::size_t c = 0; c < order.size(); ++c)
        order[c] = c;
    std::uint64_t sink = 0;
    for (int sample = 0; sample < samples; ++sample) {
        std::shuffle(order.begin(), order.end(), OrderRandom());
        for (const std::size_t c : order) {
            ClearUpperState();
            const double start = ThreadSeconds();
            sink += contenders[c].batch(data, size, count);
            times[c].push_back((ThreadSeconds() - start) / static_cast<double>(count));
        }
    }
    if (sink == 42)
        std::printf(" ");
    std::vector<double> medians;
    for (const auto& t : times)
        medians.push_back(Median(t));
    return medians;
}

std::string SizeName(std::size_t size) {
    if (size >= (std::size_t{1} << 30))
        return std::to_string(size >> 30) + " GiB";
    if (size >= 1024)
        return std::to_string(size >> 10) + " KiB";
    return std::to_string(size) + " B";
}

// Nanoseconds per message for short ones, GB/s from 1 KiB.
std::string Figure(double seconds, std::size_t size) {
    char text[32];
    if (size < 1024)
        std::snprintf(text, sizeof text, "%8.1f ns", seconds * 1e9);
    else
        std::snprintf(text, sizeof text, "%7.2f GB/s", static_cast<double>(size) / seconds / 1e9);
    return text;
}

// The six models ISA-L has, engine against ISA-L and the table engine against zlib, per size.
void MeasureSizes(std::span<const std::uint8_t> data, int samples, bool gib) {
    std::printf("%-16s %7s %13s %13s %6s %13s %13s %6s\n", "model", "size", "engine", "ISA-L",
                "ratio", "table", "zlib", "ratio");
    std::vector<std::size_t> sizes{16, 64, 128, 256, 512, 1024, 65536, std::size_t{1} << 20};
    if (gib)
        sizes.push_back(std::size_t{1} << 30);
    for (const char* name : {"CRC-32/ISO-HDLC", "CRC-32/ISCSI", "CRC-16/T10-DIF", "CRC-32/BZIP2",
                             "CRC-64/XZ", "CRC-64/ECMA-182"}) {
        const CrcModel& model = *kelvo::FindModel(name);
        const bool zlib = model.name == "CRC-32/ISO-HDLC";
        std::vector<Contender> contenders{Engine(model, CrcEngineKind::Automatic, "engine"),
                                          IsaL(model.name),
                                          Engine(model, CrcEngineKind::Table, "table")};
        if (zlib)
            contenders.push_back(Zlib());
        for (const Contender& contender : contenders)
            CheckOrExit(model, contender, data);
        for (std::size_t size : sizes) {
            const int n = size >= (std::size_t{1} << 30) ? std::min(samples, 3) : samples;
            const auto t = Measure(contenders, data.data(), size, n);
            std::printf("%-16s %7s %13s %13s %6.2f %13s", name, SizeName(size).c_str(),
                        Figure(t[0], size).c_str(), Figure(t[1], size).c_str(), t[0] / t[1],
                        Figure(t[2], size).c_str());
            if (zlib)
                std::printf(" %13s %6.2f", Figure(t[3], size).c_str(), t[2] / t[3]);
            std::printf("\n");
        }
    }
}

// The engine after each message's start has left the upper vector state dirty, beside the same
// with it cleared: the difference is what a caller's AVX-512 code costs the engine.
void MeasureDirtyUpperState(std::span<const std::uint8_t> data, int samples) {
    if (!kelvo::Processor().avx512f) {
        std::printf("\nno AVX-512 here: the upper state test is skipped\n");
        return;
    }
    std::printf("\nafter dirty upper vector state (ns a message: cleared, dirty, the harness "
                "alone dirty):\n");
    for (const char* name : {"CRC-32/ISO-HDLC", "CRC-64/XZ", "CRC-82/DARC"}) {
        const CrcModel& model = *kelvo::FindModel(name);
        auto engine = std::make_shared<CrcEngine>(model);
        const auto run = [engine](const std::uint8_t* d, std::size_t n) {
            engine->Reset();
            engine->Update(d, n);
            return static_cast<std::uint64_t>(engine->Value());
        };
        // Both write the registers; only the first clears their upper halves again.
        const Contender cleared = Make("cleared", [run](const std::uint8_t* d, std::size_t n) {
            KelvoBenchDirtyUpperState();
            ClearUpperStateAvx();
            return run(d, n);
        });
        const Contender dirty = Make("dirty", [run](const std::uint8_t* d, std::size_t n) {
            KelvoBenchDirtyUpperState();
            return run(d, n);
        });
        // The same harness without a CRC: what the bench's own code pays in that state.
        const Contender harness = Make("harness", [](const std::uint8_t* d, std::size_t n) {
            KelvoBenchDirtyUpperState();
            return static_cast<std::uint64_t>(d[n - 1]);
        });
        CheckOrExit(model, dirty, data);
        std::printf("  %-16s", name);
        for (std::size_t size : {16, 64, 128, 256}) {
            const auto t = Measure({cleared, dirty, harness}, data.data(), size, samples);
            std::printf("  %zu B %.1f %.1f %.1f", size, t[0] * 1e9, t[1] * 1e9, t[2] * 1e9);
        }
        std::printf("\n");
    }
}

// Widths above 64 against the table engine, and against CRC-64/XZ's time at the same size.
void MeasureWideWidths(std::span<const std::uint8_t> data, int samples) {
    std::printf("\nwidths above 64 (engine, table, engine over table, engine over CRC-64/XZ):\n");
    const CrcModel darc = *kelvo::FindModel("CRC-82/DARC");
    // Made-up models: 128 bits unreflected, 100 bits reflected.
    const CrcModel wide128 = kelvo::MakeCrcModel(128, kelvo::CrcValue{0x87}, 0, false, false, 0);
    const CrcModel wide100 =
        kelvo::MakeCrcModel(100, kelvo::ParseCrcHex("0x8000000000000000000000029"),
                            ~kelvo::CrcValue{0} >> 28, true, true, 0);
    const Contender xz = Engine(*kelvo::FindModel("CRC-64/XZ"), CrcEngineKind::Automatic, "xz");
    for (const auto& [name, model] :
         {std::pair{"CRC-82/DARC", &darc}, std::pair{"128-bit", &wide128},
          std::pair{"100-bit refl.", &wide100}}) {
        const Contender engine = Engine(*model, CrcEngineKind::Automatic, "engine");
        const Contender table = Engine(*model, CrcEngineKind::Table, "table");
        CheckOrExit(*model, engine, data);
        for (std::size_t size : {16, 64, 256, 1024, 65536}) {
            const auto t = Measure({engine, table, xz}, data.data(), size, samples);
            std::printf("  %-16s %7s %13s %13s %6.2f %6.2f\n", name, SizeName(size).c_str(),
                        Figure(t[0], size).c_str(), Figure(t[1], size).c_str(), t[0] / t[1],
                        t[0] / t[2]);
        }
    }
}

// ComputeCrc of 9 bytes, each call with the next of `models`, as a checksum tool trying many.
void MeasureManyModels(std::span<const std::uint8_t> data, int samples) {
    std::printf("\nComputeCrc of 9 bytes, a different model each call (ns a call):\n");
    std::mt19937_64 random(7);
    std::vector<CrcModel> custom;
    for (int i = 0; i < 64; ++i) {
        const int width = 8 + static_cast<int>(random() % 57);
        const std::uint64_t poly = (random() | 1) & (~std::uint64_t{0} >> (64 - width));
        const bool reflected = (random() & 1) != 0;
        custom.push_back(kelvo::MakeCrcModel(width, poly, 0, reflected, reflected, 0));
    }
    std::vector<CrcModel> catalogue(kelvo::Catalogue().begin(), kelvo::Catalogue().end());
    std::vector<CrcModel> both = catalogue;
    both.insert(both.end(), custom.begin(), custom.begin() + 17);
    std::vector<CrcModel> one{*kelvo::FindModel("CRC-32/ISO-HDLC")};
    std::vector<CrcModel> custom17(custom.begin(), custom.begin() + 17);
    for (const auto& [name, models] :
         {std::pair{"one model", &one}, std::pair{"17 custom", &custom17},
          std::pair{"64 custom", &custom}, std::pair{"113 catalogue", &catalogue},
          std::pair{"catalogue and 17 custom", &both}}) {
        const std::vector<CrcModel>* rotation = models;
        Contender calls{
            name, nullptr, [rotation](const std::uint8_t* d, std::size_t n, std::size_t count) {
                std::uint64_t sink = 0;
                for (std::size_t i = 0; i < count; ++i)
                    sink += static_cast<std::uint64_t>(
                        kelvo::ComputeCrc((*rotation)[i % rotation->size()], std::span(d, n)));
                return sink;
            }};
        std::printf("  %-26s %s\n", name,
                    Figure(Measure({calls}, data.data(), 9, samples)[0], 9).c_str());
    }
}

} // namespace

int main(int argc, char** argv) {
    int samples = 15;
    bool gib = true;
    std::uint64_t seed = std::random_device{}();
    std::string only;
    std::optional<std::size_t> offset;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--samples") == 0 && i + 1 < argc)
            samples = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--no-gib") == 0)
            gib = false;
        else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = argv[++i];
        else if (std::strcmp(argv[i], "--offset") == 0 && i + 1 < argc)
            offset = std::strtoull(argv[++i], nullptr, 10) % 64;
        else {
            std::fprintf(stderr,
                         "usage: kelvo-crc-engine-bench [--samples N] [--no-gib] [--seed N] "
                         "[--only sizes|upper|wide|models] [--offset N]\n");
            return 2;
        }
    }
    OrderRandom().seed(seed);
    const std::size_t largest = gib ? std::size_t{1} << 30 : std::size_t{1} << 20;
    const std::size_t size = std::max<std::size_t>(largest, 300000);
    std::vector<std::uint8_t> storage(size + 64);
    const auto line = [](const std::uint8_t* p) {
        return reinterpret_cast<std::uintptr_t>(p) % 64;
    };
    const std::size_t start = offset ? (64 - line(storage.data())) % 64 + *offset : 0;
    const std::span<std::uint8_t> bytes(storage.data() + start, size);
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        std::memcpy(&bytes[i], &state, std::min<std::size_t>(8, bytes.size() - i));
    }
    const std::span<const std::uint8_t> data = bytes;
    std::printf("folding: %s; thread CPU time, medians of %d samples in shuffled order "
                "(--seed %llu); data %zu bytes past a cache line\n",
                kelvo::WideFoldingAvailable() ? "512-bit VPCLMULQDQ"
                : kelvo::FoldingAvailable(32) ? "128-bit PCLMULQDQ"
                                              : "none",
                samples, static_cast<unsigned long long>(seed), line(data.data()));
    const auto runs = [&only](const char* section) { return only.empty() || only == section; };
    if (runs("sizes"))
        MeasureSizes(data, samples, gib);
    if (runs("upper"))
        MeasureDirtyUpperState(data, samples);
    if (runs("wide"))
        MeasureWideWidths(data, samples);
    if (runs("models"))
        MeasureManyModels(data, samples);
    return 0;
}
