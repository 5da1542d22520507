#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace kelvo {

// Raised for an image that cannot be read, changed or written; what() is the one-line message
// shown to the user, naming the file and line where there is one.
class ImageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Addresses are kept wider than 32 bits so that an offset or an ELF file's addresses past 4 GiB
// are seen, and refused, where a format cannot hold them.
using Address = std::uint64_t;

// Both ends included.
struct AddressRange {
    Address first = 0;
    Address last = 0;
    [[nodiscard]] std::uint64_t Size() const { return last - first + 1; }
    friend bool operator==(const AddressRange&, const AddressRange&) = default;
};

// Makes elements without a value when none is given, so that a vector of bytes grows without
// clearing memory that is about to be written over: a binary file is read straight into it.
template <class T> struct UninitializedAllocator : std::allocator<T> {
    template <class U> struct rebind { using other = UninitializedAllocator<U>; };
    using std::allocator<T>::allocator;
    template <class U> void construct(U* at) noexcept { ::new (static_cast<void*>(at)) U; }
    template <class U, class... Arguments> void construct(U* at, Arguments&&... arguments) {
        ::new (static_cast<void*>(at)) U(std::forward<Arguments>(arguments)...);
    }
};

using SegmentBytes = std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>>;

// Appends `bytes` to `to` by memcpy: the vector's insert constructs byte by byte through the
// allocator, which is slow for the millions of records and the megabytes joined per image.
void AppendBytes(SegmentBytes& to, std::span<const std::uint8_t> bytes);

// Bytes from `address` on, without a gap.
struct Segment {
    Address address = 0;
    SegmentBytes bytes;
    [[nodiscard]] Address End() const { return address + bytes.size(); }
};

// A memory image: sorted segments that neither overlap nor touch, so it costs memory for its
// data and not for its address span, and a range without gaps lies in one segment.
class Image {
  public:
    Image() = default;
    // From segments sorted by address that do not overlap; touching ones are joined and empty
    // ones dropped.
    explicit Image(std::vector<Segment> sorted);

    [[nodiscard]] const std::vector<Segment>& Segments() const { return segments_; }
    [[nodiscard]] bool Empty() const { return segments_.empty(); }
    // The number of data bytes.
    [[nodiscard]] std::uint64_t Size() const;
    // From the lowest to the highest address holding data; the image must not be empty.
    [[nodiscard]] AddressRange Span() const;
    // The ranges holding data and the gaps between them.
    [[nodiscard]] std::vector<AddressRange> Ranges() const;
    [[nodiscard]] std::vector<AddressRange> Gaps() const;

    // The bytes of a range wholly held; nullopt when part of it holds no data.
    [[nodiscard]] std::optional<std::span<const std::uint8_t>> Bytes(AddressRange range) const;
    // The segments, leaving the image empty.
    [[nodiscard]] std::vector<Segment> TakeSegments() { return std::move(segments_); }
    // Sets bytes, over what was there; they end at the last address at the latest.
    void Overwrite(Address address, std::span<const std::uint8_t> bytes);

    // Where execution starts, when the file says.
    std::optional<Address> start;
    // The text of an S-record file's header record (S0); empty without one.
    std::string header;

  private:
    std::vector<Segment> segments_;
};

// Collects data in any order and makes an image of it. Bytes given twice for one address are
// fine when they agree; different ones end the build with an error naming the address range and
// where the two came from.
class ImageBuilder {
  public:
    // `source` names the data in the error message ("a.hex").
    explicit ImageBuilder(std::string source) : sources_{std::move(source)} {}
    void Add(Address address, std::span<const std::uint8_t> bytes);
    // The first run of data takes memory for this many bytes at once: address space only, as
    // pages never written cost nothing, and no run is copied as it grows.
    void Expect(std::size_t bytes) { expected_ = bytes; }
    // Takes the segments of an image whole; `source` names them in the error message when it is
    // given, so that a conflict between two inputs names those two. The first start address and
    // the first header given are kept, as srec_cat keeps them.
    void Add(Image image, std::string source = {});
    // Adds what `later` collected after what this builder has, as if it had been added here: a
    // run continuing this builder's last one is joined to it. Its start address, when it has
    // one, replaces this one's; its header is taken when this one has none.
    void Append(ImageBuilder later);
    // Moves the data collected so far up by `distance`.
    void Move(Address distance);
    // Throws ImageError("a.hex and b.hex: different bytes at 0x10-0x1F"), naming the first
    // difference's sources in the order they were added, or the builder's own once.
    [[nodiscard]] Image Build();

    std::optional<Address> start;
    std::string header;

  private:
    // Data and where it came from: an index into sources_.
    struct Run : Segment {
        std::size_t source = 0;
    };

    // Takes the pages the last run grows into next a megabyte at a time, cheaper than a fault
    // per page.
    void TakePagesAhead(SegmentBytes& run);
    [[nodiscard]] std::string Sources(std::size_t first, std::size_t second) const;

    // The builder's own name first, then those given with images.
    std::vector<std::string> sources_;
    // Runs of data in the order they came; each Add continuing the last run appends to it.
    std::vector<Run> runs_;
    std::size_t expected_ = 0;
    // The last run's bytes up to here have their pages.
    std::size_t populated_ = 0;
};

// "0x" and 8 uppercase hex digits (more when the address needs them).
[[nodiscard]] std::string FormatAddress(Address address);
// "0x08000000-0x0800FFFF".
[[nodiscard]] std::string FormatRange(AddressRange range);

} // namespace kelvo
