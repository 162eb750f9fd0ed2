// The solver's own row: ten cells packed four bits each into one 64-bit
// word, so that a move is a handful of register operations.
#pragma once

#include <cstdint>

#include "puzzle/play_state.h"

namespace kel {

// Cell i (1..10) holds its value 1..10 in bits 4(i-1) .. 4i-1.
using PackedRow = std::uint64_t;

constexpr PackedRow SOLVED_PACKED_ROW = 0xA987654321ULL;
constexpr int FIRST_MOVE = 2;
constexpr int LAST_MOVE = 10;

constexpr int packed_cell(PackedRow row, int i) { return static_cast<int>((row >> (4 * (i - 1))) & 0xF); }

// Reverses cells 1..k (k = 2..10): the whole word is reversed nibble by
// nibble, and the reversed prefix shifted back into place.
constexpr PackedRow flip_prefix(PackedRow row, int k) {
    std::uint64_t r = __builtin_bswap64(row);
    r = ((r & 0x0F0F0F0F0F0F0F0FULL) << 4) | ((r >> 4) & 0x0F0F0F0F0F0F0F0FULL);
    const std::uint64_t mask = (std::uint64_t{1} << (4 * k)) - 1;
    return (row & ~mask) | ((r >> (64 - 4 * k)) & mask);
}

// 1 when the values a and b cannot stand side by side in the solved row.
constexpr int is_gap(int a, int b) { return (a - b > 1 || b - a > 1) ? 1 : 0; }

// Neighbouring cells whose values differ by more than 1, counting cell 10
// against a virtual 11. A move changes one neighbourhood only (the cells k
// and k+1), so this is a lower bound on the moves still needed.
constexpr int gap_count(PackedRow row) {
    int gaps = 0;
    for (int i = 1; i < 10; ++i) gaps += is_gap(packed_cell(row, i), packed_cell(row, i + 1));
    return gaps + is_gap(packed_cell(row, 10), 11);
}

PackedRow pack_row(const DigitRow& row);
DigitRow unpack_row(PackedRow row);

}  // namespace kel
