#pragma once

namespace kelvo {

// What the processor has beyond the instructions every x86-64 processor has. It is asked once,
// the first time any of these is, and the answers kept, so that asking in an inner loop costs a
// load; on other processors the answer is always no.
struct ProcessorFeatures {
    bool pclmul = false;
    bool sse41 = false;
    bool avx = false;
    bool avx2 = false;
    bool bmi2 = false;
    bool avx512f = false;
    bool avx512bw = false;
    bool avx512cd = false;
    bool avx512vbmi2 = false;
    bool vpclmulqdq = false;
};
// Asks the processor; the questions below ask it once.
[[nodiscard]] ProcessorFeatures ProbeProcessor();

[[nodiscard]] inline const ProcessorFeatures& Processor() {
    static const ProcessorFeatures features = ProbeProcessor();
    return features;
}

// PCLMULQDQ: a 64 x 64-bit carry-less product in one instruction.
[[nodiscard]] inline bool HasCarrylessMultiply() {
    return Processor().pclmul;
}

// PCLMULQDQ and SSE4.1: the CRC engine's 128-bit folding loops.
[[nodiscard]] inline bool HasCarrylessFolding() {
    return Processor().pclmul && Processor().sse41;
}

// VPCLMULQDQ with AVX-512F: carry-less products of eight words at a time.
[[nodiscard]] inline bool HasWideCarrylessMultiply() {
    return Processor().avx512f && Processor().vpclmulqdq;
}

// VPCLMULQDQ with AVX-512 (F and BW), besides what HasCarrylessFolding asks: the CRC engine's
// 512-bit folding loops.
[[nodiscard]] inline bool HasWideCarrylessFolding() {
    return HasCarrylessFolding() && Processor().avx512f && Processor().avx512bw &&
           Processor().vpclmulqdq;
}

// AVX-512F and CD: eight 64-bit lanes with their leading zeros counted in one instruction.
[[nodiscard]] inline bool HasWideLeadingZeros() {
    return Processor().avx512f && Processor().avx512cd;
}

// AVX-512 VBMI2 besides HasWideLeadingZeros: a 128-bit value in two lanes shifted in one
// instruction.
[[nodiscard]] inline bool HasWideFunnelShifts() {
    return HasWideLeadingZeros() && Processor().avx512vbmi2;
}

// LZCNT, BMI and BMI2, asked as BMI2 (see ProbeProcessor).
[[nodiscard]] inline bool HasBitManipulation() {
    return Processor().bmi2;
}

// AVX (with the system saving its registers): VEX-encoded vector instructions, which pay no
// transition after code that leaves the upper halves of the vector registers in use.
[[nodiscard]] inline bool HasAvx() {
    return Processor().avx;
}

// AVX2: 256-bit integer vectors.
[[nodiscard]] inline bool HasAvx2() {
    return Processor().avx2;
}

} // namespace kelvo
