/*
 * Transforms whole images: shifting addresses, keeping or dropping address ranges, filling gaps,
 * removing runs of a fill byte, taking one byte lane from interleaved memory, and reversing the
 * bytes of words. Each function takes the image by value; most pull the segments out with
 * TakeSegments so that their memory can be moved or trimmed instead of copied, build a new segment
 * list in address order and wrap it in a new Image. The start address is carried over, and only
 * Offset moves it. Union, LastOf and the careful comparisons keep ranges that reach the last
 * address from wrapping to 0.
 */
#include "core/image/image_operations.h"

#include <algorithm>
#include <limits>

#include "core/image/image_file.h"

namespace kelvo {
namespace {

// The ranges sorted and joined where they overlap or touch.
[[nodiscard]] std::vector<AddressRange> Union(std::span<const AddressRange> ranges) {
    // Sorted by first address only; the join below makes the result sorted, disjoint and not
    // touching. An empty input gives an empty result.
    std::vector<AddressRange> sorted(ranges.begin(), ranges.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const AddressRange& a, const AddressRange& b) { return a.first < b.first; });
    std::vector<AddressRange> joined;
    for (const AddressRange& range : sorted) {
        // A range already reaching the last address swallows every later one; without this test
        // last + 1 would wrap to 0 and [0x20, 0x30] after [0x10, max] would stay separate.
        // Touching ranges join too: [0, 9] and [10, 20] give [0, 20].
        if (!joined.empty() && (joined.back().last == std::numeric_limits<Address>::max() ||
                                range.first <= joined.back().last + 1))
            joined.back().last = std::max(joined.back().last, range.last);
        else
            joined.push_back(range);
    }
    return joined;
}

// The last address of a segment: its End() is 0 when it ends at the last address.
[[nodiscard]] Address LastOf(const Segment& segment) {
    // The segment must not be empty, or the size minus 1 wraps.
    return segment.address + (segment.bytes.size() - 1);
}

// The part of a segment inside [first, last]. When no later range needs the segment, a part
// that starts where it starts takes its memory rather than a copy.
void KeepPart(Segment& segment, Address first, Address last, bool lastUse,
              std::vector<Segment>& kept) {
    // The part is the overlap of the segment and the range; none when from passes to.
    const Address from = std::max(first, segment.address);
    const Address to = std::min(last, LastOf(segment));
    if (from > to)
        return;
    // Example: a segment from 0x100 to 0x1FF kept from 0x100 to 0x17F on its last use is cut to
    // 0x80 bytes and moved whole. The segment is left moved-from, so the caller must stop using
    // it, which Crop's break does.
    if (lastUse && from == segment.address) {
        segment.bytes.resize(to - from + 1);
        kept.push_back(std::move(segment));
        return;
    }
    // Otherwise the overlap is copied, and the segment stays whole for later ranges.
    const auto begin = segment.bytes.begin() + static_cast<std::ptrdiff_t>(from - segment.address);
    kept.push_back({from, {begin, begin + static_cast<std::ptrdiff_t>(to - from + 1)}});
}

// The last address of the gap that starts at `first`.
[[nodiscard]] Address GapLast(const std::vector<AddressRange>& gaps, Address first) {
    // Callers pass only addresses that start a gap, so the search always finds a gap starting
    // exactly there.
    const auto gap = std::lower_bound(
        gaps.begin(), gaps.end(), first,
        [](const AddressRange& range, Address address) { return range.first < address; });
    return gap->last;
}

} // namespace

Image Offset(Image image, std::int64_t offset) {
    const bool down = offset < 0;
    // The offset's magnitude, taken by unsigned negation when moving down.
    const Address distance =
        down ? Address{0} - static_cast<Address>(offset) : static_cast<Address>(offset);
    // The lowest address moved out of range is named, data before the start address.
    std::optional<Address> outside;
    // With segments in ascending order, only the first one can pass below 0 when moving down.
    if (down && !image.Empty() && image.Segments().front().address < distance)
        outside = image.Segments().front().address;
    const Address highestKept = std::numeric_limits<Address>::max() - distance;
    if (!down)
        for (const Segment& segment : image.Segments())
            if (LastOf(segment) > highestKept) {
                // The first segment passing the top is named by its first address that moves past
                // it: a segment starting below highestKept + 1 is named at highestKept + 1.
                outside = std::max(segment.address, highestKept + 1);
                break;
            }
    const bool startOutside =
        image.start && (down ? *image.start < distance : *image.start > highestKept);
    const std::string where = down ? " below 0" : " past the last address";
    // When both the start address and data leave the range, the lower of the two is reported.
    // Everything is checked before any address changes, so a throw leaves the input untouched.
    if (startOutside && (!outside || *image.start < *outside))
        throw ImageError("the offset moves the start address " + FormatAddress(*image.start) +
                         where);
    if (outside)
        throw ImageError("the offset moves " + FormatAddress(*outside) + where);
    const std::optional<Address> start = image.start;
    // The start is saved first, since the result is a new Image; one shift for all keeps the
    // segments in order.
    std::vector<Segment> segments = image.TakeSegments();
    for (Segment& segment : segments)
        segment.address = down ? segment.address - distance : segment.address + distance;
    Image result(std::move(segments));
    if (start)
        result.start = down ? *start - distance : *start + distance;
    return result;
}

Image Crop(Image image, std::span<const AddressRange> ranges) {
    // Sorted, disjoint ranges; none at all give an empty image.
    const std::vector<AddressRange> kept = Union(ranges);
    const std::optional<Address> start = image.start;
    std::vector<Segment> segments;
    for (Segment& segment : image.TakeSegments()) {
        for (std::size_t i = 0; i < kept.size(); ++i) {
            // The segment's memory may be taken only when no later range starts inside it.
            const bool lastUse = i + 1 == kept.size() || kept[i + 1].first > LastOf(segment);
            KeepPart(segment, kept[i].first, kept[i].last, lastUse, segments);
            // The next range starts past the segment, so no later range can overlap it; this also
            // stops any use of a segment just moved out.
            if (lastUse && kept[i].last >= segment.address)
                break;
        }
    }
    Image result(std::move(segments));
    result.start = start;
    return result;
}

Image Exclude(Image image, std::span<const AddressRange> ranges) {
    // The complement of the excluded ranges, cropped to.
    std::vector<AddressRange> kept;
    Address from = 0;
    bool open = true;
    // Example: excluding [0x100, 0x1FF] and [0x200, 0x2FF] joins them into [0x100, 0x2FF] and
    // keeps [0, 0xFF] and [0x300, max]. A range starting at 0 adds no piece before it.
    for (const AddressRange& range : Union(ranges)) {
        if (range.first > from)
            kept.push_back({from, range.first - 1});
        // A range reaching the last address leaves nothing after it, and from = last + 1 would
        // wrap to 0.
        if (range.last == std::numeric_limits<Address>::max()) {
            open = false;
            break;
        }
        from = range.last + 1;
    }
    if (open)
        kept.push_back({from, std::numeric_limits<Address>::max()});
    return Crop(std::move(image), kept);
}

Image Fill(Image image, std::uint8_t byte, std::optional<AddressRange> range) {
    // Without a range the image's span is filled; an empty image is returned as it is.
    if (!range) {
        if (image.Empty())
            return image;
        range = image.Span();
    }
    const std::optional<Address> start = image.start;
    std::vector<Segment> segments = image.TakeSegments();
    // The gaps inside the range, first counted so that a huge fill is refused before any memory
    // is taken.
    std::vector<AddressRange> gaps;
    Address at = range->first;
    bool done = false;
    for (const Segment& segment : segments) {
        if (LastOf(segment) < at)
            continue;
        if (segment.address > range->last)
            break;
        if (segment.address > at)
            gaps.push_back({at, segment.address - 1});
        // A segment covering the range's end leaves no trailing gap; stopping here also keeps at =
        // LastOf + 1 from wrapping when it ends at the last address.
        if (LastOf(segment) >= range->last) {
            done = true;
            break;
        }
        at = LastOf(segment) + 1;
    }
    if (!done && at <= range->last)
        gaps.push_back({at, range->last});
    // Sizes counted without Size(), which is 0 for the whole address space.
    std::uint64_t filled = 0;
    for (const AddressRange& gap : gaps) {
        // A difference of kMaxFilledBytes or more means a gap larger than the limit. Filling [0,
        // max] on an empty image throws here instead of counting a size that wraps.
        const bool tooLarge = gap.last - gap.first >= kMaxFilledBytes;
        if (!tooLarge)
            filled += gap.last - gap.first + 1;
        if (tooLarge || filled > kMaxFilledBytes)
            throw ImageError("filling " + FormatRange(*range) + " would add more than " +
                             std::to_string(kMaxFilledBytes) + " bytes; fill a smaller range");
    }
    // The segments and the filled gaps in address order; touching ones become one segment whose
    // memory is taken once, at its final size.
    std::vector<Segment> pieces;
    std::size_t next = 0;
    for (const AddressRange& gap : gaps) {
        while (next < segments.size() && segments[next].address < gap.first)
            pieces.push_back(std::move(segments[next++]));
        // A gap enters the list as an empty segment; an empty bytes vector marks a gap below,
        // whose end comes from GapLast.
        pieces.push_back({gap.first, {}});
    }
    while (next < segments.size())
        pieces.push_back(std::move(segments[next++]));
    std::vector<Segment> joined;
    for (std::size_t first = 0; first < pieces.size();) {
        std::size_t last = first;
        // The last address of each piece of the block.
        std::vector<Address> lasts;
        for (std::size_t i = first;; ++i) {
            const bool isGap = pieces[i].bytes.empty();
            const Address pieceLast = isGap ? GapLast(gaps, pieces[i].address) : LastOf(pieces[i]);
            lasts.push_back(pieceLast);
            last = i;
            // A block ends at the last piece, at a piece reaching the last address, where +1 would
            // wrap, or before a piece that does not touch. Example: a segment 0x00 to 0x0F, a gap
            // 0x10 to 0x1F and a segment 0x20 to 0x2F form one block of 0x30 bytes.
            if (i + 1 == pieces.size() || pieceLast == std::numeric_limits<Address>::max() ||
                pieces[i + 1].address != pieceLast + 1)
                break;
        }
        Segment block = std::move(pieces[first]);
        const Address blockStart = block.address;
        const bool startsWithGap = block.bytes.empty();
        // The block's full size is reserved once, so later appends never reallocate.
        block.bytes.reserve(lasts.back() - blockStart + 1);
        if (startsWithGap)
            block.bytes.assign(lasts[0] - blockStart + 1, byte);
        for (std::size_t i = first + 1; i <= last; ++i) {
            if (pieces[i].bytes.empty())
                block.bytes.resize(lasts[i - first] - blockStart + 1, byte);
            else
                AppendBytes(block.bytes, pieces[i].bytes);
            // Frees each piece's memory as soon as it has been copied, keeping the peak lower.
            SegmentBytes().swap(pieces[i].bytes);
        }
        joined.push_back(std::move(block));
        first = last + 1;
    }
    Image result(std::move(joined));
    result.start = start;
    return result;
}

Image Unfill(Image image, std::uint8_t byte, std::uint64_t minLength) {
    const std::optional<Address> start = image.start;
    std::vector<Segment> kept;
    for (Segment& segment : image.TakeSegments()) {
        // A reference into the segment, used only while the segment has not been moved.
        const SegmentBytes& bytes = segment.bytes;
        // The parts between the runs removed, as offsets into the segment.
        std::vector<std::pair<std::size_t, std::size_t>> parts;
        std::size_t from = 0;
        for (std::size_t at = 0; at < bytes.size();) {
            if (bytes[at] != byte) {
                ++at;
                continue;
            }
            // The run is every repeat of the byte from `at` on.
            const std::size_t runEnd = static_cast<std::size_t>(
                std::find_if(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(),
                             [byte](std::uint8_t value) { return value != byte; }) -
                bytes.begin());
            // Only runs of at least minLength bytes are removed. Example: 11 FF FF FF 22 with byte
            // 0xFF and minLength 3 keeps offsets 0 to 1 and 4 to 5 as two segments; with minLength
            // 4 the segment stays whole.
            if (runEnd - at >= minLength) {
                parts.emplace_back(from, at);
                from = runEnd;
            }
            at = runEnd;
        }
        // A removed run always ends past offset 0, so from == 0 means nothing was removed and the
        // segment is moved whole.
        if (from == 0) {
            kept.push_back(std::move(segment));
            continue;
        }
        parts.emplace_back(from, bytes.size());
        for (const auto& [first, end] : parts)
            if (end > first)
                kept.push_back({segment.address + first,
                                {bytes.begin() + static_cast<std::ptrdiff_t>(first),
                                 bytes.begin() + static_cast<std::ptrdiff_t>(end)}});
    }
    Image result(std::move(kept));
    result.start = start;
    return result;
}

Image Split(Image image, unsigned width, unsigned index) {
    const std::optional<Address> start = image.start;
    std::vector<Segment> lanes;
    // Segments are read in place, and each lane's bytes are copied out of them.
    for (const Segment& segment : image.Segments()) {
        // The offset of the segment's first byte of the lane, counted without passing the
        // last address.
        const std::uint64_t first = (index + width - segment.address % width) % width;
        if (first >= segment.bytes.size())
            continue;
        Segment lane;
        // Address 0x1005 with width 4 becomes 0x401 in the lane.
        lane.address = (segment.address + first) / width;
        // The lane takes every width-th byte from `first` on: for 10 bytes from 0x1002, (10 - 1 -
        // 3) / 4 + 1 = 2, the bytes at 0x1005 and 0x1009.
        lane.bytes.resize((segment.bytes.size() - 1 - first) / width + 1);
        for (std::size_t i = 0; i < lane.bytes.size(); ++i)
            lane.bytes[i] = segment.bytes[first + i * width];
        lanes.push_back(std::move(lane));
    }
    Image result(std::move(lanes));
    result.start = start;
    return result;
}

Image ByteSwap(Image image, unsigned width) {
    const std::optional<Address> start = image.start;
    // Relies on width being a power of two, so that XOR with width - 1 mirrors an address within
    // its word: with width 4, 0x1003 becomes 0x1000.
    const Address mask = width - 1;
    std::vector<Segment> pieces;
    for (Segment& segment : image.TakeSegments()) {
        // The bytes before the first whole word and after the last one, each moved on its own;
        // a segment inside one word is all head.
        const std::size_t head =
            std::min<std::size_t>((width - segment.address % width) % width, segment.bytes.size());
        const std::size_t tail =
            head == segment.bytes.size() ? 0 : (segment.bytes.size() - head) % width;
        const auto moved = [&](std::size_t from, std::size_t count) {
            // The bytes of one word, reversed, start where the last of them goes.
            const Address at = (segment.address + from + count - 1) ^ mask;
            const auto begin = segment.bytes.begin() + static_cast<std::ptrdiff_t>(from);
            Segment piece{at, {begin, begin + static_cast<std::ptrdiff_t>(count)}};
            std::reverse(piece.bytes.begin(), piece.bytes.end());
            pieces.push_back(std::move(piece));
        };
        if (head > 0)
            moved(0, head);
        if (tail > 0)
            moved(segment.bytes.size() - tail, tail);
        // A segment holding no whole word is all head and tail, and is dropped once its pieces are
        // made.
        if (head + tail == segment.bytes.size())
            continue;
        const Address whole = segment.address + head;
        // The tail is dropped before the head is erased, since tail was measured on the full
        // segment.
        segment.bytes.resize(segment.bytes.size() - tail);
        segment.bytes.erase(segment.bytes.begin(),
                            segment.bytes.begin() + static_cast<std::ptrdiff_t>(head));
        for (std::size_t word = 0; word < segment.bytes.size(); word += width)
            std::reverse(segment.bytes.begin() + static_cast<std::ptrdiff_t>(word),
                         segment.bytes.begin() + static_cast<std::ptrdiff_t>(word + width));
        segment.address = whole;
        pieces.push_back(std::move(segment));
    }
    // Head and tail pieces are pushed before the whole words they sit around, and can land between
    // other segments, so the list is sorted by address before it becomes an image.
    std::sort(pieces.begin(), pieces.end(),
              [](const Segment& a, const Segment& b) { return a.address < b.address; });
    Image result(std::move(pieces));
    result.start = start;
    return result;
}

} // namespace kelvo
