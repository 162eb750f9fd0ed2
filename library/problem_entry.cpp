// Stub: does nothing until this module is built.
#include "library/problem_entry.h"

void enter_problem() {}
bool mark_digit_used(int) { return true; }
void show_entry_error(EntryError) {}
