#include "solver/arrangement.h"

namespace kel {

ParsedArrangement parse_arrangement(std::string_view text) {
    ParsedArrangement parsed;
    if (text.size() != 10) {
        parsed.fault = ArrangementFault::WRONG_LENGTH;
        return parsed;
    }
    PackedRow row = 0;
    unsigned seen = 0;
    for (int i = 1; i <= 10; ++i) {
        const char c = text[static_cast<std::size_t>(i - 1)];
        if (c < '0' || c > '9') {
            parsed.fault = ArrangementFault::NOT_A_DIGIT;
            parsed.culprit = c;
            return parsed;
        }
        const int value = c == '0' ? 10 : c - '0';
        if (seen & (1u << value)) {
            parsed.fault = ArrangementFault::REPEATED_DIGIT;
            parsed.culprit = c;
            return parsed;
        }
        seen |= 1u << value;
        row |= PackedRow(value) << (4 * (i - 1));
    }
    parsed.row = row;
    return parsed;
}

std::string arrangement_fault_text(const ParsedArrangement& parsed, std::string_view text) {
    switch (parsed.fault) {
        case ArrangementFault::NONE: return {};
        case ArrangementFault::WRONG_LENGTH:
            return "an arrangement has ten characters, this one has " + std::to_string(text.size());
        case ArrangementFault::NOT_A_DIGIT: {
            std::string fault = "'";
            fault += escaped_text(std::string_view(&parsed.culprit, 1));
            fault += "' is not a digit";
            return fault;
        }
        case ArrangementFault::REPEATED_DIGIT: return std::string("the digit ") + parsed.culprit + " appears twice";
    }
    return {};
}

std::string arrangement_text(PackedRow row) {
    std::string text(10, '0');
    for (int i = 1; i <= 10; ++i) text[static_cast<std::size_t>(i - 1)] = position_char(packed_cell(row, i));
    return text;
}

}  // namespace kel
