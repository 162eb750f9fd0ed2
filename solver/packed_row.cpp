/*
 * Converts between a DigitRow and the packed word cell by cell; packing keeps only the low four
 * bits of each value.
 */
#include "solver/packed_row.h"

namespace kel {

PackedRow pack_row(const DigitRow& row) {
    PackedRow packed = 0;
    for (int i = 1; i <= 10; ++i) packed |= PackedRow(row.cell[i] & 0xF) << (4 * (i - 1));
    return packed;
}

DigitRow unpack_row(PackedRow row) {
    DigitRow unpacked;
    for (int i = 1; i <= 10; ++i) unpacked.cell[i] = static_cast<std::uint16_t>(packed_cell(row, i));
    return unpacked;
}

}  // namespace kel
