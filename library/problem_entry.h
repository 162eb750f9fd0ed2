// Typing in a problem of one's own.
#pragma once

enum class EntryError { ZERO_AT_END = 1, REPEATED_DIGIT = 2, BAD_SEQUENCE = 3 };

void enter_problem();
bool mark_digit_used(int digit);
void show_entry_error(EntryError error);
