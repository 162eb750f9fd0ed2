// Typing in a problem of one's own.
#pragma once

#include <optional>
#include <string_view>

namespace kel {

// LIBRARY_FULL: problem 999 holds a record, so there is no open problem
// for a typed-in problem to replace.
enum class EntryError { ZERO_AT_END = 1, REPEATED_DIGIT = 2, BAD_SEQUENCE = 3, LIBRARY_FULL = 4 };

void enter_problem();
bool mark_digit_used(int digit);
void show_entry_error(EntryError error);

// The checks of a typed, non-empty text in their order, without the
// screen: the refusal the first failing check gives, or nothing when the
// text is a problem to accept.
std::optional<EntryError> check_entry(std::string_view text);

}  // namespace kel
