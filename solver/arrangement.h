// Problem texts as the game writes them ("1".."9", "0" for 10) to and
// from the solver's row, and the move texts of a solution.
#pragma once

#include <string>
#include <string_view>

#include "solver/packed_row.h"
#include "terminal/escaped_text.h"

namespace kel {

enum class ArrangementFault { NONE, WRONG_LENGTH, NOT_A_DIGIT, REPEATED_DIGIT };

struct ParsedArrangement {
    PackedRow row = SOLVED_PACKED_ROW;
    ArrangementFault fault = ArrangementFault::NONE;
    char culprit = 0;  // the offending character for NOT_A_DIGIT and REPEATED_DIGIT
};

// Checked left to right: the length first, then each character.
ParsedArrangement parse_arrangement(std::string_view text);

// Why `text` is no arrangement, e.g. "the digit 7 appears twice".
std::string arrangement_fault_text(const ParsedArrangement& parsed, std::string_view text);

// The ten characters of the problem text of a row.
std::string arrangement_text(PackedRow row);

}  // namespace kel
