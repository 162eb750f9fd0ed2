/*
 * Runs the main menu and the problem list on keys from the shared keyboard queue. main_menu loops
 * until a key that starts play, while problem_menu moves a cursor through the list and makes the
 * chosen problem current on Enter. The list counts downwards from page_top, so moving up a row
 * means a higher problem number; menu_cursor_problem and menu_cursor_row must change together.
 */
#include "game/menus.h"

#include <cstdint>

#include "game/key_help.h"
#include "game/way_out.h"
#include "library/library.h"
#include "library/problem_entry.h"
#include "library/records_table.h"
#include "puzzle/board_view.h"
#include "terminal/keyboard.h"
#include "terminal/screen.h"
#include "terminal/screen_layout.h"
#include "terminal/texts.h"

namespace kel {

namespace {

// Keys that start play: they are handed back so that play reads them first.
bool is_play_key(KeyCode k) {
    const Direction d = direction_of(k);
    return k == KEY_ENTER || d == Direction::LEFT || d == Direction::RIGHT || k == '0' || (k >= '2' && k <= '9');
}

void cursor_to_top_row() {
    menu_cursor_problem = page_top;
    menu_cursor_row = LIST_FIRST_ROW;
}

// draw_list_page takes no argument: the number for the top row reaches it through
// menu_cursor_problem, which therefore loses its old value.
void draw_page_from(int first) {
    menu_cursor_problem = static_cast<std::uint16_t>(first);
    draw_list_page();
}

}  // namespace

void main_menu() {
    for (;;) {
        locate(PROMPT_ROW, LEFT_COLUMN);
        put_bright_cyan(shown(TEXT_MAIN_MENU_PROMPT));
        const KeyCode k = next_key();
        if (k == KEY_ESC) exit_program();
        if (direction_of(k) == Direction::DOWN) {
            problem_menu();
        } else if (is_play_key(k)) {
            push_back_key(k);
            return;
        } else if (k == 'N' || k == 'n') {
            enter_problem();
        } else if (k == '?') {
            show_key_help(HelpScreen::MAIN_MENU);
        }
    }
}

void problem_menu() {
    locate(PROMPT_ROW, LEFT_COLUMN);
    put_bright_magenta(shown(TEXT_PROBLEM_MENU_PROMPT));
    cursor_to_top_row();
    draw_cursor_line();
    KeyCode k = 0;
    for (;;) {
        // Dropped before each wait, so that keys typed ahead do not keep the cursor moving.
        discard_keys();
        k = next_key();
        if (k == KEY_ESC || k == KEY_ENTER) break;
        switch (direction_of(k)) {
            case Direction::UP: menu_cursor_up(); break;
            case Direction::DOWN: menu_cursor_down(); break;
            case Direction::LEFT: menu_page_newer(); break;
            case Direction::RIGHT: menu_page_older(); break;
            case Direction::NONE:
                if (k == '?') show_key_help(HelpScreen::PROBLEM_MENU);
                break;
        }
    }
    // The cursor's line is drawn plain again on both ways out; Esc then leaves the current problem
    // as it was.
    draw_list_line();
    if (k == KEY_ESC) return;
    // Selecting comes first, as the calls after it work on the current problem.
    select_problem(menu_cursor_problem);
    draw_current_line();
    load_current_problem();
    redraw_board();
}

void menu_cursor_up() {
    draw_list_line();
    if (menu_cursor_problem + 1 <= library.problem_count) {
        --menu_cursor_row;
        // With page_top 14 the step gives problem 15 above the top row; the page then starts at 15
        // + 7 - 1 = 21, and its bottom row is 15.
        ++menu_cursor_problem;
        // Above the top row: the page seven higher, cursor on its bottom row.
        if (menu_cursor_row < LIST_FIRST_ROW) draw_page_from(menu_cursor_problem + PAGE_ROWS - 1);
    }
    draw_cursor_line();
}

void menu_cursor_down() {
    draw_list_line();
    if (menu_cursor_problem > 1) {
        ++menu_cursor_row;
        // From problem 8 on the bottom row of page 14 this gives 7, which becomes the next page's
        // top.
        --menu_cursor_problem;
        // Below the bottom row: the page seven lower, cursor on its top row.
        if (menu_cursor_row > LIST_LAST_ROW) {
            draw_page_from(menu_cursor_problem);
            cursor_to_top_row();
        }
    }
    draw_cursor_line();
}

void menu_page_newer() {
    draw_list_line();
    // With page_top 14 and 20 problems, 21 is too high: the page stays, but the cursor still goes
    // to the top row.
    if (page_top + PAGE_ROWS <= library.problem_count) draw_page_from(page_top + PAGE_ROWS);
    cursor_to_top_row();
    draw_cursor_line();
}

void menu_page_older() {
    draw_list_line();
    // A page_top of 7 would give 0, which is no problem number, so the last page stays.
    if (page_top - PAGE_ROWS >= 1) draw_page_from(page_top - PAGE_ROWS);
    cursor_to_top_row();
    draw_cursor_line();
}

}  // namespace kel
