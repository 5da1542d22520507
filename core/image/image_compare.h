#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/image/image.h"

namespace kelvo {

// Where two images disagree: addresses holding different bytes in both, or data in one only.
enum class DifferenceKind { Differ, OnlyA, OnlyB };

// A run of consecutive addresses that all disagree in the same way. The bytes are those at
// `range.first`; an image without data there has none, unless a fill byte stands in for it.
struct ImageDifference {
    DifferenceKind kind = DifferenceKind::Differ;
    AddressRange range;
    std::optional<std::uint8_t> a;
    std::optional<std::uint8_t> b;
    friend bool operator==(const ImageDifference&, const ImageDifference&) = default;
};

struct CompareOptions {
    // Only the addresses inside it are compared.
    std::optional<AddressRange> range;
    // An address without data holds this byte, in both images.
    std::optional<std::uint8_t> fill;
    // The differences kept; the rest are only counted.
    std::size_t kept = 20;
};

struct ImageComparison {
    // The first `kept` differences in address order.
    std::vector<ImageDifference> differences;
    // The differences past those kept.
    std::uint64_t more = 0;
    // Whether the two start addresses (or the lack of one) agree.
    bool startsAgree = true;
    [[nodiscard]] bool Same() const { return differences.empty() && startsAgree; }
};

// Compares the bytes at each address, whatever the files' formats and records were, walking the
// segments so that a gap costs nothing however large.
[[nodiscard]] ImageComparison CompareImages(const Image& a, const Image& b,
                                            const CompareOptions& options);

// Whether any address of `range` holds data.
[[nodiscard]] bool HoldsData(const Image& image, AddressRange range);

} // namespace kelvo
