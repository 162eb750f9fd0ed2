#include "library/records_table.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

#include "library/library.h"
#include "puzzle/board_view.h"
#include "terminal/screen.h"
#include "terminal/screen_image.h"
#include "terminal/screen_layout.h"
#include "terminal/sjis.h"
#include "terminal/texts.h"

namespace kel {

namespace {

constexpr int LINE_COLUMN = TABLE_COLUMN + 1;
constexpr int STATISTICS_WIDTH = 20;
constexpr int STATISTICS_LAST_COLUMN = STATISTICS_COLUMN + STATISTICS_WIDTH - 1;
// The menus' cursor rests on the prompt's row, right of the prompt.
constexpr int PARKED_COLUMN = 74;
constexpr std::string_view SEPARATOR = "|";

using Put = void (*)(std::string_view);

// The moves cell, always four columns. Records of 1..99 take their
// full-width form; a larger one (only from a hand-edited data file) shows
// as the half-width number right-justified in four columns, or "****"
// when even that does not fit.
std::string moves_cell(const Problem& p) {
    if (p.record == 0) return std::string(shown(TEXT_NO_RECORD));
    if (p.record <= 99) return std::string(fw_number_text(p.record));
    if (p.record > 9999) return "****";
    char buf[8];
    std::snprintf(buf, sizeof buf, "%4u", static_cast<unsigned>(p.record));
    return buf;
}

// The text cell: a text of the data file made safe to show and fitted to
// exactly ten columns, so the frame's "|" behind it is never written over.
std::string text_cell(std::string_view text) {
    std::string shown = printable_text(text);
    shown.resize(fit_whole_characters(shown, DIGITS_LENGTH).size());
    shown.resize(DIGITS_LENGTH, ' ');
    return shown;
}

// A data line at (row, 56): number, "|", moves, "|", text; the separators
// always in bright magenta.
void draw_data_line(int row, int n, std::string_view text, Put put) {
    const Problem& p = library.problems[n];
    locate(row, LINE_COLUMN);
    put(problem_number_text(n));
    put_bright_magenta(SEPARATOR);
    put(moves_cell(p));
    put_bright_magenta(SEPARATOR);
    put(text_cell(text));
}

}  // namespace

void draw_records_frame() {
    int row = TABLE_TOP_ROW;
    auto line = [&row](std::string_view text) {
        locate(row++, TABLE_COLUMN);
        put_bright_magenta(text);
    };
    line(TEXT_TABLE_EDGE);
    line(shown(TEXT_TABLE_HEADER));
    line(TEXT_TABLE_RULE);
    line(TEXT_TABLE_EMPTY_LINE);
    line(TEXT_TABLE_RULE);
    for (int i = 0; i < PAGE_ROWS; ++i) line(TEXT_TABLE_EMPTY_LINE);
    line(TEXT_TABLE_EDGE);
}

void draw_current_line() {
    int n = library.current_problem;
    if (!is_problem(n)) return;
    draw_data_line(CURRENT_ROW, n, library.problems[n].digits, put_bright_yellow);
}

void draw_list_line() {
    int n = menu_cursor_problem;
    if (!is_problem(n)) return;
    const Problem& p = library.problems[n];
    draw_data_line(menu_cursor_row, n, p.holder.empty() ? p.digits : p.holder, put_bright_white);
}

void draw_cursor_line() {
    int n = menu_cursor_problem;
    if (!is_problem(n)) return;
    draw_data_line(menu_cursor_row, n, library.problems[n].digits, put_bright_on_yellow);
    locate(PROMPT_ROW, PARKED_COLUMN);
}

void draw_list_page() {
    page_top = menu_cursor_problem;
    bool ended = menu_cursor_problem == 0;
    for (int i = 1; i <= PAGE_ROWS; ++i) {
        menu_cursor_row = static_cast<std::uint16_t>(LIST_FIRST_ROW - 1 + i);
        if (ended) {
            locate(menu_cursor_row, TABLE_COLUMN);
            put_bright_magenta(TEXT_TABLE_EMPTY_LINE);
            continue;
        }
        draw_list_line();
        --menu_cursor_problem;
        if (menu_cursor_problem == 0) ended = true;
    }
    ++menu_cursor_problem;
    draw_statistics();
}

void draw_title_line() {
    locate(STATUS_ROW, TITLE_COLUMN);
    put_bright_blue(title_text());
}

void draw_status_line() {
    locate(STATUS_ROW, LEFT_COLUMN);
    put_text(shown(TEXT_STATUS_HINT));
    draw_title_line();
    draw_statistics();
}

void refresh_library_view() {
    draw_current_line();
    draw_list_page();
    redraw_board();
}

void draw_statistics() {
    int n = library.problem_count;
    if (n > 0 && library.problems[n].record == 0) --n;
    if (library.records_total == 0 || n <= 0) {
        // No record left: what an earlier line showed goes.
        if (!image_area_blank(screen_image, STATUS_ROW, STATISTICS_COLUMN, STATISTICS_LAST_COLUMN)) {
            locate(STATUS_ROW, STATISTICS_COLUMN);
            put_text(std::string(STATISTICS_WIDTH, ' '));
        }
        return;
    }
    StatisticsFields fields = statistics_fields(library.records_total, n);
    locate(STATUS_ROW, STATISTICS_COLUMN);
    put_magenta(shown(TEXT_AVERAGE));
    put_text(fields.average);
    put_magenta(fields.totals);
}

StatisticsFields statistics_fields(std::int32_t total, int n) {
    // The average times 1000, rounded half up; 64 bits so that no total of
    // a hand-edited file can overflow.
    std::int64_t a = (static_cast<std::int64_t>(total) * 10000 / n + 5) / 10;
    char average[32];
    if (a < 100000) std::snprintf(average, sizeof average, "%2" PRId64 ".%03" PRId64 " ", a / 1000, a % 1000);
    else std::snprintf(average, sizeof average, "%6" PRId64 " ", a / 1000);
    char totals[32];
    if (total <= 99999) std::snprintf(totals, sizeof totals, "%5" PRId32 "/%d", total, n);
    else if (total <= 9999999) std::snprintf(totals, sizeof totals, "%4" PRId32 "k/%d", total / 1000, n);
    else std::snprintf(totals, sizeof totals, "%4" PRId32 "M/%d", total / 1000000, n);
    return {average, totals};
}

}  // namespace kel
