#include <gtest/gtest.h>

#include <string>

#include "puzzle/board_view.h"
#include "puzzle/play_state.h"
#include "terminal/sjis.h"
#include "tests/support/screen_capture.h"

using namespace kel;

namespace {

DigitRow row_from_text(std::string_view digits) {
    DigitRow row;
    for (int i = 1; i <= 10; ++i) row.cell[i] = digits[i - 1] == '0' ? 10 : digits[i - 1] - '0';
    return row;
}

std::string row_text(const DigitRow& row) {
    std::string text;
    for (int i = 1; i <= 10; ++i) text += position_char(row.cell[i]);
    return text;
}

// Problem 1 current, with its starting row on the board and play started.
void start_problem(std::string_view digits, int record, std::string_view solution) {
    play.row = row_from_text(digits);
    start_play(play, solution, record);
}

// "2".."9", "0": forward moves; " ": take-back; "T": next trace step.
void run_moves(std::string_view moves) {
    for (char c : moves) {
        if (c == ' ') show_move(take_back(play), play);
        else if (c == 'T') show_move(trace_forward(play), play);
        else show_move(forward_move(play, c == '0' ? 10 : c - '0'), play);
    }
}

std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

class PlayStateTest : public ::testing::Test {
protected:
    void SetUp() override { reset_puzzle_state(); }
    ScreenCapture capture;  // keeps the drawing off the test's terminal
};

struct MoveCase {
    const char* name;
    const char* digits;
    int record;
    std::string_view solution;
    std::string moves;
    const char* row;  // expected row, nullptr: not checked
    int count;
    std::string history;
    int last_position;
    int off_trace_depth;
    int trace_read_position;
    bool over_limit;
    bool within_record;
    int banner;  // title banner state drawn by the last move, 0 = none
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name << " after \"" << c.moves << '"'; }

const MoveCase MOVE_CASES[] = {
    {"worked_move_at_5", "6482019375", 0, "", "5", "0284619375", 1, "5", 5, 1, 0, false, true, 0},
    {"worked_then_10", "6482019375", 0, "", "50", "5739164820", 2, "50", 10, 2, 0, false, true, 0},
    {"same_position_takes_back", "6482019375", 0, "", "55", "6482019375", 0, "", 0, 0, 0, false, true, 0},
    {"take_back_with_no_move", "6482019375", 0, "", " ", "6482019375", 0, "", 0, 0, 0, false, true, 0},
    {"limit_refuses_silently", "6482019375", 0, "", repeat("23", 15) + "4", nullptr, 30, repeat("23", 15), 3, 30, 0,
     true, true, 0},
    {"limit_allows_take_back", "6482019375", 0, "", repeat("23", 15) + "3", nullptr, 29, repeat("23", 14) + "2", 2, 29,
     0, true, true, 0},
    {"eleventh_move", "6482019375", 0, "", repeat("23", 5) + "2", nullptr, 11, repeat("23", 5) + "2", 2, 11, 0, false,
     true, 3},
    {"back_to_ten", "6482019375", 0, "", repeat("23", 5) + "2 ", nullptr, 10, repeat("23", 5), 3, 10, 0, false, true,
     2},
    {"twenty_first_move", "6482019375", 0, "", repeat("23", 10) + "2", nullptr, 21, repeat("23", 10) + "2", 2, 21, 0,
     true, true, 5},
    {"back_to_twenty", "6482019375", 0, "", repeat("23", 10) + "2 ", nullptr, 20, repeat("23", 10), 3, 20, 0, false,
     true, 3},
    {"record_plus_one", "6482019375", 7, "5234567", repeat("23", 4), nullptr, 8, repeat("23", 4), 3, 8, 0, false, false,
     4},
    {"back_to_record", "6482019375", 7, "5234567", repeat("23", 4) + " ", nullptr, 7, repeat("23", 3) + "2", 2, 7, 0,
     false, true, 2},
    {"back_to_twenty_over_record", "6482019375", 15, "", repeat("23", 10) + "2 ", nullptr, 20, repeat("23", 10), 3, 20,
     0, false, false, 4},
    {"trace_followed", "5412367890", 2, "53", "5", "3214567890", 1, "5", 5, 0, 1, false, true, 0},
    {"trace_left", "5412367890", 2, "53", "54", nullptr, 2, "54", 4, 1, 1, false, true, 0},
    {"trace_rejoined", "5412367890", 2, "53", "54 ", "3214567890", 1, "5", 5, 0, 1, false, true, 0},
    {"trace_rejoined_then_tab", "5412367890", 2, "53", "54 T", "1234567890", 2, "53", 3, 0, 2, false, true, 0},
    {"full_width_trace", "5412367890", 2, "５３"_sj, "T4 T", "1234567890", 2, "53", 3, 0, 2, false, true, 0},
    {"no_record_tab_does_nothing", "6482019375", 0, "", "5T", "0284619375", 1, "5", 5, 1, 0, false, true, 0},
    {"trace_char_one", "6482019375", 1, "1", "T", "6482019375", 1, "1", 1, 0, 1, false, true, 0},
    // A non-digit step is a dead end: put back as it was, used up by Tab.
    {"trace_non_digit", "6482019375", 2, "x3", "4 T", "6482019375", 0, "", 0, 1, 1, false, true, 0},
    // A move past the end of the trace has nothing to put back.
    {"past_trace_end", "6482019375", 1, "5", "53 T", "0284619375", 1, "5", 5, 1, 1, false, true, 2},
};

class MoveTable : public PlayStateTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTable, EndsInState) {
    const MoveCase& c = GetParam();
    start_problem(c.digits, c.record, c.solution);
    run_moves(c.moves);
    if (c.row) {
        EXPECT_EQ(row_text(play.row), c.row);
    }
    EXPECT_EQ(play.move_count, c.count);
    EXPECT_EQ(play.history, c.history);
    EXPECT_EQ(play.last_position, c.last_position);
    EXPECT_EQ(play.off_trace_depth, c.off_trace_depth);
    EXPECT_EQ(play.trace_read_position, c.trace_read_position);
    EXPECT_EQ(play.over_limit, c.over_limit);
    EXPECT_EQ(play.within_record, c.within_record);
    EXPECT_EQ(play.trace, c.solution) << "the trace keeps its steps";
    EXPECT_EQ(play.cursor, c.last_position) << "the cursor sits on the newest move";
    // The banner states are 2..5; a move that draws none leaves 0 or 1.
    if (c.banner == 0) {
        EXPECT_LE(static_cast<int>(display_style), 1);
    } else {
        EXPECT_EQ(static_cast<int>(display_style), c.banner);
    }
}

INSTANTIATE_TEST_SUITE_P(PlayState, MoveTable, ::testing::ValuesIn(MOVE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayStateTest, EveryPositionReversesItsPrefixAndTakesItselfBack) {
    for (int k = 2; k <= 10; ++k) {
        start_problem("6482019375", 0, "");
        const DigitRow before = play.row;
        run_moves(std::string(1, position_char(k)));
        for (int i = 1; i <= k; ++i) EXPECT_EQ(play.row.cell[i], before.cell[k + 1 - i]) << "k=" << k;
        for (int i = k + 1; i <= 10; ++i) EXPECT_EQ(play.row.cell[i], before.cell[i]) << "k=" << k;
        run_moves(std::string(1, position_char(k)));
        EXPECT_EQ(row_text(play.row), "6482019375") << "k=" << k;
        EXPECT_EQ(play.move_count, 0);
        EXPECT_EQ(play.history, "");
    }
}

TEST_F(PlayStateTest, SolvedOnlyInOrder) {
    EXPECT_TRUE(is_solved(row_from_text("1234567890")));
    EXPECT_FALSE(is_solved(row_from_text("2134567890")));
    EXPECT_FALSE(is_solved(row_from_text("1234567809")));
}

TEST_F(PlayStateTest, StartPlayResetsThePlayButNotTheRow) {
    start_problem("6482019375", 2, "53");
    run_moves(repeat("23", 11));
    const DigitRow row = play.row;
    start_play(play, "53", 2);
    EXPECT_EQ(row_text(play.row), row_text(row));
    EXPECT_EQ(play.move_count, 0);
    EXPECT_EQ(play.history, "");
    EXPECT_EQ(play.last_position, 0);
    EXPECT_EQ(play.trace, "53");
    EXPECT_EQ(play.trace_read_position, 0);
    EXPECT_EQ(play.off_trace_depth, 0);
    EXPECT_TRUE(play.moving_forward);
    EXPECT_TRUE(play.within_record);
    EXPECT_FALSE(play.over_limit);
}

TEST_F(PlayStateTest, RefusedMoveAtTheLimitDrawsNothing) {
    start_problem("6482019375", 0, "");
    run_moves(repeat("23", 15));
    capture.clear();
    run_moves("4");
    EXPECT_EQ(capture.cp932, "");
    run_moves(" ");
    EXPECT_NE(capture.cp932, "") << "the take-back is drawn";
}

// A move draws in this order: the cursor's labels plain, the old markers
// away, the reversal, the new labels and markers, the banner when the
// standing changes, then the counter line.
TEST_F(PlayStateTest, MoveDrawsInOrder) {
    start_problem("6482019375", 0, "");
    run_moves(repeat("23", 5));
    play.cursor = 7;
    capture.clear();
    run_moves("5");  // the eleventh move turns the banner bright blue
    const std::string& out = capture.cp932;
    const std::string pieces[] = {
        "\x1b[10;31H\x1b[1;33m",  // label 7 plain
        "\x1b[9;15H",             // marker above 3 erased
        "\x1b[1;41m",             // the old prefix in red
        "\x1b[11;6H\x1b[1;3",     // redrawn in normal colours
        "\x1b[10;23H\x1b[1;43m",  // label 5 highlighted
        "\x1b[9;23H\x1b[1;33m",   // marker above 5
        "\x1b[2;6H\x1b[1;34m",    // banner state 3
        "\x1b[24;5H",             // counter line
    };
    std::size_t at = 0;
    for (const std::string& piece : pieces) {
        const std::size_t found = out.find(piece, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << ::testing::PrintToString(piece);
        at = found + piece.size();
    }
    EXPECT_EQ(play.cursor, 5);
}

TEST_F(PlayStateTest, TakeBackWithNoMoveDrawsNothing) {
    start_problem("6482019375", 0, "");
    run_moves(" ");
    EXPECT_EQ(capture.cp932, "");
    EXPECT_TRUE(play.moving_forward);
}

}  // namespace

// The rule itself draws nothing; its report carries what the board view
// needs, and the board view leaves the play as it found it.
TEST_F(PlayStateTest, StepDrawsNothingAndReportsTheRowBefore) {
    start_problem("6482019375", 0, "");
    play.cursor = 7;
    const MoveReport report = forward_move(play, 5);
    EXPECT_EQ(capture.cp932, "");
    EXPECT_TRUE(report.moved);
    EXPECT_TRUE(report.forward);
    EXPECT_EQ(report.k, 5);
    EXPECT_EQ(report.cursor_before, 7);
    EXPECT_EQ(row_text(report.row_before), "6482019375");
    EXPECT_EQ(row_text(play.row), "0284619375");

    const PlayState after = play;
    show_move(report, play);
    EXPECT_NE(capture.cp932, "");
    EXPECT_EQ(row_text(play.row), row_text(after.row));
    EXPECT_EQ(play.history, after.history);
    EXPECT_EQ(play.cursor, after.cursor);
}
