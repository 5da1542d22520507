#include "core/image/image_compare.h"

#include <algorithm>
#include <limits>

namespace kelvo {
namespace {

constexpr Address kLastAddress = std::numeric_limits<Address>::max();

// The last address of a segment: End() wraps to 0 for one reaching the last address.
Address LastOf(const Segment& segment) {
    return segment.address + (segment.bytes.size() - 1);
}

// One image walked in address order: the segment holding an address, or the next one.
class Walk {
  public:
    explicit Walk(const Image& image) : segments_(image.Segments()) {}

    // Moves to the segment holding `at` or the first one after it.
    void MoveTo(Address at) {
        while (index_ < segments_.size() && LastOf(segments_[index_]) < at)
            ++index_;
    }
    [[nodiscard]] bool Holds(Address at) const {
        return index_ < segments_.size() && segments_[index_].address <= at;
    }
    // The last address that is like `at`: held when `at` is, a gap when it is not.
    [[nodiscard]] Address LastLike(Address at) const {
        if (Holds(at))
            return LastOf(segments_[index_]);
        return index_ < segments_.size() ? segments_[index_].address - 1 : kLastAddress;
    }
    // The byte at a held address.
    [[nodiscard]] std::uint8_t At(Address at) const {
        const Segment& segment = segments_[index_];
        return segment.bytes[static_cast<std::size_t>(at - segment.address)];
    }

  private:
    const std::vector<Segment>& segments_;
    std::size_t index_ = 0;
};

// Collects the differing addresses as runs: an address continuing the last run in the same way
// joins it.
class Runs {
  public:
    explicit Runs(std::size_t kept) : kept_(kept) {}

    void Add(DifferenceKind kind, AddressRange range, std::optional<std::uint8_t> a,
             std::optional<std::uint8_t> b) {
        if (open_ && open_->kind == kind && open_->range.last + 1 == range.first) {
            open_->range.last = range.last;
            return;
        }
        Close();
        open_ = ImageDifference{kind, range, a, b};
    }

    [[nodiscard]] ImageComparison Finish() {
        Close();
        return std::move(result_);
    }

  private:
    void Close() {
        if (!open_)
            return;
        if (result_.differences.size() < kept_)
            result_.differences.push_back(*open_);
        else
            ++result_.more;
        open_.reset();
    }

    std::size_t kept_;
    std::optional<ImageDifference> open_;
    ImageComparison result_;
};

// The addresses of [first, last] held by both images.
void CompareHeld(const Walk& a, const Walk& b, Address first, Address last, Runs& runs) {
    Address at = first;
    while (true) {
        while (a.At(at) == b.At(at)) {
            if (at == last)
                return;
            ++at;
        }
        const Address begin = at;
        const std::uint8_t byteA = a.At(at);
        const std::uint8_t byteB = b.At(at);
        while (at != last && a.At(at + 1) != b.At(at + 1))
            ++at;
        runs.Add(DifferenceKind::Differ, {begin, at}, byteA, byteB);
        if (at == last)
            return;
        ++at;
    }
}

// The addresses of [first, last] held by `held` only; without a fill byte every one differs.
void CompareOneSided(const Walk& held, DifferenceKind kind, Address first, Address last,
                     std::optional<std::uint8_t> fill, Runs& runs) {
    const auto bytes = [&](std::uint8_t byte) {
        return kind == DifferenceKind::OnlyA ? std::pair{std::optional(byte), fill}
                                             : std::pair{fill, std::optional(byte)};
    };
    if (!fill) {
        const auto [a, b] = bytes(held.At(first));
        runs.Add(kind, {first, last}, a, b);
        return;
    }
    for (Address at = first;; ++at) {
        if (held.At(at) != *fill) {
            const auto [a, b] = bytes(held.At(at));
            runs.Add(kind, {at, at}, a, b);
        }
        if (at == last)
            return;
    }
}

} // namespace

ImageComparison CompareImages(const Image& a, const Image& b, const CompareOptions& options) {
    const AddressRange window = options.range.value_or(AddressRange{0, kLastAddress});
    Walk walkA(a);
    Walk walkB(b);
    Runs runs(options.kept);
    // The addresses from `at` on, a piece at a time: each piece is held by both, by one or by
    // neither image.
    for (Address at = window.first;;) {
        walkA.MoveTo(at);
        walkB.MoveTo(at);
        const bool inA = walkA.Holds(at);
        const bool inB = walkB.Holds(at);
        const Address last = std::min({walkA.LastLike(at), walkB.LastLike(at), window.last});
        if (inA && inB)
            CompareHeld(walkA, walkB, at, last, runs);
        else if (inA)
            CompareOneSided(walkA, DifferenceKind::OnlyA, at, last, options.fill, runs);
        else if (inB)
            CompareOneSided(walkB, DifferenceKind::OnlyB, at, last, options.fill, runs);
        if (last == window.last)
            break;
        at = last + 1;
    }
    ImageComparison result = runs.Finish();
    result.startsAgree = a.start == b.start;
    return result;
}

bool HoldsData(const Image& image, AddressRange range) {
    Walk walk(image);
    walk.MoveTo(range.first);
    return walk.Holds(range.first) || walk.LastLike(range.first) < range.last;
}

} // namespace kelvo
