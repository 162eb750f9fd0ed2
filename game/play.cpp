#include "game/play.h"

#include "game/completion.h"
#include "game/main_loop.h"
#include "library/library.h"
#include "library/records_table.h"
#include "puzzle/board_view.h"
#include "puzzle/play_state.h"
#include "terminal/keyboard.h"
#include "terminal/screen.h"
#include "terminal/texts.h"

namespace kel {

int cursor = 0;
bool quit_requested = false;
PlayPhase play_phase = PlayPhase::PLAYING;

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
    display_style = 1;
    draw_position_label(cursor);
}

void mark_cursor() {
    display_style = 0;
    draw_position_label(cursor);
    locate(24, 48);
}

}  // namespace

void play_problem() {
    quit_requested = false;
    cursor = 0;
    play_phase = PlayPhase::PLAYING;
    start_play(current_solution());
    display_style = 2;
    draw_title_banner();
    draw_play_prompt();
    draw_counter_line();
    for (;;) {
        handle_play_key();
        if (quit_requested) {
            play_phase = PlayPhase::STOPPED;
            break;
        }
        if (is_solved(play.row)) {
            play_phase = PlayPhase::SOLVED;
            break;
        }
    }
    display_style = 1;
    draw_title_banner();
}

void handle_play_key() {
    read_key();
    normalise_key();
    const KeyCode key = last_key;
    switch (key) {
        case KEY_ESC: confirm_quit(); return;
        case KEY_RIGHT: case KEY_CTRL_L: cursor_right(); return;
        case KEY_LEFT: case KEY_BS: cursor_left(); return;
        case KEY_ENTER: case KEY_UP: case KEY_CTRL_K: case KEY_DOWN: case KEY_CTRL_J:
            move_at_cursor();
            return;
        case KEY_SPACE: take_back(); return;
        case KEY_TAB: trace_forward(); return;
        case '0': forward_move(10); return;
        default:
            if (key >= '2' && key <= '9') forward_move(key - '0');
            return;
    }
}

void cursor_right() {
    if (cursor != 0) unmark_cursor();
    else cursor = 1;
    ++cursor;
    if (cursor >= 11) {
        cursor = 10;
        discard_keys();
    }
    mark_cursor();
}

void cursor_left() {
    if (cursor != 0) unmark_cursor();
    else cursor = 11;
    --cursor;
    if (cursor <= 1) {
        cursor = 2;
        discard_keys();
    }
    mark_cursor();
}

void move_at_cursor() {
    if (cursor != 0) forward_move(cursor);
}

void confirm_quit() {
    play_phase = PlayPhase::ASKING;
    locate(24, 5);
    put_bright_yellow(TEXT_QUIT_QUESTION);
    read_key();
    normalise_key();
    quit_requested = last_key == KEY_ESC;
    clear_status_row();
    if (quit_requested) {
        play_phase = PlayPhase::STOPPED;
        return;
    }
    play_phase = PlayPhase::PLAYING;
    draw_statistics();
    draw_counter_line();
}

}  // namespace kel
