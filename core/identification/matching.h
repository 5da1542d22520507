#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "core/crc/crc_engine.h"
#include "core/crc/crc_model.h"
#include "core/gf2/gcd_memo.h"
#include "core/gf2/gf2_poly.h"
#include "core/identification/candidate.h"
#include "core/identification/crc_solver.h"
#include "core/identification/framing.h"
#include "core/identification/identify.h"

namespace kelvo {

// The CRC widths tried in a checksum field of this many bytes: those asked for that need all
// its bytes.
[[nodiscard]] std::vector<int> WidthsFor(int checksumBytes, const IdentifyOptions& options);

// The CRCs of every width the field allows, with each bit order in and out, that the solver finds
// for these frames, each checked against every frame; with `first`, going on from the first gcds
// found there.
void MatchCrcs(std::span<const SplitFrame> splits, const Framing& framing,
               const IdentifyOptions& options, GcdMemo& gcds, Gathered& gathered,
               const FirstGcds* first = nullptr);

// Below this many bits a gcd spends most of its time on the steps from the top words, which
// several gcds take side by side in less time; longer, on the products, which gain nothing.
inline constexpr int kTogetherBelow = 1 << 17;

// The first gcds MatchCrcs asks for in several framings' feeds, widths and bit orders, found side
// by side so that they fill the lanes (GcdMemo::Gcds) and handed to MatchCrcs.
class FirstGcdBatch {
  public:
    // Asks for the first gcds of these feeds, to be put into `into`, one FirstGcds a feed.
    void Ask(std::span<const std::span<const SplitFrame>> feeds, std::span<FirstGcds> into,
             const Framing& framing, const IdentifyOptions& options);
    // Finds every gcd asked for, each put where it was asked.
    void Find(GcdMemo& gcds);

  private:
    void AskFeed(std::span<const SplitFrame> splits, FirstGcds& into, const Framing& framing,
                 const IdentifyOptions& options);

    struct Asked {
        FirstGcds* into;
        int width;
        bool refin;
        bool refout;
        std::vector<Gf2Poly> augmented;
    };
    std::vector<GcdMemo::Request> requests_;
    std::vector<Asked> asked_;
};

// The CRCs whose polynomial divides one of `within`, in the order MatchCrcs would find them.
void MatchDivisors(std::span<const SplitFrame> splits, const Framing& framing,
                   const IdentifyOptions& options, std::span<const Gf2Poly> within,
                   Gathered& gathered);

// The checksums other than CRCs, of the field's size, that reproduce every frame.
void MatchArithmetic(std::span<const SplitFrame> splits, const Framing& framing,
                     const IdentifyOptions& options, Gathered& gathered);

class CatalogueTrial;

// Under a partial framing: for each width that leaves the field's other bits the same in every
// frame, the catalogue's CRCs of that width and, with `solve`, those solved for (going on from
// the first gcds in `first`, where given).
void MatchPartialCrcs(std::span<const SplitFrame> splits, const Framing& framing,
                      const IdentifyOptions& options, bool solve, CatalogueTrial& catalogue,
                      GcdMemo& gcds, Gathered& gathered, const FirstGcds* first = nullptr);

// The catalogue's CRCs, each with an engine made once; a frame's CRC is kept for the framings
// that cover the same bytes.
class CatalogueTrial {
  public:
    explicit CatalogueTrial(std::span<const CrcModel> catalogue);

    void Match(std::span<const SplitFrame> splits, const Framing& framing,
               const IdentifyOptions& options, Gathered& gathered);
    // Forgets the CRCs remembered, once the bytes they were of are gone.
    void ForgetRemembered();

  private:
    static bool SameGroup(const CrcModel& a, const CrcModel& b);

    struct Model {
        const CrcModel* model;
        CrcEngine engine;
        std::map<std::pair<const std::uint8_t*, std::size_t>, std::uint64_t> known;

        std::uint64_t CrcOf(std::span<const std::uint8_t> message);
    };
    std::vector<Model> models_;
};

// Without solving, each catalogued CRC the trial found from `first` on still gets the steps of
// init and xorout the frames leave open, as a solved one would lend it.
void AddOpenSteps(std::span<const SplitFrame> splits, std::size_t first, Gathered& gathered);

// A solved CRC that the catalogue trial found already in the same framing lends it its group of
// init and xorout pairs and is dropped.
void MergeSolvedIntoCatalogued(std::vector<Candidate>& candidates);

} // namespace kelvo
