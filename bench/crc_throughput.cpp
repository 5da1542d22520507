// CRC throughput over a file in the page cache: the engine (automatic choice and the table
// alone) for CRC-32/ISO-HDLC and every catalogue model of width 8 to 64, against GNU cksum
// (whole process, wall time) and zlib's crc32 (called directly), measured in the same run on
// the same file, read the same way.
//
//     kelvo-crc-throughput [--runs N] [--model-runs N] [--model NAME] [--size BYTES] [FILE]
//
// --model limits the per-model table to that model (of any width).
//
// FILE defaults to /tmp/kelvo-crc-throughput.bin and is written (pseudo-random bytes) when it
// is missing or of another size; it is read once before timing so that it is in the page cache.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "core/crc/crc_engine.h"

// This is passed to posix_spawnp so that cksum inherits this process's environment.
extern char** environ;

namespace {

// 1 MiB is both the read size in ReadFile and the write size in EnsureFile.
constexpr std::size_t kChunk = 1 << 20;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// For an even count this averages the two middle values, so {1, 2, 3, 4} gives 2.5.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Reads the whole file in chunks, handing each to `consume`.
void ReadFile(const std::string& path,
              const std::function<void(const unsigned char*, std::size_t)>& consume) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    // The advice has length 0, which covers the whole file, so the kernel may read ahead for the
    // sequential scan.
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // One buffer is reused by every call, so a consumer must copy any bytes it wants to keep, as
    // the in-memory copy in main does.
    static std::vector<unsigned char> buffer(kChunk);
    for (;;) {
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            std::perror("read");
            std::exit(1);
        }
        if (n == 0)
            break;
        consume(buffer.data(), static_cast<std::size_t>(n));
    }
    close(fd);
}

void EnsureFile(const std::string& path, std::size_t size) {
    struct stat info {};
    // Only the size is checked. A file of the right size keeps whatever contents it has.
    if (stat(path.c_str(), &info) == 0 && static_cast<std::size_t>(info.st_size) == size)
        return;
    std::printf("writing %zu bytes to %s\n", size, path.c_str());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::vector<std::uint64_t> chunk(kChunk / 8);
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    // The last write is clamped to what remains: for 1.5 MiB the second pass writes 0.5 MiB. The
    // xorshift state starts from a constant, so a given size always yields the same bytes.
    for (std::size_t written = 0; written < size; written += kChunk) {
        for (auto& word : chunk) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        std::fwrite(chunk.data(), 1, std::min(kChunk, size - written), file);
    }
    std::fclose(file);
}

// This measures wall time for the whole process, spawn included. stdout goes to /dev/null so that
// printing the sum costs nothing.
double TimeCksum(const std::string& path) {
    const char* argv[] = {"cksum", path.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid;
    if (posix_spawnp(&pid, "cksum", &actions, nullptr, const_cast<char**>(argv), environ) != 0) {
        std::perror("cksum");
        std::exit(1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = Seconds(Clock::now() - start);
    posix_spawn_file_actions_destroy(&actions);
    // The exit status is checked only after timing, so a failing cksum still ends the program.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "cksum failed\n");
        std::exit(1);
    }
    return seconds;
}

struct Timing {
    double seconds;
    kelvo::CrcValue crc;
};

// The time includes constructing the engine, which prepares its tables, as well as reading the
// file.
Timing TimeEngine(const std::string& path, const kelvo::CrcModel& model,
                  kelvo::CrcEngineKind kind) {
    const auto start = Clock::now();
    kelvo::CrcEngine engine(model, kind);
    ReadFile(path, [&](const unsigned char* p, std::size_t n) { engine.Update(p, n); });
    const kelvo::CrcValue crc = engine.Value();
    return {Seconds(Clock::now() - start), crc};
}

Timing TimeZlib(const std::string& path) {
    const auto start = Clock::now();
    // Passing a null buffer makes crc32 return its initial value, which is the seed for the
    // chained calls below.
    uLong crc = crc32(0, nullptr, 0);
    ReadFile(path, [&](const unsigned char* p, std::size_t n) {
        crc = crc32(crc, p, static_cast<uInt>(n));
    });
    return {Seconds(Clock::now() - start), crc};
}

// Medians of interleaved runs, so that a change in the machine's load touches all alike.
struct Round {
    double cksum, zlib, automatic, table;
};

// Each run times all four contenders back to back and stops the program if the automatic and table
// engines disagree, so every timing is of a correct result.
Round MeasureRounds(const std::string& path, const kelvo::CrcModel& model, int runs) {
    std::vector<double> cksum, zlib, automatic, table;
    for (int i = 0; i < runs; ++i) {
        cksum.push_back(TimeCksum(path));
        zlib.push_back(TimeZlib(path).seconds);
        const Timing a = TimeEngine(path, model, kelvo::CrcEngineKind::Automatic);
        const Timing t = TimeEngine(path, model, kelvo::CrcEngineKind::Table);
        if (a.crc != t.crc) {
            std::fprintf(stderr, "%s: the engines differ\n", model.name.c_str());
            std::exit(1);
        }
        automatic.push_back(a.seconds);
        table.push_back(t.seconds);
    }
    return {Median(cksum), Median(zlib), Median(automatic), Median(table)};
}

// Any kind other than the two folding kinds is reported as "table".
const char* KindName(kelvo::CrcEngineKind kind) {
    return kind == kelvo::CrcEngineKind::Folding      ? "folding"
           : kind == kelvo::CrcEngineKind::Folding128 ? "folding (128-bit)"
                                                      : "table";
}

} // namespace

int main(int argc, char** argv) {
    std::string path = "/tmp/kelvo-crc-throughput.bin";
    std::size_t size = std::size_t{1} << 30;
    int runs = 7;
    int modelRuns = 3;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        // Any argument that is not an option becomes the file path, and the last one given wins.
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (arg == "--model-runs" && i + 1 < argc)
            modelRuns = std::atoi(argv[++i]);
        else if (arg == "--model" && i + 1 < argc)
            only = argv[++i];
        else if (arg == "--size" && i + 1 < argc)
            size = std::strtoull(argv[++i], nullptr, 10);
        else
            path = arg;
    }
    EnsureFile(path, size);
    std::size_t total = 0;
    // This first full read warms the page cache and measures the real byte count, which the GB/s
    // figures use.
    ReadFile(path, [&](const unsigned char*, std::size_t n) { total += n; });
    const double gb = static_cast<double>(total) / 1e9;

    const kelvo::CrcModel& crc32Model = *kelvo::FindModel("CRC-32/ISO-HDLC");
    // A temporary engine is built only to report which kind the automatic choice selects.
    const kelvo::CrcEngineKind automatic = kelvo::CrcEngine(crc32Model).Kind();
    std::printf("%s: %zu bytes; automatic engine: %s; medians of %d runs (%d per model)\n",
                path.c_str(), total, KindName(automatic), runs, modelRuns);

    const Round crc32Round = MeasureRounds(path, crc32Model, runs);
    std::printf("%-32s %8.3f s %7.2f GB/s\n", "cksum (GNU coreutils)", crc32Round.cksum,
                gb / crc32Round.cksum);
    std::printf("%-32s %8.3f s %7.2f GB/s\n", "zlib crc32", crc32Round.zlib, gb / crc32Round.zlib);
    std::printf("%-32s %8.3f s %7.2f GB/s  %.2fx cksum's time\n", "CRC-32/ISO-HDLC automatic",
                crc32Round.automatic, gb / crc32Round.automatic,
                crc32Round.automatic / crc32Round.cksum);
    std::printf("%-32s %8.3f s %7.2f GB/s  %.2fx zlib's time\n", "CRC-32/ISO-HDLC table",
                crc32Round.table, gb / crc32Round.table, crc32Round.table / crc32Round.zlib);

    // The computation alone, on a buffer in memory, without the reading both share above.
    {
        std::vector<unsigned char> buffer(std::size_t{64} << 20);
        // Only the first 64 MiB are copied. A smaller file leaves the rest of the buffer
        // zero-filled, but it is still summed.
        ReadFile(path, [&, filled = std::size_t{0}](const unsigned char* p, std::size_t n) mutable {
            const std::size_t take = std::min(n, buffer.size() - filled);
            std::memcpy(buffer.data() + filled, p, take);
            filled += take;
        });
        // This is the buffer size in units of 10^9 bytes, so dividing it by seconds gives GB/s.
        const double mb = static_cast<double>(buffer.size()) / 1e9;
        std::vector<double> z, t, a;
        for (int i = 0; i < 3 * runs; ++i) {
            auto start = Clock::now();
            const uLong zc = crc32(0, buffer.data(), static_cast<uInt>(buffer.size()));
            z.push_back(Seconds(Clock::now() - start));
            start = Clock::now();
            const kelvo::CrcValue tc =
                kelvo::ComputeCrc(crc32Model, buffer, kelvo::CrcEngineKind::Table);
            t.push_back(Seconds(Clock::now() - start));
            start = Clock::now();
            const kelvo::CrcValue ac = kelvo::ComputeCrc(crc32Model, buffer);
            a.push_back(Seconds(Clock::now() - start));
            // zlib computes CRC-32/ISO-HDLC, so both engines must match it exactly.
            if (tc != zc || ac != zc) {
                std::fprintf(stderr, "CRC-32 differs from zlib's\n");
                return 1;
            }
        }
        std::printf("in memory, 64 MiB: zlib crc32 %.2f GB/s, table %.2f GB/s (%.2fx zlib's time), "
                    "automatic %.2f GB/s\n",
                    mb / Median(z), mb / Median(t), Median(t) / Median(z), mb / Median(a));
    }

    // Setting --model-runs to 0 or below stops the program after the CRC-32 figures.
    if (modelRuns <= 0)
        return 0;
    std::printf("\nEach model with cksum and zlib run beside it (medians of %d):\n", modelRuns);
    std::printf("%-24s %5s %9s %9s %9s %9s %7s %7s\n", "model", "width", "cksum", "zlib",
                "automatic", "table", "/cksum", "/zlib");
    double worstAuto = 0, worstTable = 0;
    for (const kelvo::CrcModel& model : kelvo::Catalogue()) {
        // Without --model, only widths 8 to 64 are measured; with it, only the catalogue entry
        // that FindModel returns for that name.
        if (only.empty() ? model.width < 8 || model.width > 64 : kelvo::FindModel(only) != &model)
            continue;
        const Round r = MeasureRounds(path, model, modelRuns);
        // The ratios are of times, so the largest value is the slowest case relative to its
        // reference.
        worstAuto = std::max(worstAuto, r.automatic / r.cksum);
        worstTable = std::max(worstTable, r.table / r.zlib);
        std::printf("%-24s %5d %9.2f %9.2f %9.2f %9.2f %7.2f %7.2f\n", model.name.c_str(),
                    model.width, gb / r.cksum, gb / r.zlib, gb / r.automatic, gb / r.table,
                    r.automatic / r.cksum, r.table / r.zlib);
        // Flushing after each row shows progress during the long per-model loop.
        std::fflush(stdout);
    }
    std::printf("(GB/s; the ratios are of times)\n");
    std::printf("\nworst automatic time / cksum's: %.2f; worst table time / zlib's: %.2f\n",
                worstAuto, worstTable);
    return 0;
}
