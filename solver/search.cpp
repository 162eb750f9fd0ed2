#include "solver/search.h"

#include <cstring>

namespace kel {

namespace {

// Any arrangement of ten is solved within 2 * 10 - 3 moves (bring each
// largest value to the front, then to its place).
constexpr int DEPTH_LIMIT = 17;

constexpr unsigned MOVE_BITS = 0x7FC;  // bits 2..10, one per move

// The nine low bits of m in reverse order.
struct Reversed9 {
    std::uint16_t of[512] = {};
    constexpr Reversed9() {
        for (unsigned m = 0; m < 512; ++m)
            for (unsigned b = 0; b < 9; ++b)
                if (m & (1u << b)) of[m] |= static_cast<std::uint16_t>(1u << (8 - b));
    }
};
constexpr Reversed9 REVERSED9;

// The search's rows hold 11 in cell 11 (past every move), so that every
// value 0..11 has a cell: 0 is found in the empty cell 12, past every move
// and every gap.
constexpr PackedRow ELEVEN_IN_CELL_11 = PackedRow{11} << 40;
constexpr std::uint64_t NIBBLE_ONES = 0x111111111111ULL;  // a 1 in each of the twelve cells

// The cell of `value` (0..11) in a search row. The lowest zero nibble of
// the difference is exact.
inline int cell_of(PackedRow row, int value) {
    const std::uint64_t x = row ^ (NIBBLE_ONES * static_cast<std::uint64_t>(value));
    return __builtin_ctzll((x - NIBBLE_ONES) & ~x & (NIBBLE_ONES << 3)) / 4 + 1;
}

// Bit k (1..10) set when cells k and k+1 hold a gap, cell 11 being a
// virtual 11.
unsigned gap_mask(PackedRow row) {
    unsigned mask = 0;
    for (int i = 1; i < 10; ++i)
        mask |= static_cast<unsigned>(is_gap(packed_cell(row, i), packed_cell(row, i + 1))) << i;
    return mask | static_cast<unsigned>(is_gap(packed_cell(row, 10), 11)) << 10;
}

bool is_arrangement(PackedRow row) {
    if (row >> 40 != 0) return false;
    unsigned values = 0;
    for (int i = 1; i <= 10; ++i) values |= 1u << packed_cell(row, i);
    return values == 0x7FE;
}

// Rows found unable to close all their gaps one move each, by a cheap
// hash of the row; a row that another one pushes out is only searched
// again. Most rows are solved within one move of their gap count, before
// the table is worth clearing, so it is used from the bound after that.
constexpr int IMPERFECT_SLOT_BITS = 10;
constexpr int REMEMBER_FROM_SLACK = 2;

struct Search {
    int bound = 0;
    int found_depth = 0;
    int path[DEPTH_LIMIT] = {};
    bool remember = false;
    PackedRow imperfect[1 << IMPERFECT_SLOT_BITS];  // 0 is no row; cleared when `remember` is set
};

inline PackedRow& imperfect_slot(Search& search, PackedRow row) {
    return search.imperfect[(row * 0x9E3779B97F4A7C15ULL) >> (64 - IMPERFECT_SLOT_BITS)];
}

// The gaps after the move at k (bit k of `beside` set when it closes or
// keeps the gap at k): pairs 1..k-1 come back in reverse order, pair k is
// new.
inline unsigned gaps_after(unsigned gaps, unsigned beside, int k) {
    const unsigned k_bit = 1u << k;
    const unsigned prefix = (gaps >> 1) & ((1u << (k - 1)) - 1);
    return (gaps & ~((k_bit << 1) - 2)) | (static_cast<unsigned>(REVERSED9.of[prefix]) >> (10 - k) << 1) |
        ((beside & k_bit) ? 0u : k_bit);
}

// Moves k whose cell k+1 holds a value next to the first one, given the
// cells of first - 1 and first + 1.
inline unsigned beside_moves(int below_cell, int above_cell) { return ((1u << below_cell) | (1u << above_cell)) >> 1; }

// A row with its gaps and its beside_moves. A move at k changes the
// neighbourhood of cells k and k+1 only, where cell 1's value takes cell
// k's place: it closes a gap when cell k+1 holds cell 1's value plus or
// minus one (bit k of `beside`), opens one when it holds neither and there
// was none, and keeps the count otherwise.
struct Node {
    PackedRow row = 0;
    unsigned gaps = 0;
    unsigned beside = 0;
};

// What a move at k would lead to, judged before it is made: cell k's value
// comes first, and the cells of its neighbour values are known.
struct Move {
    int k = 0;
    int below = 0, above = 0;  // the cells of the new first value - 1 and + 1
};

inline Move look_at(const Node& node, int k) {
    const int first = packed_cell(node.row, k);
    return {k, cell_of(node.row, first - 1), cell_of(node.row, first + 1)};
}

// True when the row after `move` has a move that closes a gap (the move
// back never does): a neighbour value of the new first one then stands in
// cells 1..k-1 with a gap after it, which the reversal puts before it, or
// past cell k+1 with a gap before it.
inline bool leads_to_closing(const Node& node, const Move& move) {
    const unsigned before_k = node.gaps & ((1u << move.k) - 1);
    const unsigned past_k = (node.gaps & ~((2u << move.k) - 1)) << 1;
    const unsigned open_side = before_k | past_k;
    return (((open_side >> move.below) | (open_side >> move.above)) & 1) != 0;
}

// A cell after a move at k: those up to k are reversed.
inline int cell_after(int cell, int k) { return cell <= k ? k + 1 - cell : cell; }

inline Node node_of(PackedRow row) {
    const int first = packed_cell(row, 1);
    return {row, gap_mask(row), beside_moves(cell_of(row, first - 1), cell_of(row, first + 1))};
}

inline Node after_move(const Node& node, const Move& move) {
    return {flip_prefix(node.row, move.k), gaps_after(node.gaps, node.beside, move.k),
            beside_moves(cell_after(move.below, move.k), cell_after(move.above, move.k))};
}

// The search with no slack left: every move must close a gap, so only the
// (at most two) closing moves are tried, and one is made only when the
// row it leads to is solved or has a closing move of its own. Whether a
// row can be finished so depends on the row alone, and the same row comes
// up again through other orders of the moves and under later bounds, so a
// row that cannot is remembered. (The move back is left out; it closes a
// gap only after a move that opened one, and the row is not remembered
// then.)
bool close_gaps(Search& search, Node node, int gap_total, int depth, int last) {
    PackedRow* slot = search.remember ? &imperfect_slot(search, node.row) : nullptr;
    if (slot != nullptr && *slot == node.row) return false;
    const unsigned closing = node.beside & node.gaps & MOVE_BITS;
    unsigned moves = closing & ~(1u << last);
    while (moves != 0) {
        const int k = 31 - __builtin_clz(moves);
        moves &= ~(1u << k);
        const Move move = look_at(node, k);
        search.path[depth] = k;
        if (gap_total == 1) {  // only the solved row has no gap
            search.found_depth = depth + 1;
            return true;
        }
        if (leads_to_closing(node, move) && close_gaps(search, after_move(node, move), gap_total - 1, depth + 1, k))
            return true;
    }
    if (slot != nullptr && (closing & (1u << last)) == 0) *slot = node.row;
    return false;
}

// Depth-first below `node` (`gap_total` gaps, with slack under the
// bound), reached by `depth` moves, the last at `last`. The moves are
// generated from what the bound still allows: with one slack the closing
// moves and those that keep the count, with more every move; a move that
// leaves no slack is made only when its row has a closing move.
// True once the row is solved within the bound; the moves are then in
// search.path.
bool descend(Search& search, Node node, int gap_total, int depth, int last) {
    const int slack = search.bound - depth - gap_total;
    const unsigned undo = ~(1u << last);  // would only undo the last move
    // The closing moves first, then those that keep the count, then (with
    // the slack for them) those that open a gap; in each round the longest
    // reversal first. That finds a solution soonest in the last bound.
    const unsigned rounds[3] = {node.beside & node.gaps & MOVE_BITS & undo,
                                (node.gaps ^ node.beside) & MOVE_BITS & undo,
                                slack >= 2 ? ~(node.gaps | node.beside) & MOVE_BITS & undo : 0};
    for (unsigned moves : rounds) {
        while (moves != 0) {
            const int k = 31 - __builtin_clz(moves);
            moves &= ~(1u << k);
            const unsigned k_bit = 1u << k;
            const int next_total = gap_total + ((node.beside & k_bit) ? 0 : 1) - ((node.gaps & k_bit) ? 1 : 0);
            const Move move = look_at(node, k);
            search.path[depth] = k;
            if (next_total == 0) {
                search.found_depth = depth + 1;
                return true;
            }
            if (search.bound - (depth + 1) - next_total > 0) {
                if (descend(search, after_move(node, move), next_total, depth + 1, k)) return true;
            } else if (leads_to_closing(node, move) &&
                       close_gaps(search, after_move(node, move), next_total, depth + 1, k)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

Solution solve_arrangement(PackedRow start) {
    Solution solution;
    if (!is_arrangement(start)) {
        solution.moves = -1;
        return solution;
    }
    Search search;
    const int gap_total = gap_count(start);
    if (gap_total == 0) return solution;
    const Node root = node_of(start | ELEVEN_IN_CELL_11);
    for (search.bound = gap_total; search.bound <= DEPTH_LIMIT; ++search.bound) {
        if (search.bound == gap_total + REMEMBER_FROM_SLACK) {
            std::memset(search.imperfect, 0, sizeof search.imperfect);
            search.remember = true;
        }
        const bool found = search.bound == gap_total ? close_gaps(search, root, gap_total, 0, 0)
                                                     : descend(search, root, gap_total, 0, 0);
        if (!found) continue;
        solution.moves = search.found_depth;
        for (int i = 0; i < search.found_depth; ++i) solution.move_text += position_char(search.path[i]);
        return solution;
    }
    solution.moves = -1;  // not reached: every arrangement is solved within the limit
    return solution;
}

}  // namespace kel
