/*
 * Searches for the checksum scheme that a set of captured frames share. FindChecksum walks every
 * framing that Framings lists (checksum length, position, byte order and uncovered bytes).
 * SplitFrame cuts each frame into covered bytes and a checksum value, and every sum-like family
 * from OtherFamilies and every CRC from SolveCrc that reproduces all frames is kept. CRC answers
 * go through Present, which names them from the catalogue and picks a pair of init and xorout. The
 * answers are then ranked and cut to the limit, with a note of what was tried and advice on
 * further frames.
 */
#include "core/crc/checksum_finder.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <tuple>

#include "core/checksums.h"
#include "core/crc/crc_engine.h"
#include "core/crc/gf2_poly.h"
#include "core/number_text.h"

namespace kelvo::crc {
namespace {

// Answers checked and kept before the likeliest are picked; frames that decide nothing could
// otherwise fit without end.
constexpr std::size_t kMostCollected = 100'000;

using Bytes = std::span<const std::uint8_t>;

// How SumOf, the Fletcher-32 families and ForEachWord read the message: as single bytes, or as
// 16-bit words with the first byte high (Big) or low (Little).
enum class Words { Bytes, Big, Little };

// The message as 16-bit words; an odd last byte is padded with zero.
template <typename Visit> void ForEachWord(Bytes message, Words words, Visit visit) {
    for (std::size_t i = 0; i < message.size(); i += 2) {
        const std::uint32_t first = message[i];
        const std::uint32_t second = i + 1 < message.size() ? message[i + 1] : 0;
        // For bytes 01 02 03, Big gives 0102 and 0300 hex; Little gives 0201 and 0003 hex.
        visit(words == Words::Big ? (first << 8) | second : (second << 8) | first);
    }
}

std::uint64_t SumOf(Bytes message, Words words) {
    // The sum is kept in 64 bits and masked to the family's width by the caller, so carries beyond
    // the width are dropped rather than folded back.
    std::uint64_t sum = 0;
    if (words == Words::Bytes) {
        for (const std::uint8_t byte : message)
            sum += byte;
    } else {
        ForEachWord(message, words, [&](std::uint32_t word) { sum += word; });
    }
    return sum;
}

struct OtherFamily {
    // family is the kind reported, name is the key OtherChecksum looks up, width decides how many
    // checksum bytes the value needs, and compute gives the value for the covered bytes.
    Family family;
    std::string name;
    int width;
    std::function<std::uint64_t(Bytes)> compute;
};

std::vector<OtherFamily> OtherFamilies() {
    std::vector<OtherFamily> families;
    const std::pair<Words, const char*> wordings[] = {
        {Words::Bytes, ""}, {Words::Big, "/BE-WORDS"}, {Words::Little, "/LE-WORDS"}};
    // Builds 27 families: three sums over 8-bit bytes and nine each for 16 and 32 bits (three
    // readings times plain, two's complement and ones' complement), then XOR-8, Fletcher-16, two
    // Fletcher-32, Adler-32 and the Contact ID digit.
    for (const int width : {8, 16, 32}) {
        for (const auto& [words, wordName] : wordings) {
            // Eight-bit sums are read byte by byte only.
            if (words != Words::Bytes && width == 8)
                continue;
            const std::string base = "SUM-" + std::to_string(width) + wordName;
            const std::uint64_t mask = Mask64(width);
            const Words w = words;
            families.push_back(
                {Family::Sum, base, width, [=](Bytes m) { return SumOf(m, w) & mask; }});
            // The 8-bit two's-complement byte sum is reported as INTEL-HEX instead of SUM-8/TWOS:
            // bytes 01 02 sum to 3, giving FD hex, while the ones' complement gives FC hex.
            const bool intelHex = width == 8 && words == Words::Bytes;
            families.push_back({intelHex ? Family::IntelHex : Family::Sum,
                                intelHex ? "INTEL-HEX" : base + "/TWOS", width,
                                [=](Bytes m) { return (0 - SumOf(m, w)) & mask; }});
            families.push_back(
                {Family::Sum, base + "/ONES", width, [=](Bytes m) { return ~SumOf(m, w) & mask; }});
        }
    }
    families.push_back({Family::Xor, "XOR-8", 8, [](Bytes m) {
                            std::uint64_t value = 0;
                            for (const std::uint8_t byte : m)
                                value ^= byte;
                            return value;
                        }});
    families.push_back({Family::Fletcher16, "FLETCHER-16", 16, [](Bytes m) {
                            std::uint64_t low = 0;
                            std::uint64_t high = 0;
                            for (const std::uint8_t byte : m) {
                                // Both sums stay modulo 255: bytes 01 02 give low 1 then 3 and
                                // high 1 then 4, so the result is 0403 hex.
                                low = (low + byte) % 255;
                                high = (high + low) % 255;
                            }
                            return (high << 8) | low;
                        }});
    for (const auto& [words, wordName] :
         {std::pair{Words::Big, "/BE-WORDS"}, std::pair{Words::Little, "/LE-WORDS"}}) {
        const Words w = words;
        families.push_back(
            {Family::Fletcher32, std::string("FLETCHER-32") + wordName, 32, [w](Bytes m) {
                 std::uint64_t low = 0;
                 std::uint64_t high = 0;
                 ForEachWord(m, w, [&](std::uint32_t word) {
                     // The same scheme on 16-bit words, modulo 65535, with the high sum in the
                     // upper 16 bits.
                     low = (low + word) % 65535;
                     high = (high + low) % 65535;
                 });
                 return (high << 16) | low;
             }});
    }
    families.push_back({Family::Adler32, "ADLER-32", 32, [](Bytes m) {
                            // a starts at 1, so an empty message gives 1; the single byte 61 hex
                            // gives a = b = 62 hex, so the result is 00620062 hex.
                            std::uint64_t a = 1;
                            std::uint64_t b = 0;
                            for (const std::uint8_t byte : m) {
                                a = (a + byte) % 65521;
                                b = (b + a) % 65521;
                            }
                            return (b << 16) | a;
                        }});
    // The checksum panel's Contact ID digit, from its own computation.
    families.push_back({Family::ContactId, "CONTACT-ID", 4, [](Bytes m) -> std::uint64_t {
                            // The covered bytes become two hex digits each for Mod15ContactId, and
                            // its answer is read back as a hex value; width 4 makes this a
                            // one-byte checksum.
                            std::string digits;
                            for (const std::uint8_t byte : m)
                                digits += FormatHex(byte, 2);
                            return static_cast<std::uint64_t>(
                                ParseInteger("$" + Mod15ContactId(digits)));
                        }});
    return families;
}

// The covered bytes and the checksum value of a frame under a framing; nothing when the frame
// is too short for it.
struct Split {
    Bytes covered;
    // value is the checksum field read as an unsigned number in the framing's byte order; covered
    // views the frame's bytes and is valid only while the frame lives.
    std::uint64_t value = 0;
};

std::optional<Split> SplitFrame(const Frame& frame, const Framing& framing) {
    const auto size = static_cast<int>(frame.bytes.size());
    Bytes bytes(frame.bytes);
    Bytes field;
    Split split;
    const int k = framing.checksumBytes;
    // A separately given checksum must have exactly the framing's byte count, and the skipped
    // bytes must leave at least one covered byte.
    if (framing.position == ChecksumPosition::Apart) {
        if (!frame.checksum || static_cast<int>(frame.checksum->size()) != k ||
            framing.skipStart + framing.skipEnd >= size)
            return std::nullopt;
        field = *frame.checksum;
        split.covered =
            bytes.subspan(static_cast<std::size_t>(framing.skipStart),
                          static_cast<std::size_t>(size - framing.skipStart - framing.skipEnd));
    } else {
        // Example: 10 bytes, skipStart 1, skipEnd 0 and a 2-byte checksum at the end give 7
        // covered bytes at offsets 1..7 and the field at 8..9; with the checksum at the start, the
        // field sits at 1..2 and the covered bytes at 3..9.
        const int coveredSize = size - framing.skipStart - framing.skipEnd - k;
        if (coveredSize < 1)
            return std::nullopt;
        const int fieldAt = framing.position == ChecksumPosition::End
                                ? framing.skipStart + coveredSize
                                : framing.skipStart;
        const int coveredAt =
            framing.position == ChecksumPosition::End ? framing.skipStart : framing.skipStart + k;
        field = bytes.subspan(static_cast<std::size_t>(fieldAt), static_cast<std::size_t>(k));
        split.covered = bytes.subspan(static_cast<std::size_t>(coveredAt),
                                      static_cast<std::size_t>(coveredSize));
    }
    for (int i = 0; i < k; ++i) {
        // Big order takes the field's first byte as most significant: 12 34 gives 1234 hex, and
        // Little gives 3412 hex; at most eight bytes fill the 64 bits.
        const std::size_t at = framing.order == ByteOrder::Big
                                   ? static_cast<std::size_t>(i)
                                   : static_cast<std::size_t>(k - 1 - i);
        split.value = (split.value << 8) | field[at];
    }
    return split;
}

// Writes `rest` as a combination of `steps` as far as it goes (elimination on the fly): returns
// what is left over, and adds to `carried` the matching combination of `partners`.
std::uint64_t Reduce(std::uint64_t rest, std::vector<std::uint64_t> steps,
                     std::vector<std::uint64_t> partners, std::uint64_t& carried) {
    // steps and partners are copies, so the elimination never changes the caller's vectors.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i] == 0)
            continue;
        // top is this step's highest set bit. Clearing it from every later step keeps later steps
        // from setting it again in rest, so rest ends at 0 exactly when it is a combination of the
        // steps.
        const std::uint64_t top = std::uint64_t{1} << (63 - std::countl_zero(steps[i]));
        if ((rest & top) != 0) {
            rest ^= steps[i];
            // Each step taken out of rest brings its partner into carried, so the same combination
            // is applied to both.
            carried ^= partners[i];
        }
        for (std::size_t j = i + 1; j < steps.size(); ++j) {
            if ((steps[j] & top) != 0) {
                steps[j] ^= steps[i];
                partners[j] ^= partners[i];
            }
        }
    }
    return rest;
}

// Whether `init` belongs to the solved group of init values.
bool InGroup(const SolvedCrc& solved, std::uint64_t init) {
    // Only the leftover matters here; the carried combination is discarded.
    std::uint64_t unused = 0;
    return Reduce(solved.parameters.init ^ init, solved.initSteps, solved.xoroutSteps, unused) == 0;
}

// The xorout that goes with `init` in the group of equivalent pairs.
std::uint64_t XoroutFor(const SolvedCrc& solved, std::uint64_t init) {
    // Starting from the solver's xorout, the partners of the init steps that lead to init give the
    // matching xorout.
    std::uint64_t xorout = solved.parameters.xorout;
    (void)Reduce(solved.parameters.init ^ init, solved.initSteps, solved.xoroutSteps, xorout);
    return xorout;
}

// Names the model from the catalogue and picks the pair of init and xorout to show: the
// catalogue's, else init 0, else init all ones, else the solver's.
FoundChecksum Present(const SolvedCrc& solved, const Framing& framing,
                      std::span<const NamedCrc> catalogue) {
    FoundChecksum found;
    found.family = Family::Crc;
    found.width = solved.parameters.width;
    found.crc = solved.parameters;
    found.initSteps = solved.initSteps;
    found.xoroutSteps = solved.xoroutSteps;
    found.framing = framing;
    const CrcParameters& p = solved.parameters;
    // A step d of init changes the CRC of no message when d (x^8 + 1) = 0 mod P; those steps
    // form a space of the dimension of gcd(P, x^8 + 1).
    const Gf2Poly generator = Gf2Poly::Monomial(p.width) ^ Gf2Poly::FromValue(p.poly);
    // Example: width 8 with poly 07 gives x^8 + x^2 + x + 1, which x + 1 divides. Over GF(2), x^8
    // + 1 is (x + 1)^8, so the gcd is x + 1 and universalSteps is 1.
    const int universalSteps = Gcd(generator, Gf2Poly::FromValue(0x101)).Degree();
    // The pairs are marked equivalent only when the solver left at least one init step and as many
    // steps as universalSteps.
    found.pairsEquivalent =
        !solved.initSteps.empty() && static_cast<int>(solved.initSteps.size()) == universalSteps;
    for (const NamedCrc& known : catalogue) {
        const CrcParameters& k = known.parameters;
        // Only catalogue entries with the same width, polynomial and bit orders can match; their
        // init must lie in the solved group, and their xorout must be the one that goes with that
        // init.
        if (k.width != p.width || k.poly != p.poly || k.refin != p.refin || k.refout != p.refout)
            continue;
        if (InGroup(solved, k.init) && XoroutFor(solved, k.init) == k.xorout) {
            // The first matching entry names the answer and supplies its exact parameters; later
            // matches are listed as other names for the same model.
            if (found.name.empty()) {
                found.name = known.name;
                found.crc = k;
            } else {
                found.sameAs.push_back(known.name);
            }
        }
    }
    if (!found.name.empty())
        return found;
    // Without a catalogue name, init 0 is preferred, then all ones of the width; when neither is
    // in the group, the solver's own pair stays.
    for (const std::uint64_t init : {std::uint64_t{0}, Mask64(p.width)}) {
        if (InGroup(solved, init)) {
            found.crc.init = init;
            found.crc.xorout = XoroutFor(solved, init);
            break;
        }
    }
    return found;
}

std::vector<int> WidthsFor(int checksumBytes, const SearchOptions& options) {
    std::vector<int> widths;
    // Widths that need exactly this many bytes, highest first: a 2-byte checksum tries 16 down to
    // 9, limited to options.widths when any are given.
    for (int width = 8 * checksumBytes; width > 8 * checksumBytes - 8 && width >= 1; --width) {
        if (options.widths.empty() ||
            std::find(options.widths.begin(), options.widths.end(), width) != options.widths.end())
            widths.push_back(width);
    }
    return widths;
}

std::vector<Framing> Framings(std::span<const Frame> frames, const SearchOptions& options) {
    std::vector<Framing> framings;
    // The first frame decides whether checksums come apart from the bytes; SplitFrame rejects the
    // framing for any frame that differs.
    const bool apart = frames.front().checksum.has_value();
    std::size_t shortest = frames.front().bytes.size();
    for (const Frame& frame : frames)
        shortest = std::min(shortest, frame.bytes.size());
    std::vector<int> byteCounts;
    if (apart) {
        byteCounts.push_back(static_cast<int>(frames.front().checksum->size()));
    } else {
        // Inline checksums of 1 to 8 bytes are tried, each shorter than the shortest frame.
        for (int k = 1; k <= 8 && static_cast<std::size_t>(k) < shortest; ++k)
            byteCounts.push_back(k);
    }
    const std::vector<ChecksumPosition> positions =
        apart ? std::vector{ChecksumPosition::Apart}
              : std::vector{ChecksumPosition::End, ChecksumPosition::Start};
    for (const int k : byteCounts) {
        for (const ChecksumPosition position : positions) {
            for (const ByteOrder order : {ByteOrder::Big, ByteOrder::Little}) {
                // One byte reads the same in either order, so it is tried once.
                if (k == 1 && order == ByteOrder::Little)
                    continue;
                // Every split of up to options.uncovered skipped bytes at each end is tried:
                // uncovered 1 gives four framings per length, position and order.
                for (int skipStart = 0; skipStart <= options.uncovered; ++skipStart) {
                    for (int skipEnd = 0; skipEnd <= options.uncovered; ++skipEnd)
                        framings.push_back({position, order, k, skipStart, skipEnd});
                }
            }
        }
    }
    return framings;
}

} // namespace

std::optional<std::uint64_t> OtherChecksum(const FoundChecksum& kind, Bytes message) {
    // Looks the family up by name in a freshly built list; a name not in the list gives nothing.
    for (const OtherFamily& family : OtherFamilies()) {
        if (family.name == kind.name)
            return family.compute(message);
    }
    return std::nullopt;
}

std::optional<PanelBoxes> PanelBoxesFor(const CrcParameters& model) {
    // Only models that reflect both input and output, have width 8 or 16 and have xorout 0 fit the
    // panel; any other model gives nothing.
    if (!model.refin || !model.refout || model.xorout != 0 ||
        (model.width != 8 && model.width != 16))
        return std::nullopt;
    // The panel's registers shift right, so they hold the reflected register. Its CRC-8 box
    // holds the reflected polynomial shifted left by one, the top bit implied.
    const auto hex = [&](std::uint64_t value) {
        return FormatHex(static_cast<std::int32_t>(value), model.width / 4);
    };
    const std::uint64_t poly = Reflect64(model.poly, model.width);
    // Example: the CRC-8 poly 07 reflects to E0, and shifted left within a byte it gives C0 for
    // the CRC-8 box; the width gives 2 or 4 hex digits.
    return PanelBoxes{hex(Reflect64(model.init, model.width)),
                      hex(model.width == 8 ? (poly << 1) & 0xFF : poly)};
}

SearchResult FindChecksum(std::span<const Frame> frames, const SearchOptions& options) {
    SearchResult result;
    // No frames gives an empty result, with no description or advice.
    if (frames.empty())
        return result;
    const std::vector<OtherFamily> others = OtherFamilies();
    bool manyPolynomials = false;
    bool initOpen = false;
    for (const Framing& framing : Framings(frames, options)) {
        std::vector<Split> splits;
        std::uint64_t largest = 0;
        for (const Frame& frame : frames) {
            const std::optional<Split> split = SplitFrame(frame, framing);
            // A framing that any one frame cannot fit is dropped for all frames.
            if (!split)
                break;
            splits.push_back(*split);
            // largest bounds the width: a checksum value of 1F3 hex has bit width 9, so widths
            // under 9 are skipped.
            largest = std::max(largest, split->value);
        }
        if (splits.size() != frames.size())
            continue;
        const auto reproducesEvery = [&](const std::function<std::uint64_t(Bytes)>& compute) {
            return std::all_of(splits.begin(), splits.end(), [&](const Split& split) {
                return compute(split.covered) == split.value;
            });
        };
        for (const OtherFamily& family : others) {
            // A family is tried only when its width needs exactly the framing's byte count and, if
            // widths were given, is among them.
            if ((family.width + 7) / 8 != framing.checksumBytes ||
                (!options.widths.empty() && std::find(options.widths.begin(), options.widths.end(),
                                                      family.width) == options.widths.end()))
                continue;
            if (reproducesEvery(family.compute)) {
                FoundChecksum found;
                found.family = family.family;
                found.name = family.name;
                found.width = family.width;
                found.framing = framing;
                result.found.push_back(std::move(found));
            }
        }
        std::vector<CrcSample> samples;
        for (const Split& split : splits)
            samples.push_back({split.covered, split.value});
        const int needed = std::bit_width(largest);
        for (const int width : WidthsFor(framing.checksumBytes, options)) {
            if (width < needed)
                continue;
            for (const bool refin : {false, true}) {
                for (const bool refout : {false, true}) {
                    // Each width is solved for all four combinations of input and output
                    // reflection; the flags from every solve are gathered for the advice.
                    const CrcSolution solution =
                        SolveCrc(samples, width, refin, refout, options.limit);
                    result.truncated = result.truncated || solution.truncated;
                    result.polynomialOpen = result.polynomialOpen || solution.polynomialOpen;
                    manyPolynomials = manyPolynomials || solution.models.size() > 1;
                    for (const SolvedCrc& solved : solution.models) {
                        // Each solved model is checked again by running the engine over every
                        // frame, and a model that misses any frame is dropped.
                        CrcEngine engine(ModelOf(solved.parameters));
                        if (!reproducesEvery([&](Bytes m) {
                                engine.Reset();
                                engine.Update(m);
                                return static_cast<std::uint64_t>(engine.Value());
                            }))
                            continue;
                        // Past kMostCollected answers, further CRC answers only mark truncation;
                        // answers from the other families are not checked against this cap.
                        if (result.found.size() >= kMostCollected) {
                            result.truncated = true;
                            continue;
                        }
                        result.found.push_back(Present(solved, framing, options.catalogue));
                        // initOpen records a CRC whose open init steps are not marked as
                        // equivalent pairs, which the last advice addresses.
                        initOpen = initOpen || (!solved.initSteps.empty() &&
                                                !result.found.back().pairsEquivalent);
                    }
                }
            }
        }
    }
    const auto rank = [](const FoundChecksum& found) {
        // Ranks named answers first (the other families always carry names), then full-width
        // checksums, then end or apart before start, then fewer skipped bytes; the stable sort
        // keeps search order within a rank.
        return std::tuple(found.name.empty(), found.width != 8 * found.framing.checksumBytes,
                          found.framing.position == ChecksumPosition::Start,
                          found.framing.skipStart + found.framing.skipEnd);
    };
    std::stable_sort(result.found.begin(), result.found.end(),
                     [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
    // total counts every answer before the cut to options.limit.
    result.total = result.found.size();
    if (result.found.size() > options.limit) {
        result.found.erase(result.found.begin() + static_cast<std::ptrdiff_t>(options.limit),
                           result.found.end());
        result.truncated = true;
    }
    result.tried =
        "CRCs of every width " +
        std::string(options.widths.empty() ? "the checksum's length allows" : "asked for") +
        " with either bit order in and out, sums, XOR, Fletcher, Adler-32 and the "
        "Contact ID digit; the checksum at either end in either byte order";
    if (options.uncovered > 0)
        result.tried +=
            ", with up to " + std::to_string(options.uncovered) + " uncovered bytes at each end";
    // The advice is chosen by the first case that holds: an open polynomial with no answer, then
    // several fitting models, then init and xorout decided only together.
    if (result.found.empty() && result.polynomialOpen)
        result.advice = "The frames leave the CRC polynomial open: give two frames of one length "
                        "or three frames in all.";
    else if (result.truncated || manyPolynomials)
        result.advice = "More than one model fits: one more frame decides between them.";
    else if (initOpen)
        result.advice = "Frames of one length decide init and xorout only together: one more frame "
                        "of another length decides them.";
    return result;
}

} // namespace kelvo::crc
