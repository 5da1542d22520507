#include "core/image/image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include <sys/mman.h>
#include <unistd.h>

#include "core/image/pages.h"

namespace kelvo {

void AppendBytes(SegmentBytes& to, std::span<const std::uint8_t> bytes) {
    const std::size_t held = to.size();
    to.resize(held + bytes.size());
    if (!bytes.empty())
        std::memcpy(to.data() + held, bytes.data(), bytes.size());
}

Image::Image(std::vector<Segment> sorted) {
    for (Segment& segment : sorted) {
        if (segment.bytes.empty())
            continue;
        if (!segments_.empty() && segments_.back().End() == segment.address) {
            SegmentBytes& joined = segments_.back().bytes;
            AppendBytes(joined, segment.bytes);
        } else {
            segments_.push_back(std::move(segment));
        }
    }
}

std::uint64_t Image::Size() const {
    std::uint64_t size = 0;
    for (const Segment& segment : segments_)
        size += segment.bytes.size();
    return size;
}

AddressRange Image::Span() const {
    return {segments_.front().address, segments_.back().End() - 1};
}

std::vector<AddressRange> Image::Ranges() const {
    std::vector<AddressRange> ranges;
    for (const Segment& segment : segments_)
        ranges.push_back({segment.address, segment.End() - 1});
    return ranges;
}

std::vector<AddressRange> Image::Gaps() const {
    std::vector<AddressRange> gaps;
    for (std::size_t i = 1; i < segments_.size(); ++i)
        gaps.push_back({segments_[i - 1].End(), segments_[i].address - 1});
    return gaps;
}

std::optional<std::span<const std::uint8_t>> Image::Bytes(AddressRange range) const {
    const auto after = std::upper_bound(
        segments_.begin(), segments_.end(), range.first,
        [](Address address, const Segment& segment) { return address < segment.address; });
    if (after == segments_.begin())
        return std::nullopt;
    const Segment& segment = *std::prev(after);
    // The segment's last address, as End() is 0 for data up to the last address.
    if (range.last > segment.address + (segment.bytes.size() - 1))
        return std::nullopt;
    return std::span<const std::uint8_t>(segment.bytes)
        .subspan(range.first - segment.address, range.Size());
}

void Image::Overwrite(Address address, std::span<const std::uint8_t> bytes) {
    if (bytes.empty())
        return;
    // Last addresses, both included: data may end at the last address, where an end wraps to 0.
    const Address last = address + (bytes.size() - 1);
    const auto lastOf = [](const Segment& segment) {
        return segment.address + (segment.bytes.size() - 1);
    };
    // A value stored inside data or right after it is written in place, copying nothing else.
    auto after =
        std::upper_bound(segments_.begin(), segments_.end(), address,
                         [](Address at, const Segment& segment) { return at < segment.address; });
    if (after != segments_.begin()) {
        Segment& segment = *std::prev(after);
        if (last <= lastOf(segment)) {
            std::copy(bytes.begin(), bytes.end(),
                      segment.bytes.begin() +
                          static_cast<std::ptrdiff_t>(address - segment.address));
            return;
        }
        const bool nextClear =
            after == segments_.end() ||
            (last != std::numeric_limits<Address>::max() && after->address > last + 1);
        if (address == segment.End() && address != 0 && nextClear) {
            AppendBytes(segment.bytes, bytes);
            return;
        }
    }
    // Outside the written range the image keeps its bytes; inside, the new ones win.
    std::vector<Segment> kept;
    for (Segment& segment : segments_) {
        if (lastOf(segment) < address || segment.address > last) {
            kept.push_back(std::move(segment));
            continue;
        }
        if (segment.address < address)
            kept.push_back(
                {segment.address,
                 {segment.bytes.begin(),
                  segment.bytes.begin() + static_cast<std::ptrdiff_t>(address - segment.address)}});
        if (lastOf(segment) > last)
            kept.push_back(
                {last + 1,
                 {segment.bytes.begin() + static_cast<std::ptrdiff_t>(last + 1 - segment.address),
                  segment.bytes.end()}});
    }
    kept.push_back({address, {bytes.begin(), bytes.end()}});
    std::sort(kept.begin(), kept.end(),
              [](const Segment& a, const Segment& b) { return a.address < b.address; });
    const std::optional<Address> keptStart = start;
    std::string keptHeader = std::move(header);
    *this = Image(std::move(kept));
    start = keptStart;
    header = std::move(keptHeader);
}

void ImageBuilder::Add(Address address, std::span<const std::uint8_t> bytes) {
    if (bytes.empty())
        return;
    // A run ending at the last address has End() 0: data at 0 does not continue it.
    if (!runs_.empty() && runs_.back().End() == address && address != 0) {
        SegmentBytes& run = runs_.back().bytes;
        AppendBytes(run, bytes);
        if (run.size() > populated_)
            TakePagesAhead(run);
        return;
    }
    Run run;
    run.address = address;
    if (runs_.empty())
        run.bytes.reserve(expected_);
    AppendBytes(run.bytes, bytes);
    runs_.push_back(std::move(run));
    populated_ = 0;
}

void ImageBuilder::TakePagesAhead(SegmentBytes& run) {
    // A megabyte ahead: bench/README.md, "kelvo image against srec_cat".
    constexpr std::size_t kAhead = std::size_t{1} << 20;
    const std::size_t to = std::min(run.capacity(), run.size() + kAhead);
    TakePages(run.data() + run.size(), to - run.size());
    populated_ = to;
}

void ImageBuilder::Add(Image image, std::string source) {
    if (image.start && !start)
        start = image.start;
    if (header.empty())
        header = std::move(image.header);
    std::size_t index = 0;
    if (!source.empty()) {
        index = sources_.size();
        sources_.push_back(std::move(source));
    }
    for (Segment& segment : image.TakeSegments())
        runs_.push_back({std::move(segment), index});
}

std::string ImageBuilder::Sources(std::size_t first, std::size_t second) const {
    if (first > second)
        std::swap(first, second);
    if (sources_[first] == sources_[second])
        return sources_[first];
    return sources_[first] + " and " + sources_[second];
}

namespace {

// Appends `from` to `to` a megabyte at a time, giving the pages of `from` back to the system as
// they are copied: the pages `to` grows into are then the ones just given back, cheaper to take
// than fresh ones, and the two copies never take memory at once.
void MoveBytes(SegmentBytes& from, SegmentBytes& to) {
    // A megabyte a step: bench/README.md, "kelvo image against srec_cat".
    constexpr std::size_t kStep = std::size_t{1} << 20;
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(from.data());
    // The page holding the first byte may hold the allocator's own data too: it is kept.
    std::uintptr_t released = (start + page) & ~(page - 1);
    for (std::size_t at = 0; at < from.size(); at += kStep) {
        const std::size_t size = std::min(kStep, from.size() - at);
        AppendBytes(to, std::span<const std::uint8_t>(from).subspan(at, size));
        const std::uintptr_t copied = (start + at + size) & ~(page - 1);
        if (copied > released) {
            madvise(reinterpret_cast<void*>(released), copied - released, MADV_DONTNEED);
            released = copied;
        }
    }
    from = {};
}

} // namespace

void ImageBuilder::Append(ImageBuilder later) {
    if (later.start)
        start = later.start;
    if (header.empty())
        header = std::move(later.header);
    const std::size_t first = sources_.size();
    sources_.insert(sources_.end(), later.sources_.begin(), later.sources_.end());
    for (Run& run : later.runs_) {
        run.source += first;
        if (!runs_.empty() && runs_.back().End() == run.address && run.address != 0)
            MoveBytes(run.bytes, runs_.back().bytes);
        else
            runs_.push_back(std::move(run));
    }
}

void ImageBuilder::Move(Address distance) {
    for (Run& run : runs_)
        run.address += distance;
}

Image ImageBuilder::Build() {
    std::stable_sort(runs_.begin(), runs_.end(),
                     [](const Run& a, const Run& b) { return a.address < b.address; });
    // Last addresses rather than ends: data may end at the last address, where End() is 0.
    const auto lastOf = [](const Segment& segment) {
        return segment.address + (segment.bytes.size() - 1);
    };
    std::vector<Segment> merged;
    // Where each piece of the last merged segment came from, by the address it starts at.
    std::vector<std::pair<Address, std::size_t>> owners;
    for (Run& run : runs_) {
        if (run.bytes.empty())
            continue;
        if (merged.empty() ||
            (run.address > lastOf(merged.back()) && run.address - lastOf(merged.back()) > 1)) {
            owners.assign(1, {run.address, run.source});
            merged.push_back(std::move(run));
            continue;
        }
        Segment& last = merged.back();
        const Address lastEnd = lastOf(last);
        const Address runEnd = lastOf(run);
        // The run starts inside or right after the last segment: the shared part must agree.
        if (run.address <= lastEnd) {
            const Address overlapEnd = std::min(lastEnd, runEnd);
            for (Address at = run.address;; ++at) {
                if (last.bytes[at - last.address] != run.bytes[at - run.address]) {
                    // The difference is named within the piece of one source.
                    const auto owner = std::prev(std::upper_bound(
                        owners.begin(), owners.end(), at,
                        [](Address address, const auto& piece) { return address < piece.first; }));
                    const Address pieceEnd =
                        std::next(owner) == owners.end() ? lastEnd : std::next(owner)->first - 1;
                    Address lastDifferent = at;
                    for (Address next = at; next < std::min(overlapEnd, pieceEnd);) {
                        ++next;
                        if (last.bytes[next - last.address] != run.bytes[next - run.address])
                            lastDifferent = next;
                    }
                    throw ImageError(Sources(owner->second, run.source) + ": different bytes at " +
                                     FormatRange({at, lastDifferent}));
                }
                if (at == overlapEnd)
                    break;
            }
        }
        if (runEnd > lastEnd) {
            owners.emplace_back(lastEnd + 1, run.source);
            AppendBytes(last.bytes, std::span<const std::uint8_t>(run.bytes).subspan(
                                        static_cast<std::size_t>(lastEnd + 1 - run.address)));
        }
    }
    runs_.clear();
    Image image(std::move(merged));
    image.start = start;
    image.header = header;
    return image;
}

std::string FormatAddress(Address address) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(address));
    return text;
}

std::string FormatRange(AddressRange range) {
    return FormatAddress(range.first) + "-" + FormatAddress(range.last);
}

} // namespace kelvo
