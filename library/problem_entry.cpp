/*
 * Reads a typed problem on the status line, checks it character by character, and puts it in the
 * place of the open problem if it passes. run_checks holds the rules once and is told by its
 * `mark` argument how to note a digit: check_entry passes a silent local table, enter_problem
 * passes mark_digit_used, which works on the shared digits_used and reports a repeat on the
 * screen.
 */
#include "library/problem_entry.h"

#include <array>

#include "library/library.h"
#include "library/records_table.h"
#include "library/words.h"
#include "terminal/keyboard.h"
#include "terminal/screen.h"
#include "terminal/screen_layout.h"
#include "terminal/sjis.h"
#include "terminal/texts.h"
#include "terminal/timing.h"

namespace kel {

namespace {

constexpr int FIELD_COLUMN = 34;
constexpr int FIELD_WIDTH = static_cast<int>(DIGITS_LENGTH);

// Kept between calls of mark_digit_used, so it must be cleared before each entry, or digits of the
// last one would count as repeats.
std::array<bool, 10> digits_used{};

// The value 0..9 of a text that is one digit, or -1.
int digit_of(std::string_view text) {
    ParsedNumber number = parse_number(text);
    return number.ok && number.value >= 0 && number.value <= 9 ? number.value : -1;
}

// The checks in their order. `mark` takes each digit in turn and returns
// false when the digit was already there; the refusal is then
// REPEATED_DIGIT.
template <typename Mark>
std::optional<EntryError> run_checks(std::string_view text, Mark mark) {
    // Length comes before content, so "0123" is a BAD_SEQUENCE, not a ZERO_AT_END. After that the
    // first fault from the left decides: "2234567890" is refused for the second 2, before its
    // final 0 is looked at.
    if (text.size() < DIGITS_LENGTH) return EntryError::BAD_SEQUENCE;
    std::size_t i = char_length(text, 0);
    std::string_view first = text.substr(0, i);
    if (first == "0") return EntryError::ZERO_AT_END;
    int digit = digit_of(first);
    if (digit < 0) return EntryError::BAD_SEQUENCE;
    if (!mark(digit)) return EntryError::REPEATED_DIGIT;
    for (int k = 2; k <= 9; ++k) {
        // Ten bytes can be fewer than ten characters when some are double-byte, so the text may
        // run out here.
        if (i >= text.size()) return EntryError::BAD_SEQUENCE;
        std::size_t length = char_length(text, i);
        digit = digit_of(text.substr(i, length));
        i += length;
        if (digit < 0) return EntryError::BAD_SEQUENCE;
        if (!mark(digit)) return EntryError::REPEATED_DIGIT;
    }
    // Takes all that is left, not just one character.
    std::string_view last = text.substr(i);
    if (last == "0") return EntryError::ZERO_AT_END;
    digit = digit_of(last);
    if (digit < 0) return EntryError::BAD_SEQUENCE;
    if (!mark(digit)) return EntryError::REPEATED_DIGIT;
    return std::nullopt;
}

}  // namespace

// Its table is local, so a call leaves digits_used and an entry in progress alone.
std::optional<EntryError> check_entry(std::string_view text) {
    std::array<bool, 10> used{};
    return run_checks(text, [&used](int digit) {
        if (used[static_cast<std::size_t>(digit)]) return false;
        used[static_cast<std::size_t>(digit)] = true;
        return true;
    });
}

void show_entry_error(EntryError error) {
    locate(STATUS_ROW, LEFT_COLUMN);
    switch (error) {
        case EntryError::ZERO_AT_END: put_bright_yellow(shown(TEXT_ERROR_ZERO_AT_END)); break;
        case EntryError::REPEATED_DIGIT: put_bright_yellow(shown(TEXT_ERROR_REPEATED_DIGIT)); break;
        case EntryError::BAD_SEQUENCE: put_bright_yellow(shown(TEXT_ERROR_BAD_SEQUENCE)); break;
        case EntryError::LIBRARY_FULL: put_bright_yellow(shown(TEXT_ERROR_LIBRARY_FULL)); break;
    }
    pause_second();
}

bool mark_digit_used(int digit) {
    // A value out of range is refused without a message; run_checks passes on only 0 to 9.
    if (digit < 0 || digit > 9) return false;
    auto& used = digits_used[static_cast<std::size_t>(digit)];
    if (used) {
        show_entry_error(EntryError::REPEATED_DIGIT);
        draw_status_line();
        return false;
    }
    used = true;
    return true;
}

void enter_problem() {
    // No open problem to take the typed one's place: nothing to type.
    if (library_full()) {
        show_entry_error(EntryError::LIBRARY_FULL);
        draw_status_line();
        return;
    }
    digits_used.fill(false);
    locate(STATUS_ROW, LEFT_COLUMN);
    put_bright_green(shown(TEXT_ENTRY_PROMPT));
    locate(STATUS_ROW, FIELD_COLUMN);
    suppress_next_newline();
    std::string text = read_line(FIELD_WIDTH);
    // An empty line cancels the entry; it has to be caught before run_checks, which would call it
    // a BAD_SEQUENCE.
    if (text.empty()) {
        draw_status_line();
        return;
    }
    // mark_digit_used shows its own refusal and redraws the status line.
    bool refused_by_mark = false;
    std::optional<EntryError> error = run_checks(text, [&refused_by_mark](int digit) {
        if (mark_digit_used(digit)) return true;
        refused_by_mark = true;
        return false;
    });
    // Going on would show REPEATED_DIGIT a second time, with another pause.
    if (refused_by_mark) return;
    if (error) show_entry_error(*error);
    else replace_open_problem(text);
    draw_status_line();
}

}  // namespace kel
