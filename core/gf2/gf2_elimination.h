#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kelvo {

// Vectors over GF(2) of up to 64 bits, each with a partner that follows it through every sum,
// kept fully reduced: each kept vector has a pivot, its lowest set bit, that every other one has
// clear. So a value is written as a sum of them in one pass, whatever their order.
class Gf2Elimination {
  public:
    struct Row {
        std::uint64_t vector;
        std::uint64_t partner;
    };

    // Clears the kept vectors' pivots from `value` by adding those vectors, and adds their
    // partners to `carried`: returns what is left, zero exactly when `value` is a sum of them.
    [[nodiscard]] std::uint64_t Reduce(std::uint64_t value, std::uint64_t& carried) const;

    // Keeps `vector` with its partner, both reduced by those kept, unless the vector is a sum of
    // them: then nothing is kept, and what is left of the partner is returned (0 when the kept
    // partners give it too). Returns 0 when kept.
    std::uint64_t Add(std::uint64_t vector, std::uint64_t partner);

    [[nodiscard]] const std::vector<Row>& Rows() const { return rows_; }

  private:
    std::vector<Row> rows_;
};

// Solutions x of the rows (mask . x = rhs over GF(2)): a particular one and a basis of the
// homogeneous ones; nothing when inconsistent.
struct LinearSolution {
    std::uint64_t particular = 0;
    std::vector<std::uint64_t> basis;
};

// The particular solution has every unknown that is no row's pivot zero, and the basis has one
// vector for each such unknown, in order, with that unknown one and the other such ones zero.
[[nodiscard]] std::optional<LinearSolution>
SolveRows(const std::vector<std::pair<std::uint64_t, bool>>& rows, int unknowns);

// The same solutions of rows kept in `elimination` with their right-hand sides as partners (0 or
// 1), all of them consistent.
[[nodiscard]] LinearSolution SolutionOf(const Gf2Elimination& elimination, int unknowns);

} // namespace kelvo
