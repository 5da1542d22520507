// kelvo image against srec_cat (or srec_cmp, or arm-none-eabi-objcopy for ELF sections) on a
// 16 MiB firmware image, both run as child processes in the same run, interleaved in an order
// drawn afresh for each run: median wall time of each and their ratio, and each one's peak
// memory.
// Each pipeline runs three times: replacing the output of the run before, a second old and still
// in the page cache; replacing it once written out to the disk (synced before the run, untimed),
// as a build's previous output usually is; and into a new file (the previous output removed
// before the run, untimed).
//   kelvo-image-bench [RUNS [SEED]]   (default 5 runs and a random seed, printed; needs srec_cat,
//                                     Debian package srecord; the ELF row needs
//                                     binutils-arm-none-eabi and is left out without it)
// The files are made in the temporary folder ($TMPDIR, else /tmp).
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/image/image_file.h"
#include "run_program.h"

namespace {

// Runs a command line, its output thrown away; exits the bench when it fails.
kelvo::ProgramRun RunCommand(const std::vector<std::string>& arguments) {
    const kelvo::ProgramRun run = kelvo::RunProgram(arguments);
    if (run.status != 0) {
        std::fprintf(stderr, "failed:");
        for (const std::string& argument : arguments)
            std::fprintf(stderr, " %s", argument.c_str());
        std::fprintf(stderr, "\n");
        std::exit(1);
    }
    return run;
}

// Writes a file's data out to the disk, so that replacing it frees blocks on the disk.
void WriteOut(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

enum class Output { Replacing, ReplacingWrittenOut, New };

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Pipeline {
    const char* name;
    std::vector<std::string> kelvo;
    std::vector<std::string> srecCat; // or the other baseline
    // Both outputs, compared with srec_cmp after the runs; no format when srec_cmp cannot read
    // them (C, a hex dump, a verdict), which the agreement tests compare instead.
    std::string kelvoOutput;
    std::string srecCatOutput;
    std::string format; // srec_cmp's name of the outputs' format
};

// A 16 MiB .text and a 4-byte .config section of their own, linked for flash at 0x08000000 from
// the binary; false without the ARM binutils.
bool MakeElf(const std::string& binary, const std::string& folder, const std::string& elf) {
    const std::string object = folder + "/blob.o";
    const std::string script = folder + "/blob.ld";
    std::FILE* out = std::fopen(script.c_str(), "w");
    if (out == nullptr)
        return false;
    std::fputs("SECTIONS {\n  .text 0x08000000 : { *(.data) }\n"
               "  .config 0x0A000000 : { LONG(0x12345678) }\n}\n",
               out);
    std::fclose(out);
    return kelvo::RunProgram({"arm-none-eabi-objcopy", "-I", "binary", "-O", "elf32-littlearm",
                              "-B", "arm", binary, object})
                   .status == 0 &&
           kelvo::RunProgram({"arm-none-eabi-ld", "-T", script, object, "-o", elf}).status == 0;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10))
                                   : std::random_device{}();
    std::mt19937 order(seed);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kelvo-image-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const auto file = [&](const char* name) { return (folder / name).string(); };

    // 16 MiB at 0x08000000 less its last 64 KiB, left for the fill; random bytes.
    constexpr kelvo::Address kBase = 0x08000000;
    constexpr std::size_t kSize = std::size_t{16} << 20;
    {
        kelvo::SegmentBytes data(kSize - 65536);
        std::mt19937_64 rng(20261213);
        for (std::uint8_t& byte : data)
            byte = static_cast<std::uint8_t>(rng());
        std::vector<kelvo::Segment> segments;
        segments.push_back({kBase, std::move(data)});
        const kelvo::Image image(std::move(segments));
        kelvo::WriteImageFile(image, kelvo::ImageFormat::IntelHex, {16, 0xFF}, file("in.hex"));
        kelvo::WriteImageFile(image, kelvo::ImageFormat::Binary, {16, 0xFF}, file("in.bin"));
    } // freed, so that the children forked below start small: their peak counts from the fork
    malloc_trim(0);

    const bool elf = MakeElf(file("in.bin"), folder.string(), file("in.elf"));
    const std::string kelvo = KELVO_CLI;
    std::vector<Pipeline> pipelines{
        {"ihex, fill, crop, CRC-32 at the last word, ihex",
         {kelvo, "image", "convert", file("in.hex"), "--fill", "0xFF", "0x08000000-0x08FFFFFF",
          "--crop", "0x08000000-0x08FFFFFB", "--insert",
          "crc=CRC-32/ISO-HDLC,range=0x08000000-0x08FFFFFB,at=0x08FFFFFC,order=le", "-o",
          file("kelvo-crc.hex")},
         {"srec_cat", file("in.hex"), "-intel", "-fill", "0xFF", "0x08000000", "0x09000000",
          "-crop", "0x08000000", "0x08FFFFFC", "-crc32-l-e", "0x08FFFFFC", "-o",
          file("srec-crc.hex"), "-intel", "-output-block-size", "16"},
         file("kelvo-crc.hex"),
         file("srec-crc.hex"),
         "-intel"},
        {"ihex, fill, crop, STM32 CRC at the last word, ihex",
         {kelvo, "image", "convert", file("in.hex"), "--fill", "0xFF", "0x08000000-0x08FFFFFF",
          "--crop", "0x08000000-0x08FFFFFB", "--insert",
          "crc=STM32,range=0x08000000-0x08FFFFFB,at=0x08FFFFFC", "-o", file("kelvo-stm32.hex")},
         {"srec_cat", file("in.hex"), "-intel", "-fill", "0xFF", "0x08000000", "0x09000000",
          "-crop", "0x08000000", "0x08FFFFFC", "-STM32", "0x08FFFFFC", "-o", file("srec-stm32.hex"),
          "-intel", "-output-block-size", "16"},
         file("kelvo-stm32.hex"),
         file("srec-stm32.hex"),
         "-intel"},
        {"binary to ihex",
         {kelvo, "image", "convert", file("in.bin") + "@0x08000000", "-o", file("kelvo-bin.hex")},
         {"srec_cat", file("in.bin"), "-binary", "-offset", "0x08000000", "-o",
          file("srec-bin.hex"), "-intel", "-output-block-size", "16"},
         file("kelvo-bin.hex"),
         file("srec-bin.hex"),
         "-intel"},
        {"ihex to binary",
         {kelvo, "image", "convert", file("in.hex"), "--offset", "-0x08000000", "-o",
          file("kelvo-back.bin")},
         {"srec_cat", file("in.hex"), "-intel", "-offset", "-0x08000000", "-o",
          file("srec-back.bin"), "-binary"},
         file("kelvo-back.bin"),
         file("srec-back.bin"),
         "-binary"},
        {"ihex, even bytes of a 16-bit bus (split 2:0), ihex",
         {kelvo, "image", "convert", file("in.hex"), "--split", "2:0", "-o",
          file("kelvo-split.hex")},
         {"srec_cat", file("in.hex"), "-intel", "-split", "2", "0", "-o", file("srec-split.hex"),
          "-intel", "-output-block-size", "16"},
         file("kelvo-split.hex"),
         file("srec-split.hex"),
         "-intel"},
        {"ihex, 32-bit words byte-swapped, ihex",
         {kelvo, "image", "convert", file("in.hex"), "--byte-swap", "4", "-o",
          file("kelvo-swap.hex")},
         {"srec_cat", file("in.hex"), "-intel", "-byte-swap", "4", "-o", file("srec-swap.hex"),
          "-intel", "-output-block-size", "16"},
         file("kelvo-swap.hex"),
         file("srec-swap.hex"),
         "-intel"},
        // Every FF byte removed: about 65,000 gaps in random data.
        {"ihex, unfill FF (runs of 1 or more), ihex",
         {kelvo, "image", "convert", file("in.hex"), "--unfill", "0xFF", "1", "-o",
          file("kelvo-unfill.hex")},
         {"srec_cat", file("in.hex"), "-intel", "-unfill", "0xFF", "1", "-o",
          file("srec-unfill.hex"), "-intel", "-output-block-size", "16"},
         file("kelvo-unfill.hex"),
         file("srec-unfill.hex"),
         "-intel"},
        {"ihex to TI-TXT",
         {kelvo, "image", "convert", file("in.hex"), "--to", "ti-txt", "-o", file("kelvo-ti.txt")},
         {"srec_cat", file("in.hex"), "-intel", "-o", file("srec-ti.txt"), "-ti-txt"},
         file("kelvo-ti.txt"),
         file("srec-ti.txt"),
         "-ti-txt"},
        {"ihex to ihex of 32-bit addresses alone",
         {kelvo, "image", "convert", file("in.hex"), "--address-size", "32", "-o",
          file("kelvo-a32.hex")},
         {"srec_cat", file("in.hex"), "-intel", "-o", file("srec-a32.hex"), "-intel",
          "-address-length=4", "-output-block-size", "16"},
         file("kelvo-a32.hex"),
         file("srec-a32.hex"),
         "-intel"},
        {"ihex to S3 records alone",
         {kelvo, "image", "convert", file("in.hex"), "--to", "srec", "--address-size", "32", "-o",
          file("kelvo-s3.srec")},
         {"srec_cat", file("in.hex"), "-intel", "-o", file("srec-s3.srec"), "-motorola",
          "-address-length=4", "-output-block-size", "16"},
         file("kelvo-s3.srec"),
         file("srec-s3.srec"),
         "-motorola"},
        {"ihex to S-records with a header",
         {kelvo, "image", "convert", file("in.hex"), "--to", "srec", "--header", "app v2", "-o",
          file("kelvo-header.srec")},
         {"srec_cat", file("in.hex"), "-intel", "-o", file("srec-header.srec"), "-motorola",
          "-header", "app v2", "-output-block-size", "16"},
         file("kelvo-header.srec"),
         file("srec-header.srec"),
         "-motorola"},
        {"ihex to C array",
         {kelvo, "image", "convert", file("in.hex"), "--to", "c", "--c-name", "fw", "-o",
          file("kelvo.c")},
         {"srec_cat", file("in.hex"), "-intel", "-o", file("srec.c"), "-C-Array", "fw",
          "-C_COMpressed"},
         file("kelvo.c"),
         file("srec.c"),
         ""},
        {"ihex, SHA-256 of the data after it, ihex",
         {kelvo, "image", "convert", file("in.hex"), "--insert",
          "hash=sha256,range=0x08000000-0x08FEFFFF,at=0x08FF0000", "-o", file("kelvo-sha.hex")},
         {"srec_cat", file("in.hex"), "-intel", "-sha256", "0x08FF0000", "-o", file("srec-sha.hex"),
          "-intel", "-output-block-size", "16"},
         file("kelvo-sha.hex"),
         file("srec-sha.hex"),
         "-intel"},
        // The same bytes as Intel HEX and as a binary: every byte compared, status 0.
        {"compare ihex with binary (vs srec_cmp)",
         {kelvo, "image", "compare", file("in.hex"), file("in.bin") + "@0x08000000"},
         {"srec_cmp", file("in.hex"), "-intel", file("in.bin"), "-binary", "-offset", "0x08000000"},
         "",
         "",
         ""},
        // Both to standard output, thrown away.
        {"dump ihex (vs srec_cat -hex-dump)",
         {kelvo, "image", "dump", file("in.hex")},
         {"srec_cat", file("in.hex"), "-intel", "-o", "-", "-hex-dump"},
         "",
         "",
         ""},
    };
    if (elf)
        pipelines.push_back({"ELF, .text alone, ihex (vs arm-none-eabi-objcopy -j)",
                             {kelvo, "image", "convert", file("in.elf"), "--section", ".text", "-o",
                              file("kelvo-elf.hex")},
                             {"arm-none-eabi-objcopy", "-j", ".text", "-O", "ihex", file("in.elf"),
                              file("objcopy-elf.hex")},
                             file("kelvo-elf.hex"),
                             file("objcopy-elf.hex"),
                             "-intel"});
    else
        std::printf("no arm-none-eabi-objcopy or -ld: the ELF row is left out\n");

    std::printf("%d runs each, interleaved in a random order (seed %u); medians\n", runs, seed);
    std::printf("%-50s %8s %8s %6s | %8s %8s %6s | %9s %9s\n", "pipeline", "kelvo", "baseline",
                "ratio", "kelvo", "baseline", "ratio", "kelvo", "baseline");
    std::printf("%-50s %24s | %24s | %19s\n", "", "wall time, s", "CPU time (user+sys), s",
                "peak memory, MiB");
    std::printf("files in %s\n", folder.c_str());
    bool agree = true;
    for (const Output output : {Output::Replacing, Output::ReplacingWrittenOut, Output::New}) {
        std::printf("%s\n",
                    output == Output::Replacing ? "replacing the output of the run before:"
                    : output == Output::ReplacingWrittenOut
                        ? "replacing the output of the run before, written out (synced, untimed):"
                        : "into a new file (the previous output removed, untimed):");
        // Before each program's run, untimed.
        const auto prepare = [&](const std::string& path) {
            if (path.empty())
                return; // standard output or none
            if (output == Output::New)
                std::filesystem::remove(path);
            else if (output == Output::ReplacingWrittenOut)
                WriteOut(path);
        };
        for (const Pipeline& pipeline : pipelines) {
            std::vector<double> kelvoTimes;
            std::vector<double> srecTimes;
            std::vector<double> kelvoCpu;
            std::vector<double> srecCpu;
            long kelvoPeak = 0;
            long srecPeak = 0;
            for (int run = 0; run < runs; ++run) {
                kelvo::ProgramRun ours;
                kelvo::ProgramRun theirs;
                const auto runOurs = [&] {
                    prepare(pipeline.kelvoOutput);
                    ours = RunCommand(pipeline.kelvo);
                };
                const auto runTheirs = [&] {
                    prepare(pipeline.srecCatOutput);
                    theirs = RunCommand(pipeline.srecCat);
                };
                if (order() % 2 == 0) {
                    runOurs();
                    runTheirs();
                } else {
                    runTheirs();
                    runOurs();
                }
                kelvoTimes.push_back(ours.seconds);
                srecTimes.push_back(theirs.seconds);
                kelvoCpu.push_back(ours.cpuSeconds);
                srecCpu.push_back(theirs.cpuSeconds);
                kelvoPeak = std::max(kelvoPeak, ours.peakKiB);
                srecPeak = std::max(srecPeak, theirs.peakKiB);
            }
            const double kelvoMedian = Median(kelvoTimes);
            const double srecMedian = Median(srecTimes);
            const double kelvoCpuMedian = Median(kelvoCpu);
            const double srecCpuMedian = Median(srecCpu);
            std::printf("%-50s %8.3f %8.3f %5.1fx | %8.3f %8.3f %5.1fx | %9.1f %9.1f\n",
                        pipeline.name, kelvoMedian, srecMedian, srecMedian / kelvoMedian,
                        kelvoCpuMedian, srecCpuMedian, srecCpuMedian / kelvoCpuMedian,
                        kelvoPeak / 1024.0, srecPeak / 1024.0);
            if (pipeline.format.empty())
                continue;
            const std::vector<std::string> compare{"srec_cmp", pipeline.kelvoOutput,
                                                   pipeline.format, pipeline.srecCatOutput,
                                                   pipeline.format};
            if (kelvo::RunProgram(compare, true).status != 0) {
                std::printf("  the outputs differ (srec_cmp)\n");
                agree = false;
            }
        }
    }
    std::printf("data size %.1f MiB; peak memory is the largest of the runs (ru_maxrss)\n",
                kSize / 1048576.0);
    std::filesystem::remove_all(folder);
    return agree ? 0 : 1;
}
