#pragma once

// Carry-less multiply folding for a 64-bit CRC register whose polynomial is x^64 + `low`.
// A model of width W <= 64 runs as this register: its polynomial times x^(64 - W), with the
// register left-aligned (unreflected models) or in the low W bits (reflected models); the
// remainder of the longer polynomial is x^(64 - W) times the model's own.
//
// Folding turns a long message into a 16-byte block with the same remainder, by multiplying
// the part already read with x^D mod P as the next D bits come in. The CRC of that block, from
// a zero register, is the register after the whole message.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvo {

// The multipliers for fold distances of 128, 512 and 2048 bits, two per distance.
[[nodiscard]] std::vector<std::uint64_t> FoldingConstants(std::uint64_t low, bool reflected);

[[nodiscard]] bool FoldingSupported();     // PCLMULQDQ and SSE4.1
[[nodiscard]] bool WideFoldingSupported(); // VPCLMULQDQ with AVX-512 (F and BW)

// Messages shorter than this go to the table.
inline constexpr std::size_t kMinimumFoldBytes = 64;

// Folds the first whole 16-byte blocks of `data` (size >= kMinimumFoldBytes) into `block`, with
// the register `start` applied to the first bytes; returns how many bytes it consumed (a
// multiple of 16). The register after those bytes is the CRC of `block` from zero. `wide`
// allows the 512-bit instructions where WideFoldingSupported.
std::size_t FoldBlocks(const std::uint64_t* constants, bool reflected, bool wide,
                       std::uint64_t start, const std::uint8_t* data, std::size_t size,
                       std::uint8_t block[16]);

} // namespace kelvo
