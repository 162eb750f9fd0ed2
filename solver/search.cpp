#include "solver/search.h"

namespace kel {

namespace {

// Any arrangement of ten is solved within 2 * 10 - 3 moves (bring each
// largest value to the front, then to its place).
constexpr int DEPTH_LIMIT = 17;

constexpr std::uint64_t NIBBLE_ONES = 0x1111111111ULL;  // a 1 in each of the ten cells
constexpr unsigned MOVE_BITS = 0x7FC;                   // bits 2..10, one per move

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

// The position 1..10 of `value` in the row; 0 for a value it does not hold
// (0 and 11 among them). The lowest zero nibble of the difference is exact.
inline int position_of(PackedRow row, int value) {
    const std::uint64_t x = row ^ (NIBBLE_ONES * static_cast<std::uint64_t>(value));
    const std::uint64_t zero = (x - NIBBLE_ONES) & ~x & (NIBBLE_ONES << 3);
    return zero == 0 ? 0 : __builtin_ctzll(zero) / 4 + 1;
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
// again.
constexpr int IMPERFECT_SLOT_BITS = 10;

struct Search {
    int bound = 0;
    int found_depth = 0;
    int path[DEPTH_LIMIT] = {};
    PackedRow imperfect[1 << IMPERFECT_SLOT_BITS] = {};  // 0 is no row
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

// Moves k whose cell k+1 holds first - 1 or first + 1 (value 11 stands
// after cell 10).
inline unsigned beside_moves(PackedRow row, int first) {
    return ((1u << position_of(row, first - 1)) | (1u << position_of(row, first + 1)) |
            (first == 10 ? 1u << 11 : 0u)) >>
        1;
}

// The search with no slack left: every move must close a gap, so only the
// (at most two) closing moves are tried. Whether a row can be finished so
// depends on the row alone, and the same row comes up again through other
// orders of the moves and under later bounds, so a row that cannot is
// remembered. (The move back is left out; it closes a gap only after a
// move that opened one, and the row is not remembered then.)
bool close_gaps(Search& search, PackedRow row, unsigned gaps, int gap_total, int depth, int last) {
    if (gap_total == 0) {
        search.found_depth = depth;
        return true;
    }
    PackedRow& slot = imperfect_slot(search, row);
    if (slot == row) return false;
    const unsigned beside = beside_moves(row, packed_cell(row, 1));
    const unsigned closing = beside & gaps & MOVE_BITS;
    unsigned moves = closing & ~(1u << last);
    while (moves != 0) {
        const int k = 31 - __builtin_clz(moves);
        moves &= ~(1u << k);
        search.path[depth] = k;
        if (close_gaps(search, flip_prefix(row, k), gaps_after(gaps, beside, k), gap_total - 1, depth + 1, k))
            return true;
    }
    if ((closing & (1u << last)) == 0) slot = row;
    return false;
}

// Depth-first below `row`, whose gaps are the bits of `gaps` (`gap_total`
// of them), reached by `depth` moves, the last at `last`. A move at k
// changes the neighbourhood of cells k and k+1 only, where cell 1's value
// takes cell k's place: it closes a gap when cell k+1 holds cell 1's value
// plus or minus one, opens one when it holds neither and there was none,
// and keeps the count otherwise. So the moves are generated from what the
// bound still allows: with no slack only the (at most two) closing moves,
// with one also those that keep the count, with more every move.
// True once the row is solved within the bound; the moves are then in
// search.path.
bool descend(Search& search, PackedRow row, unsigned gaps, int gap_total, int depth, int last) {
    if (gap_total == 0) {  // only the solved row has no gap
        search.found_depth = depth;
        return true;
    }
    const int slack = search.bound - depth - gap_total;
    if (slack == 0) return close_gaps(search, row, gaps, gap_total, depth, last);
    const unsigned beside = beside_moves(row, packed_cell(row, 1));
    const unsigned closing = beside & gaps;
    unsigned others = 0;
    if (slack >= 2) others = MOVE_BITS & ~closing;
    else if (slack == 1) others = (gaps | beside) & MOVE_BITS & ~closing;
    unsigned moves = closing & MOVE_BITS;
    const unsigned undo = last != 0 ? ~(1u << last) : ~0u;  // would only undo the last move
    moves &= undo;
    others &= undo;
    // The closing moves first, then the others; in each round the longest
    // reversal first, which finds a solution soonest in the last bound.
    for (int round = 0; round < 2; ++round) {
        while (moves != 0) {
            const int k = 31 - __builtin_clz(moves);
            moves &= ~(1u << k);
            const unsigned k_bit = 1u << k;
            const int next_total = gap_total + ((beside & k_bit) ? 0 : 1) - ((gaps & k_bit) ? 1 : 0);
            search.path[depth] = k;
            if (descend(search, flip_prefix(row, k), gaps_after(gaps, beside, k), next_total, depth + 1, k))
                return true;
        }
        moves = others;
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
    const unsigned gaps = gap_mask(start);
    const int gap_total = gap_count(start);
    for (search.bound = gap_total; search.bound <= DEPTH_LIMIT; ++search.bound) {
        if (!descend(search, start, gaps, gap_total, 0, 0)) continue;
        solution.moves = search.found_depth;
        for (int i = 0; i < search.found_depth; ++i) solution.move_text += position_char(search.path[i]);
        return solution;
    }
    solution.moves = -1;  // not reached: every arrangement is solved within the limit
    return solution;
}

}  // namespace kel
