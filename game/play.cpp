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
#include "terminal/texts.h"

namespace kel {

bool quit_requested = false;

namespace {

std::string_view current_solution() {
    const int n = library.current_problem;
    if (n < 1 || n > MAX_PROBLEMS) return {};
    return library.problems[n].solution;
}

void draw_play_prompt() {
    locate(8, 5);
    put_bright_cyan(TEXT_PLAY_PROMPT_1);
    put_bright_yellow(TEXT_PLAY_PROMPT_2);
    put_bright_cyan(TEXT_PLAY_PROMPT_3);
    put_bright_yellow(TEXT_PLAY_PROMPT_4);
    put_bright_cyan(TEXT_PLAY_PROMPT_5);
}

// The cursor's labels drawn plain before it moves, highlighted after.
void unmark_cursor() {
    display_style = DisplayStyle::PLAIN;
    draw_position_label(play.cursor);
}

void mark_cursor() {
    display_style = DisplayStyle::HIGHLIGHT;
    draw_position_label(play.cursor);
    locate(24, 48);
}

}  // namespace

void play_problem() {
    quit_requested = false;
    start_play(play, current_solution(), record_count());
    display_style = DisplayStyle::FEW_MOVES;
    draw_title_banner();
    draw_play_prompt();
    draw_counter_line(play);
    for (;;) {
        handle_play_key();
        if (quit_requested || is_solved(play.row)) break;
    }
    display_style = DisplayStyle::PLAIN;
    draw_title_banner();
}

void handle_play_key() {
    const KeyCode key = next_key();
    switch (key) {
        case KEY_ESC: confirm_quit(); return;
        case KEY_RIGHT:
        case KEY_CTRL_L: cursor_right(); return;
        case KEY_LEFT:
        case KEY_BS: cursor_left(); return;
        case KEY_ENTER:
        case KEY_UP:
        case KEY_CTRL_K:
        case KEY_DOWN:
        case KEY_CTRL_J: move_at_cursor(); return;
        case KEY_SPACE: show_step(take_back(play)); return;
        case KEY_TAB: show_step(trace_forward(play)); return;
        case '0': show_step(forward_move(play, 10)); return;
        case '?': show_key_help(HelpScreen::PLAY); return;
        default:
            if (key >= '2' && key <= '9') show_step(forward_move(play, key - '0'));
            return;
    }
}

void cursor_right() {
    if (play.cursor != 0) unmark_cursor();
    else play.cursor = 1;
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
    if (report.moved) drain_keys();
}

void confirm_quit() {
    locate(24, 5);
    put_bright_yellow(TEXT_QUIT_QUESTION);
    quit_requested = next_key() == KEY_ESC;
    clear_status_row();
    if (quit_requested) return;
    draw_statistics();
    draw_counter_line(play);
}

}  // namespace kel
