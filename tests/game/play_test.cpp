/*
 * Plays problems from scripted keys and checks the cursor, the moves, how the play ends and what
 * the screen shows. set_problem fills the global library and the global row, then play_problem or
 * handle_play_key reads the keys and changes the global play state. Keys come in two ways:
 * script_console_input makes them all available at once, while run_with_keys hands them over one
 * step at a time. The difference matters because a move throws away keys already typed, so a test
 * with several moves needs the second way.
 */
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
#include "tests/support/key_script.h"
#include "tests/support/screen_capture.h"

using namespace kel;

namespace {

// The byte sequences a terminal sends for the arrow keys, so the tests go through the real key
// decoding.
constexpr const char* RIGHT = "\x1b[C";
constexpr const char* LEFT = "\x1b[D";
constexpr const char* UP = "\x1b[A";
constexpr const char* DOWN = "\x1b[B";

class PlayTest : public ::testing::Test {
protected:
    void SetUp() override { reset_game_state(); }

    // Problem 1 current, its starting row on the board.
    void set_problem(std::string_view digits, std::string_view solution = "", int record = 0) {
        // Problems count from 1, so slot 1 is the first and here the only one.
        library.problem_count = 1;
        library.current_problem = 1;
        library.problems[1].digits = std::string(digits);
        library.problems[1].solution = std::string(solution);
        library.problems[1].record = static_cast<std::uint16_t>(record);
        // With a single problem the total of the records is that problem's own record; the
        // statistics on the status line need the two to agree.
        library.records_total = record;
        // Cells count from 1 and the digit 0 is held as 10: for "6482019375" cell[1] is 6 and
        // cell[5] is 10.
        for (int i = 1; i <= 10; ++i) play.row.cell[i] = digits[i - 1] == '0' ? 10 : digits[i - 1] - '0';
    }

    // A play run by run_with_keys, its end kept for the test.
    void play_and_keep_end() { end = play_problem(); }

    ScreenCapture capture;
    // Starts as SOLVED so that a test expecting STOPPED cannot pass unless play_problem really
    // returned it.
    PlayEnd end = PlayEnd::SOLVED;
};

// One key that moves the cursor, with the positions it must reach.
struct CursorCase {
    const char* name;
    const char* key;
    int first;  // where the first press puts the cursor
    int end;    // where it stops
};

// GoogleTest finds this by overload and prints the case's name in failure messages instead of the
// raw bytes of the struct.
void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.name; }

class CursorEnds : public PlayTest, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(CursorEnds, StopsAtTheEndAndDropsTypedAheadKeys) {
    const CursorCase& c = GetParam();
    set_problem("6482019375");
    start_play(play, "", 0);
    std::string keys;
    // Ten presses, one more than the way to the end takes, and then a "5" that would count as a
    // move if it survived.
    for (int n = 0; n < 10; ++n) keys += c.key;
    script_console_input(keys + "5");
    handle_play_key();
    EXPECT_EQ(play.cursor, c.first);
    // Eight more presses make nine: to the right 2, 3 and so on to 10, to the left 10, 9 and so on
    // to 2.
    for (int n = 1; n < 9; ++n) handle_play_key();
    EXPECT_EQ(play.cursor, c.end);
    // The tenth press finds the cursor at its end; it must stay there and drop the waiting "5".
    handle_play_key();
    EXPECT_EQ(play.cursor, c.end);
    EXPECT_FALSE(poll_key()) << "the key typed after the stop is gone";
    EXPECT_EQ(play.move_count, 0);

    const TerminalModel s = capture.screen();
    // Points back at the label the cursor left last, which must have lost its highlight: 9 when it
    // ended at 10, 3 when it ended at 2.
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
    std::string keys;  // no move before the last key: all typed at once
};

void PrintTo(const SolveCase& c, std::ostream* os) { *os << c.name; }

class SolvedPlay : public PlayTest, public ::testing::WithParamInterface<SolveCase> {};

// The play ends right after the key that solves the row.
TEST_P(SolvedPlay, EndsAfterTheSolvingKey) {
    const SolveCase& c = GetParam();
    // The record is the length of the stored solution, so "3" gives a record of 1 and an empty
    // solution gives 0, no record.
    set_problem(c.digits, c.solution, static_cast<int>(std::string_view(c.solution).size()));
    script_console_input(c.keys);
    EXPECT_EQ(play_problem(), PlayEnd::SOLVED);
    EXPECT_TRUE(is_solved(play.row));
    // One move in total shows that cursor keys and ignored keys are not counted.
    EXPECT_EQ(play.move_count, 1);
    EXPECT_EQ(display_style, DisplayStyle::PLAIN);
    EXPECT_EQ(model_attr(capture.screen(), 2, 6), BRIGHT_GREEN) << "the banner ends bright green";
}

// Each row is one reversal away from 1234567890: reversing the first five of 5432167890 gives
// 12345, and the first ten of 0987654321 gives the whole row. The cases at the cursor press right
// once, which puts it on position 2 and turns 21 into 12. In the Tab case the stored solution "3"
// supplies the move.
const SolveCase SOLVE_CASES[] = {
    {"digit", "5432167890", "", "5"},
    {"zero_is_ten", "0987654321", "", "0"},
    {"enter_at_cursor", "2134567890", "", std::string(RIGHT) + "\r"},
    {"up_at_cursor", "2134567890", "", std::string(RIGHT) + UP},
    {"down_at_cursor", "2134567890", "", std::string(RIGHT) + DOWN},
    {"ctrl_k_at_cursor", "2134567890", "", std::string(RIGHT) + "\x0b"},
    {"ctrl_j_at_cursor", "2134567890", "", std::string(RIGHT) + "\n"},
    {"tab", "3214567890", "3", "\t"},
    {"enter_without_cursor_does_nothing", "2134567890", "", std::string("\r") + RIGHT + "\r"},
    {"one_letters_and_f1_do_nothing", "5432167890", "", "1aZ\x1bOP5"},
    {"f5_moves_at_five", "5432167890", "", "\x1b[15~"},
    {"home_moves_at_ten", "0987654321", "", "\x1b[H"},
    {"double_byte_moves_at_ten", "0987654321", "", "あ"},
};

INSTANTIATE_TEST_SUITE_P(Play, SolvedPlay, ::testing::ValuesIn(SOLVE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayTest, KeyHandedBackByTheMenuIsTheFirstMove) {
    set_problem("5432167890");
    // No input is scripted: the pushed-back key alone must solve the row.
    push_back_key('5');
    EXPECT_EQ(play_problem(), PlayEnd::SOLVED);
    EXPECT_TRUE(is_solved(play.row));
    EXPECT_EQ(play.history, "5");
}

// Enter at the cursor, which sits on the newest move, and space take moves
// back; the row is then solved from the start by one move.
TEST_F(PlayTest, TakeBacksBeforeTheSolvingMove) {
    // The 7 turns 5432167890 into 7612345890 and leaves the cursor on 7, so Enter reverses the
    // same seven again. In the second list the two spaces undo the 3 and then the 7. Both end at
    // the starting row, which 5 solves.
    for (const std::vector<std::string>& keys :
         {std::vector<std::string>{"7", "\r", "5"}, std::vector<std::string>{"7", "3", " ", " ", "5"}}) {
        SCOPED_TRACE(keys.size());
        set_problem("5432167890");
        const ScriptedRun run = run_with_keys([] { (void)play_problem(); }, keys);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(play_row_digits(), "1234567890");
        const TerminalModel s = run_screen(run);
        EXPECT_TRUE(model_reads(s, 24, 16, " １ ", BRIGHT_WHITE));
        EXPECT_TRUE(model_reads(s, 24, 27, "5 ")) << "one move in the history";
    }
}

class PlayScreen : public PlayTest, public ::testing::WithParamInterface<AmbiguousWidth> {};

INSTANTIATE_TEST_SUITE_P(BothWidths, PlayScreen, both_widths(), width_case_name);

TEST_P(PlayScreen, PromptAndBannerOfAPlay) {
    set_problem("5432167890");
    script_console_input("5");
    (void)play_problem();
    const TerminalModel s = capture.screen(GetParam());
    EXPECT_TRUE(model_reads(s, 8, 5, "★リバース位置（", BRIGHT_CYAN));
    EXPECT_TRUE(model_reads(s, 8, 21, "２", BRIGHT_YELLOW));
    EXPECT_TRUE(model_reads(s, 8, 23, "〜", BRIGHT_CYAN));
    EXPECT_TRUE(model_reads(s, 8, 25, "０", BRIGHT_YELLOW));
    EXPECT_TRUE(model_reads(s, 8, 27, "）をキー入力してください。    ［←］位置［→］  ", BRIGHT_CYAN));
    // Green while playing, bright green at the end.
    const std::size_t green = capture.cp932.find("\x1b[2;6H\x1b[32m");
    // If the green banner was never drawn, find returns npos, the largest value, and the
    // comparison fails as it should.
    EXPECT_LT(green, capture.cp932.find("\x1b[8;5H"));
    EXPECT_EQ(model_attr(s, 2, 6), BRIGHT_GREEN);
}

// Plays whose keys are handed over step by step (run_with_keys): an Esc is
// thus never read together with the key that answers it, and no key is lost
// to a move's drain.
const char* const QUIT_QUESTION = "★とちゅうでやめますか？         [ESC]...やめる    [ENTER]...続ける       ";

// The text given with a key is what the screen shows after it; an empty text asks for nothing.
TEST_P(PlayScreen, EscThenEscStops) {
    set_problem("6482019375");
    const ScriptedRun run = run_with_keys([this] { play_and_keep_end(); },
                                          {{"7", 0, 0, ""}, {"\x1b", 24, 5, QUIT_QUESTION}, {"\x1b", 0, 0, ""}});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(end, PlayEnd::STOPPED);
    EXPECT_FALSE(is_solved(play.row));
    EXPECT_EQ(play.move_count, 1);
    const TerminalModel s = run_screen(run, GetParam());
    EXPECT_TRUE(model_reads(s, 24, 5, std::string(69, ' '))) << "the question cleared";
    // The cursor stays where the 7 put it, at column 3 + 4 * 7 = 31.
    EXPECT_TRUE(model_reads(s, 10, 31, "７", ON_YELLOW)) << "left for the main loop to un-highlight";
}

// Any answer but Esc goes on with the counter line and the statistics drawn
// again; the answering key has no other effect.
TEST_P(PlayScreen, EscThenAnotherKeyGoesOn) {
    // Either answer would spoil the rest if it also acted in the play: Enter would take the 7 back
    // and "5" would be a second move. The next 7 then would not restore the starting row, and the
    // last 5 would not solve it.
    for (const char* answer : {"\r", "5"}) {
        SCOPED_TRACE(answer);
        // A record of 3 is needed here, since the statistics are not drawn without records.
        set_problem("5432167890", "", 3);
        // Set to the other result first, so that SOLVED must come from this round.
        end = PlayEnd::STOPPED;
        const ScriptedRun run = run_with_keys([this] { play_and_keep_end(); },
                                              {{"7", 0, 0, ""},
                                               {"\x1b", 24, 5, QUIT_QUESTION},
                                               {answer, 24, 5, "  リバース"},
                                               {"7", 0, 0, ""},
                                               {"5", 0, 0, ""}});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(end, PlayEnd::SOLVED);
        EXPECT_TRUE(is_solved(play.row));
        EXPECT_EQ(play.history, "5");
        const TerminalModel s = run_screen(run, GetParam());
        EXPECT_TRUE(model_reads(s, 24, 58, "ave.", MAGENTA));
        // The history field runs from column 27 to 43, and its closing bracket follows at 44.
        EXPECT_TRUE(model_reads(s, 24, 44, "]   ", BRIGHT_GREEN));
    }
}

}  // namespace
