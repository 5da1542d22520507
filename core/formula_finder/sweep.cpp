/*
 * Turns sample and checksum texts into bytes and target values, computes one reference CRC
 * candidate, and gathers every init/polynomial pair matching the first checksum.
 * FirstChecksumMatches splits the polynomials into groups of kLanes. Advance solves groups on the
 * caller's thread while a helper thread claims groups from the same atomic counter. Once every
 * group is claimed and the helper is joined, it buckets the matches by init for PolysFor and
 * SecondFor, which see nothing until Advance has returned true.
 */
#include "core/formula_finder/sweep.h"

#include <utility>

#include "core/checksum_panel/panel_checksums.h"
#include "core/digit_filters.h"
#include "core/number_text.h"

namespace kelvo {

FedSample ReadFedSample(std::string_view text, FormulaSweep sweep) {
    FedSample sample;
    // Integer division drops a last odd character: five characters give two bytes.
    const std::size_t count = text.size() / 2;
    sample.bytes.reserve(count);
    for (std::size_t n = 0; n < count; ++n) {
        // For the rotated sweep the pairs are read backwards: with count 3, n = 0 reads characters
        // 4-5.
        const std::size_t k = sweep == FormulaSweep::RotatedCrc8 ? count - 1 - n : n;
        const int high = HexDigitValue(text[2 * k]);
        const int low = HexDigitValue(text[2 * k + 1]);
        if (high < 0 || low < 0) {
            sample.badPair = "$" + std::string(text.substr(2 * k, 2));
            break;
        }
        sample.bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return sample;
}

std::uint32_t CandidateCrc(FormulaSweep sweep, std::uint32_t init, std::uint32_t poly,
                           std::span<const std::uint8_t> bytes) {
    // The polynomial's hex text, two or four digits wide, is built only if a byte feeder asks the
    // box for it.
    LazyPolynomial box(
        [&] { return FormatHex(static_cast<std::int32_t>(poly), SweepDigits(sweep)); });
    if (sweep == FormulaSweep::Crc16) {
        for (std::uint8_t byte : bytes)
            init = Crc16FeedByte(init, byte, box);
        return init;
    }
    // CRC-8 keeps an 8-bit register, so only init's low byte counts.
    auto reg = static_cast<std::uint8_t>(init);
    for (std::uint8_t byte : bytes)
        reg = Crc8FeedByte(reg, byte, box);
    return reg;
}

std::optional<std::uint32_t> ChecksumValue(std::string_view text, int digits) {
    if (text.size() != static_cast<std::size_t>(digits))
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        const int digit = HexDigitValue(c);
        // "3ebb" gives no value while "3EBB" gives 0x3EBB.
        if (digit < 0 || (c >= 'a' && c <= 'f'))
            return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

FirstChecksumMatches::FirstChecksumMatches(FormulaSweep sweep, std::vector<std::uint8_t> bytes,
                                           std::optional<std::uint32_t> target,
                                           std::uint32_t firstInit,
                                           std::vector<std::uint8_t> secondBytes,
                                           std::optional<std::uint32_t> secondTarget)
    : sweep_(sweep), bytes_(std::move(bytes)), secondBytes_(std::move(secondBytes)),
      target_(target), secondTarget_(secondTarget), firstInit_(firstInit),
      groups_(target ? (SweepLast(sweep) + 1) / kLanes : 0), found_(groups_) {}

FirstChecksumMatches::~FirstChecksumMatches() {
    // Makes the helper leave its loop after its current group, so the join does not wait for the
    // whole sweep.
    stop_ = true;
    if (helper_.joinable())
        helper_.join();
}

void FirstChecksumMatches::SolveGroups(bool once) {
    const LaneFrames frames{sweep_ == FormulaSweep::Crc16 ? 16 : 8, bytes_, target_, secondBytes_,
                            secondTarget_};
    while (!stop_) {
        // The atomic increment hands each thread distinct groups; a claim past the last one ends
        // the loop.
        const std::uint32_t group = nextGroup_++;
        if (group >= groups_)
            return;
        SolveLaneGroup(frames, group, firstInit_, found_[group]);
        if (once)
            return;
    }
}

bool FirstChecksumMatches::Advance(std::uint32_t polys) {
    if (!offsets_.empty())
        return true;
    // The helper starts once, and only when there is more than one group.
    if (groups_ > 1 && !helper_.joinable())
        helper_ = std::thread([this] { SolveGroups(false); });
    // Work goes in whole groups: a `polys` below kLanes still solves one group.
    for (std::uint32_t solved = 0; solved < polys && nextGroup_ < groups_; solved += kLanes)
        SolveGroups(true);
    if (nextGroup_ < groups_)
        return false;
    // Claimed is not finished: the join waits for the helper's last group so found_ is complete.
    if (helper_.joinable())
        helper_.join();
    // Bucket by init; the groups are in polynomial order, so each bucket stays ascending.
    const std::uint32_t last = SweepLast(sweep_);
    // Counting sort: each init's count goes to slot init + 1, and the prefix sums give each init's
    // start. Matches at inits 0, 0 and 2 give offsets 0, 2, 2, 3, ...
    offsets_.assign(last + 2, 0);
    std::size_t count = 0;
    for (const auto& group : found_) {
        count += group.size();
        for (const LaneMatch& match : group)
            ++offsets_[match.init + 1u];
    }
    for (std::size_t i = 1; i < offsets_.size(); ++i)
        offsets_[i] += offsets_[i - 1];
    polys_.resize(count);
    seconds_.resize(count);
    // One write cursor per init, starting where its bucket starts.
    std::vector<std::uint32_t> fill(offsets_.begin(), offsets_.end() - 1);
    for (auto& group : found_) {
        for (const LaneMatch& match : group) {
            const std::uint32_t at = fill[match.init]++;
            polys_[at] = match.poly;
            seconds_[at] = match.second ? 1 : 0;
        }
        // Frees the group's matches once they are copied.
        group = {};
    }
    return true;
}

std::span<const std::uint16_t> FirstChecksumMatches::PolysFor(std::uint32_t init) const {
    // Also empty before Advance has finished, as offsets_ is still empty.
    if (init + 1 >= offsets_.size())
        return {};
    return std::span(polys_).subspan(offsets_[init], offsets_[init + 1] - offsets_[init]);
}

std::span<const std::uint8_t> FirstChecksumMatches::SecondFor(std::uint32_t init) const {
    if (init + 1 >= offsets_.size())
        return {};
    return std::span(seconds_).subspan(offsets_[init], offsets_[init + 1] - offsets_[init]);
}

} // namespace kelvo
