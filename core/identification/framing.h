#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/byte_order.h"

namespace kelvo {

// One frame of a device's protocol: its bytes with the checksum inside, or the covered bytes
// with the checksum given apart.
struct Frame {
    std::vector<std::uint8_t> bytes;
    std::optional<std::vector<std::uint8_t>> checksum;
};

// Inside: at a fixed offset from the frame's start or end, among the bytes it covers.
enum class ChecksumPosition { End, Start, Apart, Inside };
// How a checksum inside what it covers counts its own field: left out, or as zero bytes.
enum class FieldCover { LeftOut, Zero };
// How the frame writes its checksum: as bytes, or as hex digits in ASCII (either case, most
// significant digit first), as text protocols do, or as the last bits of a bit string.
enum class FieldEncoding { Binary, HexText, Bits };

// Where the checksum sits: `skipStart` bytes at the frame's start and `skipEnd` at its end are
// covered by nothing; the checksum lies between them, after the covered bytes (End) or before
// them (Start). A checksum written as hex text takes two characters a byte and always stands at
// the end, after an optional separator character that nothing covers.
struct Framing {
    ChecksumPosition position = ChecksumPosition::End;
    ByteOrder order = ByteOrder::Big;
    int checksumBytes = 0;
    int skipStart = 0;
    int skipEnd = 0;
    FieldEncoding encoding = FieldEncoding::Binary;
    std::optional<std::uint8_t> separator{};
    // Inside: where the field starts, counted from the frame's start, or when negative from its
    // end (-2: the last two bytes), and how the checksum counts it.
    int offset = 0;
    FieldCover cover = FieldCover::LeftOut;
    // A CRC narrower than its one-byte field: its lowest bit is bit `bitShift` of the field, and
    // the field's other bits are the same in every frame (an SD card command's CRC7, stored as
    // crc << 1 | 1; a CRC-5 in the top or bottom bits of a byte). The field's value is whole in
    // the split; the search takes the CRC's bits from it.
    bool partial = false;
    int bitShift = 0;
    friend bool operator==(const Framing&, const Framing&) = default;
};

// A frame under a framing: the bytes the checksum covers and the number its field holds.
struct SplitFrame {
    std::span<const std::uint8_t> covered;
    std::uint64_t value = 0;
};

// Nothing when the frame is too short for the framing, or its separate checksum has another
// length. A field inside the covered bytes leaves them apart: they are put together in `copy`,
// which the split's covered bytes then view.
[[nodiscard]] std::optional<SplitFrame> Split(const Frame& frame, const Framing& framing,
                                              std::vector<std::uint8_t>& copy);

// The framings of a CRC narrower than a one-byte field at either end, its lowest bit at each of
// bits 0 to 7 of the field, with up to `uncovered` bytes at each end outside what it covers.
[[nodiscard]] std::vector<Framing> PartialFramingsFor(std::span<const Frame> frames, int uncovered);

// The longest frames whose every field offset is tried.
inline constexpr std::size_t kEveryOffsetBytes = 1024;

// The framings with the field inside the frame: at `at` alone (from the end when negative) when
// given, else at every offset of frames up to kEveryOffsetBytes long, from the start and, when
// the frames differ in length, from the end. Fields of 1, 2 and 4 bytes (the other checksums'),
// or at `at` of 1 to 8, in either byte order, left out or taken as zero.
[[nodiscard]] std::vector<Framing> InsideFramingsFor(std::span<const Frame> frames,
                                                     std::optional<int> at);

// Every framing the frames allow: a checksum of 1 to 8 bytes (or the length of the separate
// ones) at either end in either byte order, with up to `uncovered` bytes at each end outside
// what it covers; and, where every frame ends in hex digits, a checksum of 1, 2 or 4 bytes
// written as 2, 4 or 8 hex digits at the end, after a separator character where the frames share
// one there, and after a start character where they share one that is no hex digit.
[[nodiscard]] std::vector<Framing> FramingsFor(std::span<const Frame> frames, int uncovered);

} // namespace kelvo
