#include <gtest/gtest.h>

#include <string>

#include "game/menus.h"
#include "library/library.h"
#include "library/records_table.h"
#include "puzzle/play_state.h"
#include "terminal/console_input.h"
#include "terminal/keyboard.h"
#include "terminal/texts.h"
#include "tests/library/library_fixture.h"
#include "tests/support/key_script.h"
#include "tests/support/screen_capture.h"

using namespace kel;

namespace {

enum class Step { UP, DOWN, NEWER, OLDER };

void take(Step step) {
    switch (step) {
        case Step::UP: menu_cursor_up(); break;
        case Step::DOWN: menu_cursor_down(); break;
        case Step::NEWER: menu_page_newer(); break;
        case Step::OLDER: menu_page_older(); break;
    }
}

class Menus : public ::testing::Test {
protected:
    void SetUp() override { reset_game_state(); }
    void TearDown() override { reset_game_state(); }

    // A library of `count` problems showing its first page, the cursor on its top row.
    void open_first_page(int count) {
        fill_library(count, 4, true);
        menu_cursor_problem = static_cast<std::uint16_t>(count);
        draw_list_page();
        menu_cursor_problem = page_top;
        menu_cursor_row = 15;
        draw_cursor_line();
    }
    ScreenCapture cap;
};

struct Expect {
    Step step;
    int problem, row, top;
};

// Sixteen problems, the newest one current and its page shown.
void open_sixteen() {
    fill_library(16, 4, true);
    library.current_problem = 16;
    page_top = 16;
    load_current_problem();
}

// The main menu, then the key it handed back for play.
void main_menu_then_first_key() {
    main_menu();
    read_key();
}

void run_steps(std::initializer_list<Expect> steps) {
    int i = 0;
    for (const Expect& e : steps) {
        take(e.step);
        EXPECT_EQ(menu_cursor_problem, e.problem) << "step " << i;
        EXPECT_EQ(menu_cursor_row, e.row) << "step " << i;
        EXPECT_EQ(page_top, e.top) << "step " << i;
        ++i;
    }
}

}  // namespace

TEST_F(Menus, WithOneProblemEveryKeyKeepsTheCursorOnIt) {
    open_first_page(1);
    run_steps({{Step::UP, 1, 15, 1}, {Step::DOWN, 1, 15, 1}, {Step::NEWER, 1, 15, 1}, {Step::OLDER, 1, 15, 1}});
}

TEST_F(Menus, CursorStopsAtBothEndsAndScrollsByWholePages) {
    open_first_page(10);  // pages start at 10 and 3
    run_steps({
        {Step::UP, 10, 15, 10},  // the newest problem: no wrap-around
        {Step::DOWN, 9, 16, 10},
        {Step::DOWN, 8, 17, 10},
        {Step::DOWN, 7, 18, 10},
        {Step::DOWN, 6, 19, 10},
        {Step::DOWN, 5, 20, 10},
        {Step::DOWN, 4, 21, 10},
        {Step::DOWN, 3, 15, 3},  // below the bottom row: the page seven lower, on its top row
        {Step::DOWN, 2, 16, 3},
        {Step::DOWN, 1, 17, 3},
        {Step::DOWN, 1, 17, 3},  // problem 1: no further
        {Step::UP, 2, 16, 3},
        {Step::UP, 3, 15, 3},
        {Step::UP, 4, 21, 10},  // above the top row: the page seven higher, on its bottom row
    });
    auto s = cap.screen();
    EXPECT_TRUE(model_reads(s, 21, 56, "  ４  ", ON_YELLOW));
    EXPECT_TRUE(model_reads(s, 15, 56, " １０ ", BRIGHT_WHITE));
    EXPECT_TRUE(model_reads(s, 16, 56, "  ９  ", BRIGHT_WHITE));  // the old cursor row, drawn over
    EXPECT_TRUE(model_reads(s, 20, 56, "  ５  ", BRIGHT_WHITE));
}

TEST_F(Menus, PagingStopsAtTheFirstAndLastPage) {
    open_first_page(16);  // pages start at 16, 9 and 2
    run_steps({
        {Step::DOWN, 15, 16, 16},
        {Step::NEWER, 16, 15, 16},  // the first page: only back to the top row
        {Step::OLDER, 9, 15, 9},
        {Step::OLDER, 2, 15, 2},
        {Step::DOWN, 1, 16, 2},
        {Step::OLDER, 2, 15, 2},  // the last page: only back to the top row
        {Step::NEWER, 9, 15, 9},
        {Step::NEWER, 16, 15, 16},
    });
}

TEST_F(Menus, ALastShortPageEndsInEmptyRows) {
    open_first_page(9);
    menu_page_older();
    auto s = cap.screen();
    EXPECT_TRUE(model_reads(s, 15, 56, "  ２  ", ON_YELLOW));
    EXPECT_TRUE(model_reads(s, 16, 56, "  １  ", BRIGHT_WHITE));
    for (int row = 17; row <= 21; ++row)
        EXPECT_TRUE(model_reads(s, row, 55, "|      |    |          |", BRIGHT_MAGENTA)) << row;
}

TEST_F(Menus, EscAfterMovingKeepsThePageReachedButNotTheChoice) {
    open_sixteen();
    // The third "key" is two downs typed at once: the second is dropped.
    const ScriptedRun run =
        run_with_keys(problem_menu, {KEY_RIGHT_BYTES, KEY_DOWN_BYTES, KEY_DOWN_BYTES + KEY_DOWN_BYTES, KEY_ESC_BYTES});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(library.current_problem, 16);
    EXPECT_EQ(page_top, 9);
    EXPECT_EQ(menu_cursor_problem, 7);
    for (AmbiguousWidth width : {AmbiguousWidth::NARROW, AmbiguousWidth::WIDE}) {
        TerminalModel w = run_screen(run, width);
        EXPECT_TRUE(
            model_reads(w, 8, 5, "★問題メニュー    [ENTER]...決定    [←],[↑],[↓],[→]...ほかの問題 ", BRIGHT_MAGENTA));
    }
    TerminalModel s = run_screen(run);
    EXPECT_TRUE(model_reads(s, 15, 56, "  ９  ", BRIGHT_WHITE));
    EXPECT_TRUE(model_reads(s, 16, 56, "  ８  ", BRIGHT_WHITE));
    EXPECT_TRUE(model_reads(s, 17, 56, "  ７  ", BRIGHT_WHITE));  // the cursor's row, plain again
    EXPECT_TRUE(model_reads(s, 21, 56, "  ３  ", BRIGHT_WHITE));
    EXPECT_TRUE(model_reads(s, 13, 56, "      "));  // the current line is not touched
}

TEST_F(Menus, TheProblemChosenInTheMenuIsPlayedFromTheMainMenu) {
    open_sixteen();
    library.problems[14].digits = "1023456789";
    const ScriptedRun run = run_with_keys(
        main_menu_then_first_key,
        {KEY_DOWN_BYTES, KEY_DOWN_BYTES, KEY_UP_BYTES, KEY_DOWN_BYTES, KEY_DOWN_BYTES, KEY_ENTER_BYTES, "1", "x", "0"});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(library.current_problem, 14);
    EXPECT_EQ(play_row_digits(), "1023456789");
    EXPECT_EQ(last_key, '0');
    for (AmbiguousWidth width : {AmbiguousWidth::NARROW, AmbiguousWidth::WIDE}) {
        TerminalModel w = run_screen(run, width);
        EXPECT_TRUE(
            model_reads(w, 8, 5, "★メニュー        [ENTER]...ゲームスタート      [↓]...問題をえらぶ  ", BRIGHT_CYAN));
    }
    TerminalModel s = run_screen(run);
    EXPECT_TRUE(model_reads(s, 13, 56, " １４ | ４ |1023456789"));
    EXPECT_TRUE(model_reads(s, 13, 68, "1023456789", BRIGHT_YELLOW));
    EXPECT_TRUE(model_reads(s, 17, 56, " １４ ", BRIGHT_WHITE));
}

TEST_F(Menus, MainMenuHandsBackThePlayKeyAndIgnoresTheRest) {
    fill_library(2, 4, true);
    script_console_input(std::string("\x1b[A") + "\t 1q" + "\x1b[C");  // up, Tab, space, "1", "q", then right
    main_menu();
    auto s = cap.screen();
    EXPECT_TRUE(model_reads(s, 8, 5, "★メニュー", BRIGHT_CYAN));
    std::size_t prompts = 0;
    for (std::size_t at = cap.cp932.find(TEXT_MAIN_MENU_PROMPT.japanese); at != std::string::npos;
         at = cap.cp932.find(TEXT_MAIN_MENU_PROMPT.japanese, at + 1))
        ++prompts;
    EXPECT_EQ(prompts, 6u);
    read_key();
    EXPECT_EQ(last_key, KEY_RIGHT);
}

// Ctrl-K, Ctrl-J, BS and Ctrl-L stand for the arrows up, down, left and
// right: in the problem menu they move and page as the arrows do, at the
// main menu Ctrl-J opens the problem menu and BS and Ctrl-L start play.
TEST_F(Menus, TheControlKeysStandForTheArrows) {
    struct Result {
        int top, problem, current;
        KeyCode handed_back;
    };
    auto run_menus = [](const std::string& down, const std::string& up, const std::string& left,
                        const std::string& right) {
        open_sixteen();
        const ScriptedRun run = run_with_keys(main_menu_then_first_key,
                                              {down, right, down, up, left, right, down, KEY_ENTER_BYTES, left});
        EXPECT_TRUE(run.finished);
        return Result{page_top, menu_cursor_problem, library.current_problem, last_key};
    };
    const Result arrows = run_menus(KEY_DOWN_BYTES, KEY_UP_BYTES, KEY_LEFT_BYTES, KEY_RIGHT_BYTES);
    reset_game_state();
    const Result aliases = run_menus("\n", "\x0b", "\x08", "\x0c");
    EXPECT_EQ(aliases.top, arrows.top);
    EXPECT_EQ(aliases.problem, arrows.problem);
    EXPECT_EQ(aliases.current, arrows.current);
    EXPECT_EQ(arrows.current, 8) << "the moves were made";
    EXPECT_EQ(arrows.handed_back, KEY_LEFT);
    EXPECT_EQ(aliases.handed_back, KEY_BS);
}
