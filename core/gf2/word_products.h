#pragma once

#include <cstddef>
#include <cstdint>

// The word-level kernels of the GF(2)[x] arithmetic, for core/gf2 alone: polynomials as arrays of
// 64-bit words, bit i of word k the coefficient of x^(64k + i), multiplied by the processor's
// carry-less multiply where it has one.
namespace kelvo::word_products {

// out[0..n] ^= a[0..n) * u.
void AddProduct(std::uint64_t* out, const std::uint64_t* a, std::size_t n, std::uint64_t u);

// out[0..n) ^= in[0..n), eight words at a time where the processor can.
void AddWords(std::uint64_t* out, const std::uint64_t* in, std::size_t n);

// out[0..nx) = x[0..nx) + y[0..ny), ny <= nx: one pass where a copy and a sum would take two.
void SumWords(std::uint64_t* out, const std::uint64_t* x, std::size_t nx, const std::uint64_t* y,
              std::size_t ny);

// out[0..n] ^= in[0..n) * x^bits, 0 <= bits < 64 (out[n] untouched when bits is 0).
void AddShiftedWords(std::uint64_t* out, const std::uint64_t* in, std::size_t n, int bits);

// (a, b) = (ua a + va b, ub a + vb b) over n words, the top word of each zero to take the carry.
void TransformWords(std::uint64_t* a, std::uint64_t* b, std::size_t n, std::uint64_t ua,
                    std::uint64_t va, std::uint64_t ub, std::uint64_t vb);

// out[0 .. na + nb) ^= a * b by the schoolbook method: eight words of the product at a time,
// kept in registers, where the processor multiplies eight words at a time.
void AddSchoolbook(const std::uint64_t* a, std::size_t na, const std::uint64_t* b, std::size_t nb,
                   std::uint64_t* out);

// out[0 .. na + nb) = a * b by the schoolbook method, what was there not read: one piece of
// eight-word blocks where the processor multiplies eight words at a time.
void SetSchoolbook(const std::uint64_t* a, std::size_t na, const std::uint64_t* b, std::size_t nb,
                   std::uint64_t* out);

} // namespace kelvo::word_products
