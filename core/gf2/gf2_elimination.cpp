/*
 * Gaussian elimination over GF(2) on 64-bit rows: Add reduces each new vector by the kept rows,
 * then clears its pivot from them. SolveRows passes each right-hand side as partner bit 0, and
 * SolutionOf reads solutions directly off the reduced rows.
 */
#include "core/gf2/gf2_elimination.h"

#include <bit>

namespace kelvo {
namespace {

[[nodiscard]] std::uint64_t PivotOf(std::uint64_t vector) {
    return std::uint64_t{1} << std::countr_zero(vector);
}

} // namespace

std::uint64_t Gf2Elimination::Reduce(std::uint64_t value, std::uint64_t& carried) const {
    for (const Row& row : rows_) {
        if ((value & PivotOf(row.vector)) != 0) {
            value ^= row.vector;
            carried ^= row.partner;
        }
    }
    return value;
}

std::uint64_t Gf2Elimination::Add(std::uint64_t vector, std::uint64_t partner) {
    vector = Reduce(vector, partner);
    if (vector == 0)
        return partner;
    // Only rows whose pivot lies below this one can have this bit, so they keep their pivots: with
    // row 011 kept, adding 110 turns it into 101, giving pivots 0 and 1.
    const std::uint64_t pivot = PivotOf(vector);
    for (Row& row : rows_) {
        if ((row.vector & pivot) != 0) {
            row.vector ^= vector;
            row.partner ^= partner;
        }
    }
    rows_.push_back({vector, partner});
    return 0;
}

std::optional<LinearSolution> SolveRows(const std::vector<std::pair<std::uint64_t, bool>>& rows,
                                        int unknowns) {
    Gf2Elimination elimination;
    for (const auto& [mask, rhs] : rows) {
        // A mask reducing to zero with partner 1 means 0 = 1; a consistent duplicate row is simply
        // not kept.
        if (elimination.Add(mask, rhs ? 1 : 0) != 0)
            return std::nullopt;
    }
    return SolutionOf(elimination, unknowns);
}

LinearSolution SolutionOf(const Gf2Elimination& elimination, int unknowns) {
    LinearSolution solution;
    std::uint64_t pivots = 0;
    for (const Gf2Elimination::Row& row : elimination.Rows()) {
        pivots |= PivotOf(row.vector);
        // With the free unknowns zero, each pivot unknown equals its row's right-hand side, since
        // no other pivot is set in that row.
        if (row.partner != 0)
            solution.particular |= PivotOf(row.vector);
    }
    for (int free = 0; free < unknowns; ++free) {
        const std::uint64_t freeBit = std::uint64_t{1} << free;
        if ((pivots & freeBit) != 0)
            continue;
        std::uint64_t vector = freeBit;
        // Every row holding the free bit sets its pivot unknown to one, to cancel that bit.
        for (const Gf2Elimination::Row& row : elimination.Rows()) {
            if ((row.vector & freeBit) != 0)
                vector |= PivotOf(row.vector);
        }
        solution.basis.push_back(vector);
    }
    return solution;
}

} // namespace kelvo
