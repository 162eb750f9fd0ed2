#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/main_loop.h"
#include "game/play.h"
#include "library/library.h"
#include "puzzle/play_state.h"
#include "terminal/console_input.h"
#include "terminal/keyboard.h"
#include "tests/support/screen_capture.h"

namespace {

constexpr const char* RIGHT = "\x1b[C";
constexpr const char* LEFT = "\x1b[D";
constexpr const char* UP = "\x1b[A";
constexpr const char* DOWN = "\x1b[B";

// Keys typed in bursts: each burst is typed only once the program waits
// for a key after the one before, so an Esc is not read together with the
// key that answers it. The screen is kept as it stood at each wait.
std::vector<std::string> bursts;
std::size_t next_burst = 0;
std::vector<std::string> screens_at_wait;
ScreenCapture* active_capture = nullptr;

void type_next_burst(StopReason) {
    if (next_burst == bursts.size()) {
        std::fputs("\nthe test's key bursts ran out while the program waited for a key\n", stderr);
        std::abort();
    }
    screens_at_wait.push_back(active_capture->written);
    script_console_input(bursts[next_burst++]);
}

class PlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_game_state();
        active_capture = &capture;
        screens_at_wait.clear();
    }
    void TearDown() override { active_capture = nullptr; }

    // Problem 1 current, its starting row on the board.
    void set_problem(std::string_view digits, std::string_view solution = "", int record = 0) {
        library.problem_count = 1;
        library.current_problem = 1;
        library.problems[1].digits = std::string(digits);
        library.problems[1].solution = std::string(solution);
        library.problems[1].record = static_cast<std::uint16_t>(record);
        for (int i = 1; i <= 10; ++i) play.row.cell[i] = digits[i - 1] == '0' ? 10 : digits[i - 1] - '0';
    }

    void type(std::vector<std::string> keys) {
        bursts = std::move(keys);
        next_burst = 1;
        script_console_input(bursts[0]);
        set_stop_handler(type_next_burst);
    }

    TerminalModel screen_at_wait(std::size_t n, AmbiguousWidth width = AmbiguousWidth::NARROW) const {
        TerminalModel s;
        s.ambiguous = width;
        model_feed(s, screens_at_wait.at(n));
        return s;
    }

    ScreenCapture capture;
};

struct CursorCase {
    const char* name;
    const char* key;
    int first;   // where the first press puts the cursor
    int end;     // where it stops
};

void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.name; }

class CursorEnds : public PlayTest, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(CursorEnds, StopsAtTheEndAndDropsTypedAheadKeys) {
    const CursorCase& c = GetParam();
    set_problem("6482019375");
    start_play("");
    std::string keys;
    for (int n = 0; n < 10; ++n) keys += c.key;
    type({keys + "5"});
    handle_play_key();
    EXPECT_EQ(cursor, c.first);
    for (int n = 1; n < 9; ++n) handle_play_key();
    EXPECT_EQ(cursor, c.end);
    handle_play_key();
    EXPECT_EQ(cursor, c.end);
    EXPECT_FALSE(poll_key()) << "the key typed after the stop is gone";
    EXPECT_EQ(play.move_count, 0);

    const TerminalModel s = capture.screen();
    const int step = c.end > c.first ? -1 : 1;
    const int col = 3 + 4 * c.end;
    EXPECT_TRUE(model_reads(s, 10, col, c.end == 10 ? "０" : "２", ON_YELLOW));
    EXPECT_TRUE(model_reads(s, 22, col, c.end == 10 ? "０" : "２", ON_YELLOW));
    EXPECT_TRUE(model_reads(s, 10, col + 4 * step, c.end == 10 ? "９" : "３", BRIGHT_YELLOW));
}

const CursorCase CURSOR_CASES[] = {
    {"right_arrow", RIGHT, 2, 10},
    {"left_arrow", LEFT, 10, 2},
    {"ctrl_l", "\x0c", 2, 10},
    {"backspace", "\x08", 10, 2},
};

INSTANTIATE_TEST_SUITE_P(Play, CursorEnds, ::testing::ValuesIn(CURSOR_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

struct SolveCase {
    const char* name;
    const char* digits;
    const char* solution;
    std::string keys;
    int moves;        // moves in effect when the row is solved
};

void PrintTo(const SolveCase& c, std::ostream* os) { *os << c.name; }

class SolvedPlay : public PlayTest, public ::testing::WithParamInterface<SolveCase> {};

// The play ends right after the key that solves the row.
TEST_P(SolvedPlay, EndsAfterTheSolvingKey) {
    const SolveCase& c = GetParam();
    set_problem(c.digits, c.solution, static_cast<int>(std::string_view(c.solution).size()));
    type({c.keys});
    play_problem();
    EXPECT_EQ(play_phase, PlayPhase::SOLVED);
    EXPECT_FALSE(quit_requested);
    EXPECT_TRUE(is_solved(play.row));
    EXPECT_EQ(play.move_count, c.moves);
    EXPECT_EQ(display_style, 1);
    EXPECT_EQ(model_attr(capture.screen(), 2, 6), BRIGHT_GREEN) << "the banner ends bright green";
}

const SolveCase SOLVE_CASES[] = {
    {"digit", "5432167890", "", "5", 1},
    {"zero_is_ten", "0987654321", "", "0", 1},
    {"enter_at_cursor", "2134567890", "", std::string(RIGHT) + "\r", 1},
    {"up_at_cursor", "2134567890", "", std::string(RIGHT) + UP, 1},
    {"down_at_cursor", "2134567890", "", std::string(RIGHT) + DOWN, 1},
    {"tab", "3214567890", "3", "\t", 1},
    {"enter_without_cursor_does_nothing", "2134567890", "", std::string("\r") + RIGHT + "\r", 1},
    {"one_and_letters_do_nothing", "5432167890", "", "1aZ5", 1},
    {"enter_takes_the_move_back", "5432167890", "", "7\r5", 1},
    {"space_takes_the_moves_back", "5432167890", "", "73  5", 1},
};

INSTANTIATE_TEST_SUITE_P(Play, SolvedPlay, ::testing::ValuesIn(SOLVE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayTest, KeyHandedBackByTheMenuIsTheFirstMove) {
    set_problem("5432167890");
    push_back_key('5');
    type({""});
    play_problem();
    EXPECT_EQ(play_phase, PlayPhase::SOLVED);
    EXPECT_EQ(play.history, "5");
}

class PlayScreen : public PlayTest, public ::testing::WithParamInterface<AmbiguousWidth> {};

INSTANTIATE_TEST_SUITE_P(BothWidths, PlayScreen, ::testing::Values(AmbiguousWidth::NARROW, AmbiguousWidth::WIDE),
                         [](const auto& info) {
                             return std::string(info.param == AmbiguousWidth::WIDE ? "Wide" : "Narrow");
                         });

TEST_P(PlayScreen, PromptBannerAndCounterLineAtTheStart) {
    set_problem("5432167890");
    type({"", "5"});
    play_problem();
    const TerminalModel s = screen_at_wait(0, GetParam());
    EXPECT_TRUE(model_reads(s, 8, 5, "★リバース位置（", BRIGHT_CYAN));
    EXPECT_TRUE(model_reads(s, 8, 21, "２", BRIGHT_YELLOW));
    EXPECT_TRUE(model_reads(s, 8, 23, "〜", BRIGHT_CYAN));
    EXPECT_TRUE(model_reads(s, 8, 25, "０", BRIGHT_YELLOW));
    EXPECT_TRUE(model_reads(s, 8, 27, "）をキー入力してください。    ［←］位置［→］  ", BRIGHT_CYAN));
    EXPECT_EQ(model_attr(s, 2, 6), GREEN);
    EXPECT_TRUE(model_reads(s, 24, 5, "  リバース ", BRIGHT_GREEN));
    EXPECT_TRUE(model_reads(s, 24, 16, " ０ ", BRIGHT_WHITE));
}

TEST_P(PlayScreen, EscThenEscStops) {
    set_problem("6482019375");
    type({"7", "\x1b", "\x1b"});
    play_problem();
    EXPECT_TRUE(quit_requested);
    EXPECT_EQ(play_phase, PlayPhase::STOPPED);
    EXPECT_EQ(play.move_count, 1);
    EXPECT_EQ(cursor, 7) << "left for the main loop to un-highlight";
    const TerminalModel asking = screen_at_wait(1, GetParam());
    EXPECT_TRUE(model_reads(asking, 24, 5,
                            "★とちゅうでやめますか？         [ESC]...やめる    [ENTER]...続ける       ",
                            BRIGHT_YELLOW));
}

// Any answer but Esc goes on, with the counter line drawn again; the
// answering key has no other effect.
TEST_P(PlayScreen, EscThenAnotherKeyGoesOn) {
    for (const char* answer : {"\r", "5"}) {
        SCOPED_TRACE(answer);
        reset_game_state();
        capture.clear();
        screens_at_wait.clear();
        set_problem("5432167890");
        type({"7", "\x1b", answer, "7", "5"});
        play_problem();
        EXPECT_FALSE(quit_requested);
        EXPECT_EQ(play_phase, PlayPhase::SOLVED);
        EXPECT_EQ(play.history, "5");
        const TerminalModel resumed = screen_at_wait(2, GetParam());
        EXPECT_TRUE(model_reads(resumed, 24, 5, "  リバース ", BRIGHT_GREEN));
        EXPECT_TRUE(model_reads(resumed, 24, 16, " １ ", BRIGHT_WHITE));
        EXPECT_TRUE(model_reads(resumed, 24, 27, "7", BRIGHT_YELLOW));
    }
}

}  // namespace
