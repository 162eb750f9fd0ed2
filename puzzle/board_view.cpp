/*
 * Paints the board by placing the cursor and putting coloured text there, on a grid of four screen
 * columns per position. The caller applies a step to the play first; show_move then draws it,
 * taking the old row from the report and the new one from the state. The global display_style
 * carries the colour choice into draw_position_label, so it has to be set before that call. The
 * counter line comes last because it leaves the cursor at its resting place.
 */
#include "puzzle/board_view.h"

#include <string>
#include <string_view>

#include "terminal/banner.h"
#include "terminal/screen.h"
#include "terminal/screen_layout.h"
#include "terminal/settings.h"
#include "terminal/texts.h"
#include "terminal/timing.h"

namespace kel {

namespace {

constexpr int FIRST_CELL_COLUMN = 6;
// The counter line on the status row: its label, the count, the over
// message or the moves made.
constexpr int COUNT_COLUMN = 16;
constexpr int OVER_LIMIT_COLUMN = 22;
constexpr int HISTORY_COLUMN = 27;
constexpr std::size_t HISTORY_FIELD_WIDTH = 17;

// Position 1 starts at column 6, which must stay equal to FIRST_CELL_COLUMN, since whole rows and
// single columns are drawn over each other; position 10 starts at 42. Labels sit one column
// further in.
int cell_column(int p) { return 2 + 4 * p; }
int label_column(int p) { return 3 + 4 * p; }

// Bar rule: in bar row i a value v is filled below the top 10 - v rows.
bool is_filled(int i, int value) { return i > 10 - value; }

// A value of 3 gives the empty text in rows 1 to 7 and the filled one in rows 8 to 10.
std::string_view cell_text(const DigitRow& row, int i, int p) {
    return is_filled(i, row.cell[p]) ? TEXT_FILLED_CELL : TEXT_EMPTY_CELL;
}

void put_cell(const DigitRow& row, int i, int p) {
    if (is_filled(i, row.cell[p])) put_bright_cyan(TEXT_FILLED_CELL);
    else put_bright_white(TEXT_EMPTY_CELL);
}

// The value goes in unchanged, 10 as 10, whereas draw_position_label asks for 11 at position 10.
std::string_view numeral_text(const DigitRow& row, int p) { return position_label_text(row.cell[p]); }

void put_numeral(const DigitRow& row, int p) {
    put_text(" ");
    if (settings.colour_backgrounds) put_bright_on_blue(numeral_text(row, p));
    else put_bright_cyan(numeral_text(row, p));
    put_text(" ");
}

}  // namespace

// The cursor is placed once per row and the cells follow one another, so each cell text must be
// exactly four columns wide to meet the grid of cell_column.
void draw_columns(const DigitRow& row, int n) {
    for (int i = 1; i <= 10; ++i) {
        locate(BOARD_TOP_ROW + i, FIRST_CELL_COLUMN);
        for (int p = 1; p <= n; ++p) put_cell(row, i, p);
    }
    locate(NUMERAL_ROW, FIRST_CELL_COLUMN);
    for (int p = 1; p <= n; ++p) put_numeral(row, p);
}

void draw_column(const DigitRow& row, int p) {
    for (int i = 1; i <= 10; ++i) {
        locate(BOARD_TOP_ROW + i, cell_column(p));
        put_cell(row, i, p);
    }
    locate(NUMERAL_ROW, cell_column(p));
    put_numeral(row, p);
}

void highlight_column(const DigitRow& row, int p) {
    for (int i = 1; i <= 10; ++i) {
        locate(BOARD_TOP_ROW + i, cell_column(p));
        put_bright_on_red(cell_text(row, i, p));
    }
    locate(NUMERAL_ROW, cell_column(p));
    put_bright_on_red(" ");
    put_bright_on_red(numeral_text(row, p));
    put_bright_on_red(" ");
}

// Looks the same as highlight_column on positions 1 to k, but gathers each screen row into one
// string and so needs a single output call per row.
void highlight_prefix_block(const DigitRow& row, int k) {
    std::string line;
    for (int i = 1; i <= 10; ++i) {
        line.clear();
        for (int p = 1; p <= k; ++p) line += cell_text(row, i, p);
        locate(BOARD_TOP_ROW + i, FIRST_CELL_COLUMN);
        put_bright_on_red(line);
    }
    line.clear();
    for (int j = 1; j <= k; ++j) {
        line += ' ';
        line += numeral_text(row, j);
        line += ' ';
    }
    locate(NUMERAL_ROW, FIRST_CELL_COLUMN);
    put_bright_on_red(line);
}

// Positions right of k are not touched, because a reversal at k leaves them as they were. The
// block form has no pause between the red and the new prefix.
void animate_reverse(const DigitRow& before, const DigitRow& after, int k) {
    if (settings.block_redraw) {
        highlight_prefix_block(before, k);
        draw_columns(after, k);
        return;
    }
    // Red from position k leftwards, a pause, then the reversed prefix.
    for (int p = k; p >= 1; --p) highlight_column(before, p);
    for (int t = 0; t < 4; ++t) pause_tenth();
    for (int p = 1; p <= k; ++p) draw_column(after, p);
}

void draw_position_label(int p) {
    // Position 10 is labelled "０", the key that chooses it.
    const std::string_view label = position_label_text(p <= 9 ? p : 11);
    for (int row : {BOARD_TOP_ROW, BOARD_BOTTOM_ROW}) {
        locate(row, label_column(p));
        // Styles other than HIGHLIGHT, the banner's included, give the plain yellow label.
        if (display_style != DisplayStyle::HIGHLIGHT) put_bright_yellow(label);
        else put_bright_on_yellow(label);
    }
}

void draw_move_markers(int p) {
    locate(MARKER_TOP_ROW, label_column(p));
    put_bright_yellow(TEXT_MARKER_ABOVE);
    locate(MARKER_BOTTOM_ROW, label_column(p));
    put_bright_yellow(TEXT_MARKER_BELOW);
}

void erase_move_markers(int p) {
    locate(MARKER_TOP_ROW, label_column(p));
    put_text(TEXT_FULL_WIDTH_SPACE);
    locate(MARKER_BOTTOM_ROW, label_column(p));
    put_text(TEXT_FULL_WIDTH_SPACE);
}

void draw_counter_line(const PlayState& s, bool forward) {
    locate(STATUS_ROW, LEFT_COLUMN);
    // With no moves made the green label shows even though the play is still on the trace; the red
    // one needs at least one move and a depth of 0.
    if (s.off_trace_depth != 0 || s.move_count == 0) put_bright_green(shown(TEXT_COUNTER_REVERSE));
    else put_bright_red(shown(TEXT_COUNTER_TRACE));
    locate(STATUS_ROW, COUNT_COLUMN);
    put_bright_white(s.move_count == 0 ? shown(TEXT_ZERO_COUNT) : fw_number_text(s.move_count));
    draw_history_field(s, forward);
}

void draw_history_field(const PlayState& s, bool forward) {
    locate(STATUS_ROW, OVER_LIMIT_COLUMN);
    if (s.over_limit && forward) {
        put_bright_red(shown(TEXT_OVER_LIMIT));
    } else {
        locate(STATUS_ROW, HISTORY_COLUMN);
        // Inside this block the local hides the function shown() used above. The history has one
        // byte per move, so cutting bytes cuts whole moves: of 20 moves the oldest 3 are dropped
        // and the newest 17 stay.
        std::string_view shown = s.history;
        if (shown.size() > HISTORY_FIELD_WIDTH) shown.remove_prefix(shown.size() - HISTORY_FIELD_WIDTH);
        if (s.off_trace_depth == 0) put_bright_magenta(shown);
        else put_bright_yellow(shown);
    }
    locate(STATUS_ROW, PLAY_CURSOR_COLUMN);
}

void redraw_board() { draw_columns(play.row, 10); }

// A step that did not move leaves the screen as it is. In the report, 0 for the cursor or the
// markers means there is nothing to clear.
void show_move(const MoveReport& report, const PlayState& s) {
    if (!report.moved) return;
    if (report.cursor_before != 0) {
        display_style = DisplayStyle::PLAIN;
        draw_position_label(report.cursor_before);
    }
    if (report.markers_before != 0) erase_move_markers(report.markers_before);
    animate_reverse(report.row_before, s.row, report.k);
    if (report.forward) {
        display_style = DisplayStyle::HIGHLIGHT;
        draw_position_label(report.k);
        // After a take-back the newest remaining move gets the markers; when none is left, no
        // label is highlighted.
        draw_move_markers(report.k);
    } else if (s.last_position != 0) {
        draw_move_markers(s.last_position);
        display_style = DisplayStyle::HIGHLIGHT;
        draw_position_label(s.last_position);
    }
    // The last banner's style stays in display_style afterwards. A style may come twice in a row:
    // a take-back to 20 moves with a record of 20 notes MANY_MOVES two times.
    for (int i = 0; i < report.banner_changes; ++i) {
        display_style = report.banners[i];
        draw_title_banner();
    }
    draw_counter_line(s, report.forward);
}

}  // namespace kel
