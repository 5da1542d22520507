#pragma once

// Carry-less multiply folding for a 64-bit CRC register whose polynomial is x^64 + `low`.
// A model of width W <= 64 runs as this register: its polynomial times x^(64 - W), with the
// register left-aligned (unreflected models) or in the low W bits (reflected models); the
// remainder of the longer polynomial is x^(64 - W) times the model's own.
//
// Folding turns a long message into a 16-byte block with the same remainder, by multiplying
// the part already read with x^D mod P as the next D bits come in. The register after the whole
// message is that block times x^64 mod P.

#include <cstddef>
#include <cstdint>

#include "core/crc/crc_arith.h"

namespace kelvo {

// What folding needs of one polynomial, each value as the register holds it (bit-reversed for
// reflected models).
struct CrcFoldConstants {
    // The multipliers of the vector loops, two for each fold distance: 128, 512, 2048, 256 and
    // 384 bits; then 192, 320 and 448 bits, which move blocks straight to the register's place;
    // then 1024 and 1536 bits, which move the 512-bit loop's four accumulators onto the last;
    // then 64 bits.
    std::uint64_t fold[22] = {};
    // The 448, 320, 192 and 64-bit pairs in a row: each lane of the 512-bit loop moved straight
    // to the register's place.
    std::uint64_t laneFinish[8] = {};
    // x^(8i) mod P, i = 0 to 24: moving a 128-bit block past i bytes.
    std::uint64_t byteShift[25] = {};
    // For the Barrett reduction of 128 bits to 64: floor(x^128 / P) and P. Unreflected, each
    // without its x^64 term; reflected, each divided by x (its x^0 term dropped) so that the
    // products come out in place, and `lowBit` all ones when P has an x^0 term, else zero.
    std::uint64_t reduction[2] = {};
    std::uint64_t lowBit = 0;
    bool reflected = false;
};

[[nodiscard]] CrcFoldConstants MakeFoldConstants(std::uint64_t low, bool reflected);

// The same for a 128-bit register, widths 65 to 128: the polynomial times x^(128 - W) is
// x^128 + `low`. The accumulator is 32 bytes, folded 32 bytes a step by two 128 x 128-bit
// products (four carry-less multiplies per 16 bytes); the 512-bit loop runs four such
// accumulators over 128 bytes a step. The multipliers are 128-bit, each as {low qword, high
// qword} of the register's form (reflected ones one power of x lower).
struct CrcWideFoldConstants {
    std::uint64_t fold256[2] = {};
    std::uint64_t fold384[2] = {};
    std::uint64_t fold128[2] = {};
    std::uint64_t fold1024[2] = {};
    std::uint64_t fold1152[2] = {};
    // For the Barrett reduction of 256 bits to 128, unreflected: floor(x^256 / P) without its
    // x^128 term, and `low`, as {low qword, high qword}.
    std::uint64_t barrett[2] = {};
    std::uint64_t lowHalves[2] = {};
    CrcValue low = 0; // unreflected
    bool reflected = false;
};

[[nodiscard]] CrcWideFoldConstants MakeWideFoldConstants(CrcValue low, bool reflected);

// Data shorter than this is not worth folding in a 128-bit register.
inline constexpr std::size_t kMinimumWideFoldBytes = 16;

// Folds the whole 16-byte blocks of `data` (size >= kMinimumWideFoldBytes) into the 128-bit
// register `reg`; returns the register after them and sets `used` to their length.
using CrcWideFoldFunction = CrcValue (*)(const CrcWideFoldConstants& constants, CrcValue reg,
                                         const std::uint8_t* data, std::size_t size,
                                         std::size_t& used);
// The function for the constants' bit order; `wide` (only where WideFoldingSupported) takes the
// 512-bit instructions. Only where FoldingSupported.
[[nodiscard]] CrcWideFoldFunction ChooseWideFold(bool reflected, bool wide);

// Clears the upper halves of the vector registers where the processor has AVX (vzeroupper), so
// that SSE-encoded code after a caller's AVX code pays no transition; elsewhere nothing.
void ClearUpperVectorState();

[[nodiscard]] bool FoldingSupported();     // PCLMULQDQ and SSE4.1
[[nodiscard]] bool WideFoldingSupported(); // VPCLMULQDQ with AVX-512 (F and BW)

// The 64-bit register after `data`, from `start`, for any size: long data folds 64 or 256 bytes
// a step, the rest 16 bytes a step, and the last partial block and the register come out of two
// carry-less products and a Barrett reduction.
using CrcFoldFunction = std::uint64_t (*)(const CrcFoldConstants& constants, std::uint64_t start,
                                          const std::uint8_t* data, std::size_t size);
// The function for reflected or unreflected constants; `wide` (only where
// WideFoldingSupported) takes the 512-bit instructions. Only where FoldingSupported.
[[nodiscard]] CrcFoldFunction ChooseFold(bool reflected, bool wide);

} // namespace kelvo
