#include "core/gf2/gcd_memo.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <utility>

#include "core/gf2/euclid_lanes.h"

namespace kelvo {
namespace {

// The search's figures with these two and kRememberedFrom, its peak memory too:
// bench/README.md, "Checksum search (`kelvo crc find`)", commit c3af68b.
// Below this, taking the shared steps and keeping their matrix costs more than it saves.
constexpr int kSharedFrom = 1 << 15;
// The pairs and steps kept, in words; the oldest go first.
constexpr std::size_t kMostWordsKept = std::size_t{1} << 22;

std::size_t WordsOf(const Gf2Poly& p) {
    return static_cast<std::size_t>(p.Degree() / 64 + 1);
}

// The pair kept to compare with and its steps (the pair again, the pair after the steps and their
// matrix) come to about three times the pair.
std::size_t SharedWordsOf(const Gf2Poly& a, const Gf2Poly& b) {
    return 3 * (WordsOf(a) + WordsOf(b));
}

// Pairs that share steps have the same degrees: the key they are looked up by.
std::uint64_t DegreesOf(const Gf2Poly& a, const Gf2Poly& b) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a.Degree())) << 32) |
           static_cast<std::uint32_t>(b.Degree());
}

// Runs `compute` for the promise, so that those waiting for it fail as it does.
template <typename T, typename Compute> T Fulfil(std::promise<T>& promise, Compute compute) {
    try {
        T value = compute();
        promise.set_value(value);
        return value;
    } catch (...) {
        promise.set_exception(std::current_exception());
        throw;
    }
}

} // namespace

bool GcdMemo::Shared::Covers(const Gf2Poly& x, const Gf2Poly& y) const {
    return DiffersOnlyBelow(x, y, a, b, variableBits);
}

void GcdMemo::KeepWithin() {
    while (wordsKept_ > kMostWordsKept && known_.size() > 1) {
        const std::shared_ptr<const Known> oldest = std::move(known_.front());
        known_.pop_front();
        wordsKept_ -= WordsOf(oldest->a) + WordsOf(oldest->b);
        const auto [first, last] = knownByHash_.equal_range(oldest->hash);
        const auto entry =
            std::find_if(first, last, [&](const auto& k) { return k.second == oldest; });
        if (entry != last)
            knownByHash_.erase(entry);
    }
    while (wordsKept_ > kMostWordsKept && shared_.size() > 1) {
        const std::shared_ptr<const Shared> oldest = std::move(shared_.front());
        shared_.pop_front();
        wordsKept_ -= SharedWordsOf(oldest->a, oldest->b);
        const auto [first, last] = sharedByDegrees_.equal_range(DegreesOf(oldest->a, oldest->b));
        const auto entry =
            std::find_if(first, last, [&](const auto& k) { return k.second == oldest; });
        if (entry != last)
            sharedByDegrees_.erase(entry);
    }
}

Gf2Poly GcdMemo::Gcd(Gf2Poly a, Gf2Poly b, int variableBits) {
    // The search asks for many short gcds, which Gcds would only pass on.
    if (std::max(a.Degree(), b.Degree()) < kRememberedFrom)
        return kelvo::Gcd(std::move(a), std::move(b));
    std::vector<Request> one;
    one.push_back({std::move(a), std::move(b), variableBits});
    return std::move(Gcds(std::move(one)).front());
}

std::vector<Gf2Poly> GcdMemo::Gcds(std::vector<Request> requests) {
    const std::size_t count = requests.size();
    std::vector<Gf2Poly> gcds(count);
    // Those another request computes or computed, to wait for once this call's own are done:
    // its promises are all kept before it waits, so that threads never wait on each other.
    std::vector<std::optional<std::shared_future<Gf2Poly>>> elsewhere(count);
    std::vector<std::optional<std::promise<Gf2Poly>>> promised(count);
    // The pairs this call finishes, after any shared steps, and whose they are.
    std::vector<std::pair<Gf2Poly, Gf2Poly>> pairs;
    std::vector<std::size_t> owners;
    try {
        for (std::size_t i = 0; i < count; ++i) {
            // Named, not bound: lambdas below use them, which clang 14 allows only for variables.
            Gf2Poly& a = requests[i].a;
            Gf2Poly& b = requests[i].b;
            const int variableBits = requests[i].variableBits;
            // As Gcd does first, so that pairs that differ only in those powers of x meet the
            // same entry.
            if (variableBits == 0)
                DropUnsharedFactorsOfX(a, b);
            const int longest = std::max(a.Degree(), b.Degree());
            if (longest < kRememberedFrom) {
                pairs.emplace_back(std::move(a), std::move(b));
                owners.push_back(i);
                continue;
            }
            const bool sharesSteps = variableBits > 0 && longest >= kSharedFrom;
            const std::uint64_t hash = a.Hash() ^ std::rotl(b.Hash(), 1);
            // The pair moves into its entry, and is read from there from then on.
            std::shared_ptr<const Known> entry;
            std::shared_ptr<const Shared> covering;
            std::optional<std::promise<std::shared_ptr<const SharedEuclid>>> stepsPromise;
            {
                const std::lock_guard lock(mutex_);
                const auto [first, last] = knownByHash_.equal_range(hash);
                const auto known = std::find_if(first, last, [&](const auto& k) {
                    return k.second->a == a && k.second->b == b;
                });
                if (known != last) {
                    elsewhere[i] = known->second->gcd;
                    continue;
                }
                promised[i].emplace();
                wordsKept_ += WordsOf(a) + WordsOf(b);
                entry = std::make_shared<const Known>(
                    Known{std::move(a), std::move(b), hash, promised[i]->get_future().share()});
                known_.push_back(entry);
                knownByHash_.emplace(hash, entry);
                if (sharesSteps) {
                    const std::uint64_t degrees = DegreesOf(entry->a, entry->b);
                    const auto [first, last] = sharedByDegrees_.equal_range(degrees);
                    const auto found = std::find_if(first, last, [&](const auto& s) {
                        return s.second->Covers(entry->a, entry->b);
                    });
                    if (found != last) {
                        covering = found->second;
                    } else {
                        stepsPromise.emplace();
                        wordsKept_ += SharedWordsOf(entry->a, entry->b);
                        shared_.push_back(std::make_shared<const Shared>(Shared{
                            entry->a, entry->b, variableBits, stepsPromise->get_future().share()}));
                        sharedByDegrees_.emplace(degrees, shared_.back());
                    }
                }
                KeepWithin();
            }
            if (!sharesSteps) {
                pairs.emplace_back(entry->a, entry->b);
                owners.push_back(i);
                continue;
            }
            // Steps another thread is taking are waited for: it takes them at once, waiting on
            // nothing.
            const std::shared_ptr<const SharedEuclid> steps =
                covering ? covering->steps.get() : Fulfil(*stepsPromise, [&] {
                    return std::shared_ptr<const SharedEuclid>(
                        std::make_shared<SharedEuclid>(entry->a, entry->b, variableBits));
                });
            pairs.push_back(steps->PairAfterSteps(entry->a, entry->b));
            owners.push_back(i);
        }
        std::vector<Gf2Poly> finished = kelvo::Gcds(std::move(pairs));
        for (std::size_t k = 0; k < finished.size(); ++k) {
            const std::size_t i = owners[k];
            if (promised[i]) {
                promised[i]->set_value(finished[k]);
                promised[i].reset();
            }
            gcds[i] = std::move(finished[k]);
        }
    } catch (...) {
        for (std::optional<std::promise<Gf2Poly>>& promise : promised) {
            if (promise)
                promise->set_exception(std::current_exception());
        }
        throw;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (elsewhere[i])
            gcds[i] = elsewhere[i]->get();
    }
    return gcds;
}

} // namespace kelvo
