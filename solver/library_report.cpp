#include "solver/library_report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "library/data_file.h"
#include "puzzle/play_state.h"
#include "solver/arrangement.h"
#include "solver/search.h"
#include "solver/typed_text.h"
#include "terminal/charset.h"
#include "terminal/screen.h"

namespace kel {

namespace {

std::string cannot_read(std::string_view path, OutputForm form, std::string_view why) {
    std::string error = "cannot read \"";
    error += shown_text(path, form);
    error += "\": ";
    error += why;
    return error;
}

// Open-able as a file for reading (a directory is refused here: reading it
// would fail only later, inside the reader).
bool check_readable(std::string_view path, OutputForm form, LibraryLoad& load) {
    const std::string name(path);
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // a FIFO must not block here
    if (fd < 0) {
        load.error = cannot_read(path, form, std::strerror(errno));
        return false;
    }
    struct stat info {};
    const bool is_directory = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    ::close(fd);
    if (is_directory) {
        load.error = cannot_read(path, form, std::strerror(EISDIR));
        return false;
    }
    return true;
}

// A holder as the terminal should get it: control bytes (possible only in a
// hand-edited file) become "?", and so does whatever has no UTF-8 form.
std::string holder_text(std::string_view holder, OutputForm form) {
    std::string safe = printable_text(holder);
    if (safe.size() < NAME_WIDTH) safe.resize(NAME_WIDTH, ' ');  // keeps the mark in its column
    return form == OutputForm::SHIFT_JIS ? safe : cp932_to_utf8(safe);
}

std::string trimmed(std::string line) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line + "\n";
}

std::string formatted(const char* format, int number, const std::string& record, const std::string& rest) {
    char head[32];
    std::snprintf(head, sizeof head, format, number, record.c_str());
    return head + rest;
}

// Digits of the data file (CP932) shown in `form`, control bytes escaped.
std::string digits_text(std::string_view digits, OutputForm form) {
    const std::string shown = shown_text(digits, OutputForm::SHIFT_JIS);
    return form == OutputForm::SHIFT_JIS ? shown : cp932_to_utf8(shown);
}

// The record's moves replayed on its problem by the game's own rule, as
// the player would type them (the newest move's position again takes
// that move back): true when they leave the row solved with exactly the
// record's count of moves in effect.
bool moves_make_record(const Problem& problem, PackedRow start) {
    PlayState state;
    state.row = unpack_row(start);
    start_play(state, "", 0);
    for (std::size_t at = 0; at < problem.solution.size();) {
        const CharCode c = char_code_at(problem.solution, at);
        at += c.length;
        const int digit = digit_value(c.code);
        if (digit < 0 || digit == 1) return false;  // no position of a move
        if (!forward_move(state, digit == 0 ? 10 : digit).moved) return false;
    }
    return state.move_count == problem.record && is_solved(state.row);
}

}  // namespace

LibraryLoad load_library_file(std::optional<std::string_view> file, OutputForm form) {
    LibraryLoad load;
    const std::string_view path = file.value_or(DATA_FILE_NAME);
    if (!check_readable(path, form, load)) return load;
    if (load_library_from(path) != LoadResult::OK) {
        load.error = cannot_read(path, form, "the data file reader could not open it");
        return load;
    }
    load.ok = true;
    return load;
}

LibraryReport library_report(const ProblemLibrary& lib, OutputForm form) {
    LibraryReport report;
    std::string& text = report.text;
    text = " No. Record Fewest  Holder\n";
    int records = 0, optimal = 0, impossible = 0, unproven = 0;
    for (int n = 1; n <= lib.problem_count; ++n) {
        const Problem& problem = lib.problems[n];
        const std::string record = problem.record == 0 ? "-" : std::to_string(problem.record);
        const ParsedArrangement parsed = parse_arrangement(problem.digits);
        if (parsed.fault != ArrangementFault::NONE) {
            if (problem.record != 0) report.all_possible = false;
            text += trimmed(
                formatted("%4d%7s", n, record,
                          "  not an arrangement of the ten digits: \"" + digits_text(problem.digits, form) + "\""));
            continue;
        }
        const int fewest = solve_arrangement(parsed.row).moves;
        std::string mark;
        if (problem.record != 0) {
            ++records;
            if (problem.record < fewest) {
                ++impossible;
                mark = MARK_IMPOSSIBLE;
            } else if (!moves_make_record(problem, parsed.row)) {
                ++unproven;
                mark = MARK_WRONG_MOVES;
            } else if (problem.record == fewest) {
                ++optimal;
                mark = MARK_OPTIMAL;
            }
        }
        char fewest_column[16];
        std::snprintf(fewest_column, sizeof fewest_column, "%7d  ", fewest);
        text += trimmed(formatted("%4d%7s", n, record, fewest_column + holder_text(problem.holder, form) + " " + mark));
    }
    text += std::to_string(optimal) + " of " + std::to_string(records) + " records are optimal (*)";
    if (impossible > 0) text += ", " + std::to_string(impossible) + " below the fewest possible (!)";
    if (unproven > 0) text += ", " + std::to_string(unproven) + " not made by their moves (x)";
    text += "\n";
    if (impossible > 0 || unproven > 0) report.all_possible = false;
    return report;
}

}  // namespace kel
