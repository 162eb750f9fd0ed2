// Stub: does nothing until this module is built.
#include "library/library.h"
#include "puzzle/play_state.h"

ProblemLibrary library;
std::uint16_t menu_cursor_problem = 1;
std::uint16_t menu_cursor_row = 15;
std::uint16_t page_top = 1;
int record_count() { return 0; }
void seed_random(std::uint32_t) {}
int random_draw(int lo, int) { return lo; }
void load_current_problem() {}
void shuffle_digits(std::string&) {}
void append_new_problem() {}
void ensure_open_problem() {}
void select_problem(int) {}
void replace_open_problem(std::string_view) {}
void set_record(int, std::string_view) {}
void set_holder(std::string_view) {}
void reset_library() {}
