/*
 * Converts between a ten-digit text and a packed row that keeps position 1 in the lowest four
 * bits, with the digit 0 standing for the value 10. Parsing tries plain bytes first and decodes
 * characters only when that fails; the second pass also finds the fault that
 * arrangement_fault_text puts into words.
 */
#include "solver/arrangement.h"

#include "solver/typed_text.h"

namespace kel {

namespace {

// Ten ASCII digits, as most rows are, packed without decoding characters;
// false for any other text, and for a repeated digit.
bool parse_ascii_digits(std::string_view text, PackedRow& packed) {
    if (text.size() != 10) return false;
    PackedRow row = 0;
    unsigned seen = 0;
    for (std::size_t i = 0; i < 10; ++i) {
        // Characters below '0' wrap to huge unsigned values, so the one test against 9 rejects
        // both sides.
        const unsigned digit = static_cast<unsigned char>(text[i]) - '0';
        if (digit > 9) return false;
        const unsigned value = digit == 0 ? 10 : digit;
        seen |= 1u << value;
        row |= PackedRow(value) << (4 * i);
    }
    // Bits 1 to 10 must all be set; with ten digits, a repeat leaves one missing.
    if (seen != 0x7FE) return false;
    packed = row;
    return true;
}

}  // namespace

ParsedArrangement parse_arrangement(std::string_view text, OutputForm form) {
    ParsedArrangement parsed;
    if (parse_ascii_digits(text, parsed.row)) return parsed;
    parsed.length = typed_char_count(text, form);
    // On a fault, parsed.row keeps its default, the solved row, so callers must look at the fault
    // first.
    if (parsed.length != 10) {
        parsed.fault = ArrangementFault::WRONG_LENGTH;
        return parsed;
    }
    PackedRow row = 0;
    unsigned seen = 0;
    std::size_t at = 0;
    for (int i = 1; i <= 10; ++i) {
        const TypedChar c = typed_char_at(text, at, form);
        const int digit = typed_digit_value(c, form);
        if (digit < 0) {
            parsed.fault = ArrangementFault::NOT_A_DIGIT;
            parsed.culprit = text.substr(at, c.length);
            return parsed;
        }
        at += c.length;
        const int value = digit == 0 ? 10 : digit;
        if (seen & (1u << value)) {
            parsed.fault = ArrangementFault::REPEATED_DIGIT;
            // Named through position_char, so a repeated 10 is reported as "0" and a full-width
            // digit as its ASCII form.
            parsed.culprit = std::string(1, position_char(value));
            return parsed;
        }
        seen |= 1u << value;
        row |= PackedRow(value) << (4 * (i - 1));
    }
    parsed.row = row;
    return parsed;
}

std::string arrangement_fault_text(const ParsedArrangement& parsed, OutputForm form) {
    switch (parsed.fault) {
        case ArrangementFault::NONE: return {};
        case ArrangementFault::WRONG_LENGTH:
            return "an arrangement has ten characters, this one has " + std::to_string(parsed.length);
        case ArrangementFault::NOT_A_DIGIT: {
            std::string fault = "'";
            fault += shown_text(parsed.culprit, form);
            fault += "' is not a digit";
            return fault;
        }
        case ArrangementFault::REPEATED_DIGIT: return "the digit " + parsed.culprit + " appears twice";
    }
    return {};
}

std::string arrangement_text(PackedRow row) {
    std::string text(10, '0');
    for (int i = 1; i <= 10; ++i) text[static_cast<std::size_t>(i - 1)] = position_char(packed_cell(row, i));
    return text;
}

}  // namespace kel
