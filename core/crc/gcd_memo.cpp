#include "core/crc/gcd_memo.h"

#include <algorithm>
#include <utility>

namespace kelvo {
namespace {

// Shorter pairs cost less to compute again than to look up.
constexpr int kRememberedFrom = 8192;
// The pairs kept, in words; the oldest go first.
constexpr std::size_t kMostWordsKept = std::size_t{1} << 20;

std::size_t WordsOf(const Gf2Poly& p) {
    return static_cast<std::size_t>(p.Degree() / 64 + 1);
}

} // namespace

Gf2Poly GcdMemo::Gcd(Gf2Poly a, Gf2Poly b) {
    // As Gcd does first: when x does not divide one of them, the other's powers of x go, so that
    // pairs that differ only in those meet the same entry.
    if (a.Coefficient(0))
        b = b.WithoutFactorsOfX();
    else if (b.Coefficient(0))
        a = a.WithoutFactorsOfX();
    if (std::max(a.Degree(), b.Degree()) < kRememberedFrom)
        return kelvo::Gcd(std::move(a), std::move(b));
    std::promise<Gf2Poly> promise;
    {
        std::unique_lock lock(mutex_);
        const auto known = std::find_if(entries_.begin(), entries_.end(),
                                        [&](const Entry& e) { return e.a == a && e.b == b; });
        if (known != entries_.end()) {
            std::shared_future<Gf2Poly> gcd = known->gcd;
            lock.unlock();
            return gcd.get();
        }
        wordsKept_ += WordsOf(a) + WordsOf(b);
        entries_.push_back({a, b, promise.get_future().share()});
        while (wordsKept_ > kMostWordsKept && entries_.size() > 1) {
            wordsKept_ -= WordsOf(entries_.front().a) + WordsOf(entries_.front().b);
            entries_.pop_front();
        }
    }
    try {
        Gf2Poly gcd = kelvo::Gcd(std::move(a), std::move(b));
        promise.set_value(gcd);
        return gcd;
    } catch (...) {
        // Those waiting for it fail the same way.
        promise.set_exception(std::current_exception());
        throw;
    }
}

} // namespace kelvo
