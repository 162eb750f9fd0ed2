// "?" at the main menu, in the problem menu and in play: the help over the
// whole screen, then the screen exactly as it was, and the key that went
// back does nothing else.
#include "game/key_help.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/main_loop.h"
#include "game/menus.h"
#include "game/play.h"
#include "library/library.h"
#include "library/records_table.h"
#include "puzzle/play_state.h"
#include "terminal/keyboard.h"
#include "terminal/screen.h"
#include "tests/game/main_screen.h"
#include "tests/library/library_fixture.h"
#include "tests/support/key_script.h"
#include "tests/support/screen_capture.h"

using namespace kel;

namespace {

// The main screen of a library of nine problems, the open one current.
void draw_main_screen() {
    fill_library(9, 4, true);
    draw_main_screen_at(9);
}

struct HelpCase {
    const char* name;
    std::function<void()> screen;
    std::vector<std::string> before;  // keys up to the screen the help is asked on
    std::string heading;              // row 3 of the help, from column 19
    std::string back;                 // the key that goes back, which must do nothing else
    std::vector<std::string> after;   // keys that end the screen
};

class KeyHelp : public ::testing::TestWithParam<AmbiguousWidth> {
protected:
    void SetUp() override { reset_game_state(); }
    void TearDown() override { reset_game_state(); }
};

INSTANTIATE_TEST_SUITE_P(BothWidths, KeyHelp, both_widths(), width_case_name);

// The same keys with and without the help in between end on the same
// screen, cell for cell and with the cursor where it was, and in the same
// state of the game.
TEST_P(KeyHelp, AnyKeyBringsTheScreenBackAsItWasAndDoesNothingElse) {
    const HelpCase cases[] = {
        {"main menu", [] { main_menu(); }, {}, "メニュー  main menu", KEY_ENTER_BYTES, {KEY_ENTER_BYTES}},
        {"problem menu",
         [] { main_menu(); },
         {KEY_DOWN_BYTES, KEY_DOWN_BYTES},
         "問題メニュー  problem menu",
         KEY_ESC_BYTES,
         {KEY_ENTER_BYTES, KEY_ENTER_BYTES}},
        {"play",
         [] {
             push_back_key('5');
             (void)play_problem();
         },
         {KEY_RIGHT_BYTES},
         "プレイ中  while playing",
         "3",
         {"\x1b", "\x1b"}},
    };
    for (const HelpCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto run_keys = [&](bool with_help) {
            reset_game_state();
            std::vector<KeyStep> steps;
            for (const std::string& k : c.before) steps.push_back({k, 0, 0, ""});
            if (with_help) {
                steps.push_back({"?", 3, 5, "★キーの説明  " + c.heading});
                steps.push_back({c.back, 0, 0, ""});
            }
            for (const std::string& k : c.after) steps.push_back({k, 0, 0, ""});
            ScriptedRun run = run_with_keys(
                [&] {
                    draw_main_screen();
                    c.screen();
                },
                steps);
            EXPECT_TRUE(run.finished);
            return std::make_pair(run, std::make_tuple(library.current_problem, play.move_count, play.cursor));
        };
        auto [plain, plain_state] = run_keys(false);
        auto [helped, helped_state] = run_keys(true);
        EXPECT_TRUE(model_same_screen(run_screen(plain, GetParam()), run_screen(helped, GetParam())));
        EXPECT_EQ(plain_state, helped_state);
    }
}

}  // namespace
