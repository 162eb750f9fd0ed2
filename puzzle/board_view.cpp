#include "puzzle/board_view.h"

#include <string>
#include <string_view>

#include "game/main_loop.h"
#include "puzzle/play_state.h"
#include "terminal/screen.h"
#include "terminal/texts.h"
#include "terminal/timing.h"

namespace kel {

bool block_redraw = false;

namespace {

constexpr int NUMERAL_ROW = 21;
constexpr int LABEL_TOP_ROW = 10;
constexpr int LABEL_BOTTOM_ROW = 22;
constexpr int MARKER_TOP_ROW = 9;
constexpr int MARKER_BOTTOM_ROW = 23;
constexpr int FIRST_CELL_COLUMN = 6;
constexpr int COUNTER_ROW = 24;
constexpr std::size_t HISTORY_FIELD_WIDTH = 17;

int cell_column(int p) { return 2 + 4 * p; }
int label_column(int p) { return 3 + 4 * p; }

// Bar rule: in bar row i a value v is filled below the top 10 - v rows.
bool is_filled(int i, int value) { return i > 10 - value; }

std::string_view cell_text(int i, int p) {
    return is_filled(i, play.row.cell[p]) ? TEXT_FILLED_CELL : TEXT_EMPTY_CELL;
}

void put_cell(int i, int p) {
    if (is_filled(i, play.row.cell[p])) put_bright_cyan(TEXT_FILLED_CELL);
    else put_bright_white(TEXT_EMPTY_CELL);
}

std::string_view numeral_text(int p) { return position_label_text(play.row.cell[p]); }

void put_numeral(int p) {
    put_text(" ");
    if (colour_backgrounds) put_bright_on_blue(numeral_text(p));
    else put_bright_cyan(numeral_text(p));
    put_text(" ");
}

}  // namespace

void draw_columns(int n) {
    for (int i = 1; i <= 10; ++i) {
        locate(10 + i, FIRST_CELL_COLUMN);
        for (int p = 1; p <= n; ++p) put_cell(i, p);
    }
    locate(NUMERAL_ROW, FIRST_CELL_COLUMN);
    for (int p = 1; p <= n; ++p) put_numeral(p);
}

void draw_column(int p) {
    for (int i = 1; i <= 10; ++i) {
        locate(10 + i, cell_column(p));
        put_cell(i, p);
    }
    locate(NUMERAL_ROW, cell_column(p));
    put_numeral(p);
}

void highlight_column(int p) {
    for (int i = 1; i <= 10; ++i) {
        locate(10 + i, cell_column(p));
        put_bright_on_red(cell_text(i, p));
    }
    locate(NUMERAL_ROW, cell_column(p));
    put_bright_on_red(" ");
    put_bright_on_red(numeral_text(p));
    put_bright_on_red(" ");
}

void highlight_prefix_block(int k) {
    std::string line;
    for (int i = 1; i <= 10; ++i) {
        line.clear();
        for (int p = 1; p <= k; ++p) line += cell_text(i, p);
        locate(10 + i, FIRST_CELL_COLUMN);
        put_bright_on_red(line);
    }
    line.clear();
    for (int j = 1; j <= k; ++j) {
        line += ' ';
        line += numeral_text(j);
        line += ' ';
        play.work_row.cell[j] = play.row.cell[k + 1 - j];
    }
    locate(NUMERAL_ROW, FIRST_CELL_COLUMN);
    put_bright_on_red(line);
}

void animate_reverse(int k) {
    if (block_redraw) {
        highlight_prefix_block(k);
        for (int j = 1; j <= k; ++j) play.row.cell[j] = play.work_row.cell[j];
        draw_columns(k);
        return;
    }
    // Red from position k leftwards while the reversed prefix is gathered.
    for (int j = 1; j <= k; ++j) {
        play.work_row.cell[j] = play.row.cell[k + 1 - j];
        highlight_column(k + 1 - j);
    }
    for (int t = 0; t < 4; ++t) pause_tenth();
    for (int j = 1; j <= k; ++j) play.row.cell[j] = play.work_row.cell[j];
    for (int p = 1; p <= k; ++p) draw_column(p);
}

void draw_position_label(int p) {
    // Position 10 is labelled "０", the key that chooses it.
    const std::string_view label = position_label_text(p <= 9 ? p : 11);
    for (int row : {LABEL_TOP_ROW, LABEL_BOTTOM_ROW}) {
        locate(row, label_column(p));
        if (display_style != 0) put_bright_yellow(label);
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

void draw_counter_line() {
    locate(COUNTER_ROW, 5);
    if (play.off_trace_depth != 0 || play.move_count == 0) put_bright_green(TEXT_COUNTER_REVERSE);
    else put_bright_red(TEXT_COUNTER_TRACE);
    locate(COUNTER_ROW, 16);
    put_bright_white(play.move_count == 0 ? TEXT_ZERO_COUNT : fw_number_text(play.move_count));
    draw_history_field();
}

void draw_history_field() {
    locate(COUNTER_ROW, 22);
    if (play.over_limit && play.moving_forward) {
        put_bright_red(TEXT_OVER_LIMIT);
    } else {
        locate(COUNTER_ROW, 27);
        std::string_view shown = play.history;
        if (shown.size() > HISTORY_FIELD_WIDTH) shown.remove_prefix(shown.size() - HISTORY_FIELD_WIDTH);
        if (play.off_trace_depth == 0) put_bright_magenta(shown);
        else put_bright_yellow(shown);
    }
    locate(COUNTER_ROW, 48);
}

}  // namespace kel
