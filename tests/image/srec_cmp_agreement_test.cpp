// kelvo image compare and srec_cmp (Debian's srecord) give the same verdict, same or different,
// on random images written in different formats and record sizes: the same bytes, one byte
// changed, one byte more or less, and gaps against a fill byte. Each run prints its seed;
// KELVO_SEED=N replays one.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>

#include "core/image/image_file.h"
#include "run_program.h"

namespace kelvo {
namespace {

bool SrecCmpInstalled() {
    return RunProgram({"srec_cmp", "-version"}).status == 0;
}

unsigned Seed() {
    if (const char* text = std::getenv("KELVO_SEED"))
        return static_cast<unsigned>(std::stoul(text));
    return std::random_device{}();
}

// Up to four runs of random bytes below 0x20000, without a start address, which srec_cmp does
// not compare.
std::vector<Segment> RandomSegments(std::mt19937& rng) {
    std::vector<Segment> segments;
    Address at = rng() % 0x400;
    const unsigned count = 1 + rng() % 4;
    for (unsigned i = 0; i < count; ++i) {
        SegmentBytes bytes(1 + rng() % 300);
        for (std::uint8_t& byte : bytes)
            byte = static_cast<std::uint8_t>(rng());
        segments.push_back({at, std::move(bytes)});
        at = segments.back().End() + 1 + rng() % 0x4000;
    }
    return segments;
}

// How B is made from A.
enum class Change { None, OneByte, ByteLess, ByteMore, GapFilled, GapFilledOtherwise };

std::vector<Segment> Changed(std::vector<Segment> segments, Change change, std::mt19937& rng) {
    Segment& segment = segments[rng() % segments.size()];
    const std::size_t at = rng() % segment.bytes.size();
    switch (change) {
    case Change::None:
        break;
    case Change::OneByte:
        segment.bytes[at] ^= static_cast<std::uint8_t>(1 + rng() % 255);
        break;
    case Change::ByteLess:
        if (segment.bytes.size() == 1)
            segments.erase(segments.begin() + (&segment - segments.data()));
        else
            segment.bytes.pop_back();
        break;
    case Change::ByteMore:
        segment.bytes.push_back(static_cast<std::uint8_t>(rng()));
        break;
    case Change::GapFilled:
    case Change::GapFilledOtherwise: {
        // The gap after the first run, of 0xFF (or one byte that is not).
        Segment& first = segments.front();
        const Address gap = segments.size() > 1 ? segments[1].address - first.End() : 1;
        first.bytes.resize(first.bytes.size() + gap, 0xFF);
        if (change == Change::GapFilledOtherwise)
            first.bytes[first.bytes.size() - 1 - rng() % gap] = 0x00;
        break;
    }
    }
    return segments;
}

class AgreesWithSrecCmp : public testing::Test {
  protected:
    void SetUp() override {
        if (!SrecCmpInstalled())
            GTEST_SKIP() << "srec_cmp is not installed (Debian package srecord; "
                            "scripts/install-deps installs it)";
        std::string name =
            (std::filesystem::temp_directory_path() / "kelvo-compare-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(name.data()));
        folder_ = name;
    }
    void TearDown() override {
        if (!folder_.empty())
            std::filesystem::remove_all(folder_);
    }

    // Writes the image in a random format and record size; the arguments naming it for kelvo
    // and for srec_cmp.
    std::pair<std::string, std::vector<std::string>>
    Write(const Image& image, const std::string& name, std::mt19937& rng) {
        const std::string path = (std::filesystem::path(folder_) / name).string();
        const unsigned kind = rng() % (image.Segments().size() == 1 ? 3 : 2);
        const int recordSize = 1 + static_cast<int>(rng() % 250);
        if (kind == 2) {
            WriteImageFile(image, ImageFormat::Binary, {}, path);
            const std::string address = std::to_string(image.Segments().front().address);
            return {path + "@" + address, {path, "-binary", "-offset", address}};
        }
        const ImageFormat format = kind == 0 ? ImageFormat::IntelHex : ImageFormat::SRecord;
        WriteImageFile(image, format, {recordSize, 0xFF}, path);
        return {path, {path, kind == 0 ? "-intel" : "-motorola"}};
    }

    std::string folder_;
};

TEST_F(AgreesWithSrecCmp, SameVerdictOnRandomImages) {
    const unsigned seed = Seed();
    std::printf("srec_cmp agreement: seed %u (KELVO_SEED=%u replays it)\n", seed, seed);
    std::mt19937 rng(seed);
    constexpr Change kChanges[] = {Change::None,     Change::OneByte,   Change::ByteLess,
                                   Change::ByteMore, Change::GapFilled, Change::GapFilledOtherwise};
    for (int trial = 0; trial < 60; ++trial) {
        const Change change = kChanges[trial % std::size(kChanges)];
        const std::vector<Segment> segmentsA = RandomSegments(rng);
        const Image a{std::vector<Segment>(segmentsA)};
        const Image b{Changed(segmentsA, change, rng)};
        const bool fill = change == Change::GapFilled || change == Change::GapFilledOtherwise;
        const auto [kelvoA, srecA] = Write(a, "a" + std::to_string(trial), rng);
        const auto [kelvoB, srecB] = Write(b, "b" + std::to_string(trial), rng);
        SCOPED_TRACE("seed " + std::to_string(seed) + ", trial " + std::to_string(trial) + ": " +
                     kelvoA + " " + kelvoB);

        std::vector<std::string> kelvo{KELVO_CLI, "image", "compare", kelvoA, kelvoB};
        // srec_cmp fills each image over the span of both, which is what a fill byte in every
        // gap amounts to.
        std::vector<std::string> srecCmp{"srec_cmp"};
        const Address low = std::min(a.Span().first, b.Span().first);
        const Address end = std::max(a.Span().last, b.Span().last) + 1;
        for (const std::vector<std::string>* input : {&srecA, &srecB}) {
            srecCmp.insert(srecCmp.end(), input->begin(), input->end());
            if (fill)
                srecCmp.insert(srecCmp.end(),
                               {"-fill", "0xFF", std::to_string(low), std::to_string(end)});
        }
        if (fill)
            kelvo.insert(kelvo.end(), {"--fill", "0xFF"});
        const int ours = RunProgram(kelvo).status;
        const int theirs = RunProgram(srecCmp).status;
        ASSERT_TRUE(ours == 0 || ours == 1) << "kelvo status " << ours;
        EXPECT_EQ(ours == 0, theirs == 0) << "kelvo status " << ours << ", srec_cmp " << theirs;
        // Every change but a gap filled with the fill byte is a difference.
        EXPECT_EQ(ours, change == Change::None || change == Change::GapFilled ? 0 : 1);
    }
}

} // namespace
} // namespace kelvo
