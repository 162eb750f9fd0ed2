// The problem library: up to 999 problems with their records, the random
// problems, and the list view fields of the records table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "puzzle/play_state.h"

namespace kel {

constexpr int MAX_PROBLEMS = 999;
constexpr std::size_t DIGITS_LENGTH = 10;
constexpr std::size_t NAME_WIDTH = 10;
constexpr std::size_t SOLUTION_CAPACITY = TRACE_CAPACITY;  // the moves a play can follow
constexpr std::string_view START_ARRANGEMENT = "6482019375";

struct Problem {
    std::string digits;        // capacity 10
    std::uint16_t record = 0;  // fewest moves, 0 = none
    std::string holder;        // capacity 10, stored padded to 10
    std::string solution;      // capacity 20
};

struct ProblemLibrary {
    Problem problems[MAX_PROBLEMS + 1];  // 1..999; [0] unused
    int problem_count = 0;
    int current_problem = 0;
    std::int32_t records_total = 0;
};

extern ProblemLibrary library;

// List view: which part of the library the records table shows.
extern std::uint16_t menu_cursor_problem;  // 1..999
extern std::uint16_t menu_cursor_row;      // 15..21
extern std::uint16_t page_top;             // 1..999

void seed_random(std::uint32_t seed);  // once at start (tests: their own seed)
int random_draw(int lo, int hi);

// The record of the current problem (0 = none).
int record_count();
// True for a number 1..problem_count.
bool is_problem(int n);

void load_current_problem();
void shuffle_digits(std::string& work);
// Appends a random open problem and makes it current; when the library is
// full (problem 999 holds a record) nothing is added and problem 999 is
// current.
void append_new_problem();
bool library_full();
void ensure_open_problem();
void select_problem(int n);
void replace_open_problem(std::string_view digits);
void set_record(int moves, std::string_view move_text);
void set_holder(std::string_view name);

// Tests: an empty library and list view.
void reset_library();

}  // namespace kel
