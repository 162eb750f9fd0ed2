// The fewest moves for every arrangement at once: a breadth-first search
// from the solved row over all 10! arrangements, one byte each. Moves are
// their own inverses, so the distance from the solved row is the distance
// to it.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/packed_row.h"
#include "solver/search.h"

namespace kel {

constexpr std::uint32_t ARRANGEMENT_COUNT = 3628800;  // 10!
constexpr int MAX_CENSUS_DISTANCE = 31;

// The rank 0 .. 10!-1 of an arrangement, and back: each cell i counts the
// larger values before it (0 .. i-1) as a digit worth (i-1)!. The solved
// row is 0, the reversed row 10!-1.
std::uint32_t arrangement_rank(PackedRow row);
PackedRow arrangement_unrank(std::uint32_t rank);

struct Census {
    std::vector<std::uint8_t> distance;  // by rank
    // By rank, with_moves only: a move (2..10) that brings the row one
    // move nearer the solved row, 0 for the solved row.
    std::vector<std::uint8_t> move;
    std::uint32_t count[MAX_CENSUS_DISTANCE + 1] = {};
    int max_distance = 0;
};

Census run_census(bool with_moves = false);

// A shortest solution of `row` (an arrangement) read from a census run
// with_moves: each move one that brings the distance down by one.
Solution census_solution(const Census& census, PackedRow row);

}  // namespace kel
