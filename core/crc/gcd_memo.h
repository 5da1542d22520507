#pragma once

#include <cstddef>
#include <deque>
#include <future>
#include <mutex>

#include "core/crc/gf2_poly.h"

namespace kelvo {

// Greatest common divisors of long polynomials, remembered and shared among threads. The
// checksum search meets the same long pair in several framings (a checksum of 1 to 8 bytes
// counted from the same end, read in the same bit order) and computes its gcd once; a thread that
// asks for a pair another is computing waits for that result.
class GcdMemo {
  public:
    // Gcd(a, b), remembered when the pair is long.
    [[nodiscard]] Gf2Poly Gcd(Gf2Poly a, Gf2Poly b);

  private:
    struct Entry {
        Gf2Poly a;
        Gf2Poly b;
        std::shared_future<Gf2Poly> gcd;
    };
    std::mutex mutex_;
    std::deque<Entry> entries_;
    std::size_t wordsKept_ = 0;
};

} // namespace kelvo
