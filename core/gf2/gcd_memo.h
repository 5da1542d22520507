#pragma once

#include <cstddef>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "core/gf2/gf2_poly.h"
#include "core/gf2/shared_euclid.h"

namespace kelvo {

// Greatest common divisors of long polynomials, remembered and shared among threads. The
// checksum search meets the same long pair in several framings (a checksum of 1 to 8 bytes
// counted from the same end, read in the same bit order) and computes its gcd once; a thread that
// asks for a pair another is computing waits for that result. Pairs that agree only above their
// low bits share the steps of Euclid's algorithm that their common top decides (SharedEuclid).
class GcdMemo {
  public:
    // Shorter pairs cost less to compute again than to look up.
    static constexpr int kRememberedFrom = 8192;

    struct Request {
        Gf2Poly a;
        Gf2Poly b;
        int variableBits = 0;
    };

    // Gcd(a, b), remembered when the pair is long. With `variableBits`, the pair is taken as it
    // stands, no powers of x dropped, and a pair that agrees with an earlier one above that many
    // low bits goes on from the steps that one's top decided.
    [[nodiscard]] Gf2Poly Gcd(Gf2Poly a, Gf2Poly b, int variableBits = 0);
    // Gcd of each request, those not yet known finished side by side (Gcds).
    std::vector<Gf2Poly> Gcds(std::vector<Request> requests);

  private:
    struct Known {
        Gf2Poly a;
        Gf2Poly b;
        std::uint64_t hash;
        std::shared_future<Gf2Poly> gcd;
    };
    struct Shared {
        Gf2Poly a;
        Gf2Poly b;
        int variableBits;
        std::shared_future<std::shared_ptr<const SharedEuclid>> steps;
        [[nodiscard]] bool Covers(const Gf2Poly& x, const Gf2Poly& y) const;
    };
    void KeepWithin();

    std::mutex mutex_;
    // Oldest first, to be forgotten first; and by their hash, to be looked up.
    std::deque<std::shared_ptr<const Known>> known_;
    std::unordered_multimap<std::uint64_t, std::shared_ptr<const Known>> knownByHash_;
    // Oldest first, and by their degrees.
    std::deque<std::shared_ptr<const Shared>> shared_;
    std::unordered_multimap<std::uint64_t, std::shared_ptr<const Shared>> sharedByDegrees_;
    std::size_t wordsKept_ = 0;
};

} // namespace kelvo
