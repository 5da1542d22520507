#pragma once

// Arithmetic on CRC registers and polynomials over GF(2), written once for the whole program.
//
// A polynomial is held as a bit pattern, bit i the coefficient of x^i. A CRC of width W works
// modulo P = x^W + poly, with `poly` given without its x^W term as in CrcModel; operands of the
// arithmetic modulo P are below x^W.

#include <array>
#include <cstdint>
#include <optional>

namespace kelvo {

// CRC values of up to 128 bits. GCC and clang both have this type; __extension__ keeps
// -Wpedantic quiet about it.
__extension__ typedef unsigned __int128 CrcValue;

// Widths 1 to 128.
inline constexpr int kMaxCrcWidth = 128;

// The low `width` bits set, width 0 to 128.
[[nodiscard]] CrcValue CrcMask(int width);

// The low `width` bits in reverse order; the bits above are dropped. Constant time. The first
// takes widths 1 to 64, the second 1 to 128 (pass a CrcValue or a std::uint64_t, not another
// integer type, which would be ambiguous).
[[nodiscard]] std::uint64_t ReflectBits(std::uint64_t value, int width);
[[nodiscard]] CrcValue ReflectBits(CrcValue value, int width);

// The product of two polynomials of degree below 64: degree below 127.
[[nodiscard]] CrcValue CarrylessMultiply(std::uint64_t a, std::uint64_t b);

// Division of polynomials of degree below 64: returns a mod m and sets `quotient` to a / m.
// `m` must not be zero.
[[nodiscard]] std::uint64_t PolyDivide(std::uint64_t a, std::uint64_t m, std::uint64_t& quotient);

// a * b mod P, width 1 to 128.
[[nodiscard]] CrcValue MultiplyModulo(CrcValue a, CrcValue b, int width, CrcValue poly);

// a * x mod P, width 1 to 128: one step of a bitwise CRC.
[[nodiscard]] CrcValue TimesXModulo(CrcValue a, int width, CrcValue poly);

// The register of a CRC taken a bit at a time, most significant register bit first, after one
// more message bit; width 1 to 128.
[[nodiscard]] inline CrcValue AfterMessageBit(CrcValue reg, bool bit, int width, CrcValue poly) {
    return TimesXModulo(reg ^ (CrcValue{bit} << (width - 1)), width, poly);
}

// x^n mod P, width 1 to 128, by squaring: about 2 log2(n) steps.
[[nodiscard]] CrcValue PowerOfXModulo(std::uint64_t n, int width, CrcValue poly);

// The b with a * b = 1 (mod P), width 1 to 64; nothing when a shares a factor with P.
[[nodiscard]] std::optional<CrcValue> InverseModulo(CrcValue a, int width, CrcValue poly);

// The table of a byte-at-a-time CRC: entry i is the register after the byte i from a zero
// register, for a register of `registerBits` bits.
// - reflected: the register holds the remainder bit-reversed in its low `width` bits, bytes
//   enter least significant bit first:  reg = table[(reg ^ byte) & 0xFF] ^ (reg >> 8).
// - unreflected: the register holds the remainder left-aligned (times x^(registerBits - width)),
//   registerBits >= max(width, 8):  reg = (reg << 8) ^ table[(reg >> (registerBits - 8)) ^ byte],
//   the shifted register kept to registerBits bits.
// registerBits is at most 128. Slice tables for several bytes a step are built from this one.
[[nodiscard]] std::array<CrcValue, 256> CrcByteTable(int width, CrcValue poly, bool reflected,
                                                     int registerBits);

} // namespace kelvo
