// Problem texts as the game writes them ("1".."9", "0" for 10) to and
// from the solver's row, and the move texts of a solution.
#pragma once

#include <string>
#include <string_view>

#include "solver/packed_row.h"
#include "terminal/charset.h"

namespace kel {

enum class ArrangementFault { NONE, WRONG_LENGTH, NOT_A_DIGIT, REPEATED_DIGIT };

struct ParsedArrangement {
    PackedRow row = SOLVED_PACKED_ROW;
    ArrangementFault fault = ArrangementFault::NONE;
    std::size_t length = 0;  // characters of the text
    std::string culprit;     // NOT_A_DIGIT: the character as typed; REPEATED_DIGIT: the digit
};

// Checked left to right: the number of characters first, then each
// character. A digit may be ASCII or full-width (as an input method types
// it); `form` is the text's encoding, CP932 for the game's own texts.
ParsedArrangement parse_arrangement(std::string_view text, OutputForm form = OutputForm::SHIFT_JIS);

// Why it is no arrangement, e.g. "the digit 7 appears twice", in `form`.
std::string arrangement_fault_text(const ParsedArrangement& parsed, OutputForm form);

// The ten characters of the problem text of a row.
std::string arrangement_text(PackedRow row);

}  // namespace kel
