/*
 * Plays one problem from the keyboard. play_problem starts the shared play state, draws the
 * screen, then lets handle_play_key take one key at a time until the row is solved or a stop is
 * confirmed. A key may shift the cursor or produce a move report, which show_step draws. A cursor
 * of 0 means that no position is marked yet.
 */
#include "game/play.h"

#include "game/completion.h"
#include "game/key_help.h"
#include "library/library.h"
#include "library/records_table.h"
#include "puzzle/board_view.h"
#include "puzzle/play_state.h"
#include "terminal/banner.h"
#include "terminal/keyboard.h"
#include "terminal/screen.h"
#include "terminal/screen_layout.h"
#include "terminal/texts.h"

namespace kel {

namespace {

std::string_view current_solution() {
    const int n = library.current_problem;
    // Problems count from 1, so a number outside the table gives an empty view instead of a read
    // past its ends.
    if (n < 1 || n > MAX_PROBLEMS) return {};
    return library.problems[n].solution;
}

void draw_play_prompt() {
    locate(PROMPT_ROW, LEFT_COLUMN);
    put_bright_cyan(shown(TEXT_PLAY_PROMPT_1));
    put_bright_yellow(shown(TEXT_PLAY_PROMPT_2));
    put_bright_cyan(shown(TEXT_PLAY_PROMPT_3));
    put_bright_yellow(shown(TEXT_PLAY_PROMPT_4));
    put_bright_cyan(shown(TEXT_PLAY_PROMPT_5));
}

// The cursor's labels drawn plain before it moves, highlighted after.
void unmark_cursor() {
    display_style = DisplayStyle::PLAIN;
    draw_position_label(play.cursor);
}

void mark_cursor() {
    display_style = DisplayStyle::HIGHLIGHT;
    draw_position_label(play.cursor);
    locate(STATUS_ROW, PLAY_CURSOR_COLUMN);
}

}  // namespace

PlayEnd play_problem() {
    start_play(play, current_solution(), record_count());
    display_style = DisplayStyle::FEW_MOVES;
    draw_title_banner();
    draw_play_prompt();
    draw_counter_line(play);
    // The row is tested after every key, also after one that did nothing.
    PlayEnd end = PlayEnd::SOLVED;
    do {
        if (handle_play_key()) end = PlayEnd::STOPPED;
    } while (end != PlayEnd::STOPPED && !is_solved(play.row));
    // mark_cursor may have left the style at HIGHLIGHT.
    display_style = DisplayStyle::PLAIN;
    draw_title_banner();
    return end;
}

bool handle_play_key() {
    const KeyCode key = next_key();
    switch (direction_of(key)) {
        case Direction::RIGHT: cursor_right(); return false;
        case Direction::LEFT: cursor_left(); return false;
        case Direction::UP:
        case Direction::DOWN: move_at_cursor(); return false;
        case Direction::NONE: break;
    }
    switch (key) {
        case KEY_ESC: return confirm_quit();
        case KEY_ENTER: move_at_cursor(); break;
        case KEY_SPACE: show_step(take_back(play)); break;
        case KEY_TAB: show_step(trace_forward(play)); break;
        // One key types one digit, so 0 stands for position 10.
        case '0': show_step(forward_move(play, 10)); break;
        case '?': show_key_help(HelpScreen::PLAY); break;
        default:
            // The digit's value is the position: '7' - '0' gives 7. The key 1 does nothing.
            if (key >= '2' && key <= '9') show_step(forward_move(play, key - '0'));
            break;
    }
    return false;
}

void cursor_right() {
    if (play.cursor != 0) unmark_cursor();
    else play.cursor = 1;
    // From no cursor, 1 becomes 2, the first position; from 10, 11 is put back to 10 and waiting
    // keys are discarded.
    ++play.cursor;
    if (play.cursor >= 11) {
        play.cursor = 10;
        discard_keys();
    }
    mark_cursor();
}

void cursor_left() {
    if (play.cursor != 0) unmark_cursor();
    else play.cursor = 11;
    // The mirror of cursor_right: no cursor starts at 11 and lands on 10, while 2 stays 2.
    --play.cursor;
    if (play.cursor <= 1) {
        play.cursor = 2;
        discard_keys();
    }
    mark_cursor();
}

void move_at_cursor() {
    if (play.cursor != 0) show_step(forward_move(play, play.cursor));
}

void show_step(const MoveReport& report) {
    show_move(report, play);
    // A move that was refused leaves keys typed ahead in place.
    if (report.moved) drain_keys();
}

bool confirm_quit() {
    locate(STATUS_ROW, LEFT_COLUMN);
    put_bright_yellow(shown(TEXT_QUIT_QUESTION));
    // A second Esc confirms; another key is used up as the answer and not played.
    const bool stop = next_key() == KEY_ESC;
    clear_status_row();
    if (stop) return true;
    draw_statistics();
    draw_counter_line(play);
    return false;
}

}  // namespace kel
