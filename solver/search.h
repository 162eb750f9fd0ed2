// The fewest moves for one arrangement: iterative deepening on the gap
// count, which never overestimates, so the first solution found is a
// shortest one.
#pragma once

#include <string>

#include "solver/packed_row.h"

namespace kel {

struct Solution {
    int moves = 0;
    std::string move_text;  // position_char of each move, first move first
};

// `start` must hold each value 1..10 once (moves is -1 otherwise); it is
// checked before the search.
Solution solve_arrangement(PackedRow start);

}  // namespace kel
