#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Products of long polynomials as arrays of words (core/gf2/word_products.h), for core/gf2 alone:
// split in two or three until the pieces are short enough for the schoolbook method.
namespace kelvo::word_products {

// out[0 .. na + nb) ^= a * b, schoolbook or by Karatsuba's or Toom and Cook's method; `scratch`
// has room for 10 max(na, nb) + 1024 words.
void AddProductOf(const std::uint64_t* a, std::size_t na, const std::uint64_t* b, std::size_t nb,
                  std::uint64_t* out, std::uint64_t* scratch);

// out ^= words * dense a nonzero word of `words` at a time, when they are few and far apart;
// whether they were.
[[nodiscard]] bool AddSparseProduct(std::span<const std::uint64_t> words,
                                    std::span<const std::uint64_t> dense, std::uint64_t* out);

} // namespace kelvo::word_products
