#include "library/library.h"

#include <random>

#include "library/random_problem_source.h"
#include "library/records_table.h"
#include "puzzle/play_state.h"
#include "terminal/screen_layout.h"
#include "terminal/sjis.h"

namespace kel {

ProblemLibrary library;
std::uint16_t menu_cursor_problem = 1;
std::uint16_t menu_cursor_row = LIST_FIRST_ROW;
std::uint16_t page_top = 1;

namespace {

std::mt19937 generator;
DrawSource draw_source = nullptr;

Problem* current() {
    return is_problem(library.current_problem) ? &library.problems[library.current_problem] : nullptr;
}

// "1".."9" are 1..9; "0", and anything that is not a digit, is 10.
std::uint16_t cell_value(char c) { return (c >= '1' && c <= '9') ? static_cast<std::uint16_t>(c - '0') : 10; }

// One pass: ten times take the r-th character from the end of `work`
// (the first one when r is beyond its length) and append it to the result.
// `on_take` sees each taken character with its draw number 1..10.
template <typename OnTake>
std::string shuffle_pass(std::string& work, OnTake on_take) {
    std::string taken;
    for (int k = 1; k <= 10 && !work.empty(); ++k) {
        auto r = static_cast<std::size_t>(random_draw(1, 11));
        std::size_t at = r > work.size() ? 0 : work.size() - r;
        char c = work[at];
        work.erase(at, 1);
        taken.push_back(c);
        on_take(k, c);
    }
    work.clear();
    return taken;
}

}  // namespace

bool is_problem(int n) { return n >= 1 && n <= library.problem_count; }

int record_count() {
    const Problem* p = current();
    return p ? p->record : 0;
}

void seed_random(std::uint32_t seed) { generator.seed(seed); }

void set_draw_source(DrawSource source) { draw_source = source; }

int random_draw(int lo, int hi) {
    if (hi <= lo) return lo;
    if (draw_source) return draw_source(lo, hi);
    return std::uniform_int_distribution<int>(lo, hi)(generator);
}

void load_current_problem() {
    const Problem* p = current();
    if (!p) return;
    for (int k = 1; k <= 10; ++k) {
        auto i = static_cast<std::size_t>(k - 1);
        play.row.cell[k] = i < p->digits.size() ? cell_value(p->digits[i]) : 10;
    }
}

void shuffle_digits(std::string& work) {
    std::string first = shuffle_pass(work, [](int, char) {});
    std::string second = shuffle_pass(first, [](int k, char c) { play.row.cell[k] = cell_value(c); });
    if (Problem* p = current()) assign_text(p->digits, second, DIGITS_LENGTH);
}

bool library_full() { return library.problem_count >= MAX_PROBLEMS && library.problems[MAX_PROBLEMS].record != 0; }

void append_new_problem() {
    if (library_full()) {
        // No room, and problem 999 keeps its record: it stands where the
        // open problem would.
        library.current_problem = MAX_PROBLEMS;
        menu_cursor_problem = MAX_PROBLEMS;
        load_current_problem();
        return;
    }
    // A full library whose last problem has no record: the new problem
    // takes its place.
    if (library.problem_count < MAX_PROBLEMS) ++library.problem_count;
    library.current_problem = library.problem_count;
    menu_cursor_problem = static_cast<std::uint16_t>(library.current_problem);

    Problem& p = library.problems[library.current_problem];
    p.record = 0;
    p.holder.clear();
    p.solution.clear();
    std::string work(START_ARRANGEMENT);
    for (;;) {
        shuffle_digits(work);
        if (play.row.cell[1] != 10 && play.row.cell[10] != 10) break;
        work = p.digits;  // a "0" at an end: shuffle the rejected arrangement again
    }
}

void ensure_open_problem() {
    bool last_solved = library.problem_count == 0 || library.problems[library.problem_count].record != 0;
    if (last_solved) {
        int played = library.current_problem;
        append_new_problem();
        library.current_problem = played;
        load_current_problem();
    } else {
        menu_cursor_problem = page_top;
    }
    refresh_library_view();
}

void select_problem(int n) {
    if (is_problem(n)) library.current_problem = n;
}

void replace_open_problem(std::string_view digits) {
    if (library.problem_count == 0 || library_full()) return;
    int last = library.problem_count;
    library.current_problem = last;
    menu_cursor_problem = static_cast<std::uint16_t>(last);
    page_top = static_cast<std::uint16_t>(last);
    assign_text(library.problems[last].digits, digits, DIGITS_LENGTH);
    load_current_problem();
    refresh_library_view();
}

void set_record(int moves, std::string_view move_text) {
    Problem* p = current();
    // A move text that does not fit changes nothing at all: a count without
    // its own moves would be a record that its trace cannot follow.
    if (!p || move_text.size() > SOLUTION_CAPACITY) return;
    library.records_total += moves - p->record;
    p->record = static_cast<std::uint16_t>(moves);
    p->solution.assign(move_text);
}

void set_holder(std::string_view name) {
    Problem* p = current();
    if (!p || name.size() > NAME_WIDTH) return;
    p->holder.assign(name);
    p->holder.resize(NAME_WIDTH, ' ');
}

void reset_library() {
    for (Problem& p : library.problems) p = Problem{};
    library.problem_count = 0;
    library.current_problem = 0;
    library.records_total = 0;
    menu_cursor_problem = 1;
    menu_cursor_row = LIST_FIRST_ROW;
    page_top = 1;
    draw_source = nullptr;
}

}  // namespace kel
