#include <gtest/gtest.h>

#include <string>

#include "game/completion.h"
#include "game/main_loop.h"
#include "library/library.h"
#include "puzzle/play_state.h"
#include "terminal/console_input.h"
#include "terminal/screen.h"
#include "terminal/sjis.h"
#include "tests/library/library_fixture.h"
#include "tests/support/screen_capture.h"

namespace {

class Completion : public ::testing::Test {
protected:
    void SetUp() override {
        reset_game_state();
        add_problem("2345678901", 0);
        add_problem("3456789012", 8, "ANN       ", "23456789");
        library.current_problem = 2;
        page_top = 2;
    }
    void TearDown() override { reset_game_state(); }

    void solve(int problem, int moves, bool over_limit = false) {
        library.current_problem = problem;
        play = PlayState{};
        play.move_count = moves;
        play.history = std::string(static_cast<std::size_t>(moves > 30 ? 30 : moves), '2');
        play.over_limit = over_limit;
        complete_problem();
    }
    ScreenCapture cap;
};

}  // namespace

TEST_F(Completion, AnEqualCountIsNoNewRecord) {
    solve(2, 8);
    auto s = cap.screen();
    EXPECT_EQ(s.bells, 1);
    EXPECT_TRUE(model_reads(s, 24, 5, "★ おめでとう ★  ", BRIGHT_MAGENTA));
    EXPECT_TRUE(model_reads(s, 24, 23, " ８ ", BRIGHT_WHITE));
    EXPECT_TRUE(model_reads(s, 24, 27, "回                 ", BRIGHT_MAGENTA));
    EXPECT_TRUE(model_reads(s, 8, 5, std::string(69, ' '), PLAIN));
    const Problem& p = library.problems[2];
    EXPECT_EQ(p.record, 8);
    EXPECT_EQ(p.holder, "ANN       ");
    EXPECT_EQ(p.solution, "23456789");
    EXPECT_EQ(library.records_total, 8);
    // The page is drawn again all the same.
    EXPECT_TRUE(model_reads(s, 15, 56, "  ２  | ８ |ANN       "));
    EXPECT_TRUE(model_reads(s, 13, 68, "3456789012", BRIGHT_YELLOW));
}

TEST_F(Completion, MoreThanTwentyMovesEarnOnlyTheCongratulation) {
    locate(24, 23);
    put_text("OVER");  // what the counter line left to the right
    solve(1, 21, true);
    auto s = cap.screen();
    EXPECT_TRUE(model_reads(s, 24, 5, "★ おめでとう ★  ", BRIGHT_MAGENTA));
    EXPECT_TRUE(model_reads(s, 24, 23, "OVER", PLAIN));
    EXPECT_EQ(library.problems[1].record, 0);
    EXPECT_EQ(library.records_total, 8);
    EXPECT_TRUE(model_reads(s, 15, 56, "                      "));  // no list redrawn
}

TEST_F(Completion, ASolveWithoutMovesShowsZeroAndSetsNoRecord) {
    // Only a hand-edited data file can hold an arrangement that is already solved.
    solve(1, 0);
    auto s = cap.screen();
    EXPECT_TRUE(model_reads(s, 24, 23, " ０ ", BRIGHT_WHITE));
    EXPECT_EQ(library.problems[1].record, 0);
    EXPECT_EQ(library.records_total, 8);
}
