#include "solver/search.h"

namespace kel {

namespace {

// Any arrangement of ten is solved within 2 * 10 - 3 moves (bring each
// largest value to the front, then to its place).
constexpr int DEPTH_LIMIT = 17;

struct Search {
    int bound = 0;
    int found_depth = 0;
    int path[DEPTH_LIMIT] = {};
};

// Depth-first below `row`, which has `gaps` gaps and was reached by
// `depth` moves, the last at `last`. True once the row is solved within
// the bound; the moves are then in search.path.
bool descend(Search& search, PackedRow row, int gaps, int depth, int last) {
    if (gaps == 0) {  // only the solved row has no gap
        search.found_depth = depth;
        return true;
    }
    const int first = packed_cell(row, 1);
    for (int k = FIRST_MOVE; k <= LAST_MOVE; ++k) {
        if (k == last) continue;  // would only undo the last move
        // Only the neighbourhood of cells k and k+1 changes: cell k's value
        // is replaced there by cell 1's.
        const int after = k == 10 ? 11 : packed_cell(row, k + 1);
        const int next_gaps = gaps - is_gap(packed_cell(row, k), after) + is_gap(first, after);
        if (depth + 1 + next_gaps > search.bound) continue;
        search.path[depth] = k;
        if (descend(search, flip_prefix(row, k), next_gaps, depth + 1, k)) return true;
    }
    return false;
}

}  // namespace

Solution solve_arrangement(PackedRow start) {
    Search search;
    const int gaps = gap_count(start);
    Solution solution;
    for (search.bound = gaps; search.bound <= DEPTH_LIMIT; ++search.bound) {
        if (!descend(search, start, gaps, 0, 0)) continue;
        solution.moves = search.found_depth;
        for (int i = 0; i < search.found_depth; ++i) solution.move_text += position_char(search.path[i]);
        return solution;
    }
    solution.moves = -1;  // not an arrangement of the ten values
    return solution;
}

}  // namespace kel
