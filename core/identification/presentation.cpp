/*
 * Turns a matched Candidate into the IdentifiedChecksum shown, copying framing, width and
 * redundancy, then either the arithmetic checksum or the CRC with its init and xorout steps, and
 * picks which model of the CRC's group to display.
 */
#include "core/identification/presentation.h"

#include <cstdint>

#include "core/identification/candidate.h"

namespace kelvo {

std::string NameOf(const IdentifiedChecksum& checksum) {
    return checksum.family == ChecksumFamily::Crc ? checksum.crc.name
                                                  : ChecksumName(checksum.arithmetic);
}

IdentifiedChecksum Present(const Candidate& candidate) {
    IdentifiedChecksum found;
    found.framing = candidate.framing;
    found.redundancyBits = candidate.redundancyBits;
    found.width = candidate.Width();
    // Its bits beyond a narrower CRC's width were the same in every frame: no evidence for them.
    if (candidate.multipleOfNarrower)
        found.undecided = Undecided::Implied;
    if (candidate.arithmetic) {
        found.family = candidate.arithmetic->family;
        found.arithmetic = *candidate.arithmetic;
        return found;
    }
    const SolvedCrc& solved = candidate.crc;
    found.family = ChecksumFamily::Crc;
    found.feed = candidate.feed;
    found.crc = solved.model;
    found.initSteps = solved.initSteps;
    found.xoroutSteps = solved.xoroutSteps;
    found.pairsEquivalent = candidate.pairsEquivalent;
    if (!candidate.named.empty()) {
        found.crc = *candidate.named.front();
        // The first catalogue name is shown; every other name goes to sameAs.
        for (auto known = candidate.named.begin() + 1; known != candidate.named.end(); ++known)
            found.sameAs.push_back((*known)->name);
        return found;
    }
    const CrcModel& m = solved.model;
    // Prefers init 0, then all ones, and stops at the solver's own init. Example: width 16 with
    // solved init 0xFFFF first tries 0, taken if in the group, else reaches 0xFFFF and keeps the
    // solved model.
    for (const std::uint64_t init : {std::uint64_t{0}, Low64(CrcMask(m.width))}) {
        if (init == Low64(m.init))
            break;
        if (InGroup(solved, init)) {
            found.crc =
                MakeCrcModel(m.width, m.poly, init, m.refin, m.refout, XoroutFor(solved, init));
            break;
        }
    }
    return found;
}

} // namespace kelvo
