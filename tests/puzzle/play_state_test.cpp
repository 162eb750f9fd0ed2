#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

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
// Each step is drawn as in play; gives the title banner states the steps
// reported, in order.
std::vector<int> run_moves(std::string_view moves) {
    std::vector<int> banners;
    for (char c : moves) {
        const MoveReport report = c == ' ' ? take_back(play)
            : c == 'T'                     ? trace_forward(play)
                                           : forward_move(play, c == '0' ? 10 : c - '0');
        for (int i = 0; i < report.banner_changes; ++i) banners.push_back(static_cast<int>(report.banners[i]));
        show_move(report, play);
    }
    return banners;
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
    const char* name = "";
    const char* digits = "6482019375";
    int record = 0;
    std::string_view solution = "";
    std::string moves = "";
    const char* row = nullptr;  // expected row, nullptr: not checked
    int count = 0;
    std::string history = "";
    int last_position = 0;
    int off_trace_depth = 0;
    int trace_read_position = 0;
    bool over_limit = false;
    bool within_record = true;
    std::vector<int> banners = {};  // the title banner states the moves reported, in order
};

void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name << " after \"" << c.moves << '"'; }

// clang-format off
const MoveCase MOVE_CASES[] = {
    {.name = "worked_move_at_5", .moves = "5", .row = "0284619375", .count = 1, .history = "5", .last_position = 5,
     .off_trace_depth = 1},
    {.name = "worked_then_10", .moves = "50", .row = "5739164820", .count = 2, .history = "50", .last_position = 10,
     .off_trace_depth = 2},
    {.name = "same_position_takes_back", .moves = "55", .row = "6482019375"},
    {.name = "take_back_with_no_move", .moves = " ", .row = "6482019375"},
    {.name = "limit_refuses_silently", .moves = repeat("23", 15) + "4", .count = 30, .history = repeat("23", 15),
     .last_position = 3, .off_trace_depth = 30, .over_limit = true, .banners = {3, 3, 5}},
    {.name = "limit_allows_take_back", .moves = repeat("23", 15) + "3", .count = 29, .history = repeat("23", 14) + "2",
     .last_position = 2, .off_trace_depth = 29, .over_limit = true, .banners = {3, 3, 5}},
    {.name = "eleventh_move", .moves = repeat("23", 5) + "2", .count = 11, .history = repeat("23", 5) + "2",
     .last_position = 2, .off_trace_depth = 11, .banners = {3}},
    {.name = "back_to_ten", .moves = repeat("23", 5) + "2 ", .count = 10, .history = repeat("23", 5),
     .last_position = 3, .off_trace_depth = 10, .banners = {3, 2}},
    {.name = "twenty_first_move", .moves = repeat("23", 10) + "2", .count = 21, .history = repeat("23", 10) + "2",
     .last_position = 2, .off_trace_depth = 21, .over_limit = true, .banners = {3, 3, 5}},
    {.name = "back_to_twenty", .moves = repeat("23", 10) + "2 ", .count = 20, .history = repeat("23", 10),
     .last_position = 3, .off_trace_depth = 20, .banners = {3, 3, 5, 3}},
    {.name = "record_plus_one", .record = 7, .solution = "5234567", .moves = repeat("23", 4), .count = 8,
     .history = repeat("23", 4), .last_position = 3, .off_trace_depth = 8, .within_record = false, .banners = {4}},
    {.name = "back_to_record", .record = 7, .solution = "5234567", .moves = repeat("23", 4) + " ", .count = 7,
     .history = repeat("23", 3) + "2", .last_position = 2, .off_trace_depth = 7, .banners = {4, 2}},
    {.name = "back_to_twenty_over_record", .record = 15, .moves = repeat("23", 10) + "2 ", .count = 20,
     .history = repeat("23", 10), .last_position = 3, .off_trace_depth = 20, .within_record = false,
     .banners = {3, 4, 4, 5, 4}},
    // One step can pass through two states: over the record of 20 and past
    // the limit at once; back to a record of 10, which is also ten moves.
    {.name = "record_20_and_limit_in_one_move", .record = 20, .moves = repeat("23", 10) + "2", .count = 21,
     .history = repeat("23", 10) + "2", .last_position = 2, .off_trace_depth = 21, .over_limit = true,
     .within_record = false, .banners = {3, 3, 4, 5}},
    {.name = "back_to_record_10", .record = 10, .moves = repeat("23", 5) + "2 ", .count = 10,
     .history = repeat("23", 5), .last_position = 3, .off_trace_depth = 10, .banners = {4, 2, 2}},
    {.name = "trace_followed", .digits = "5412367890", .record = 2, .solution = "53", .moves = "5", .row = "3214567890",
     .count = 1, .history = "5", .last_position = 5, .trace_read_position = 1},
    {.name = "trace_step_taken_back", .digits = "5412367890", .record = 2, .solution = "53", .moves = "5 ",
     .row = "5412367890"},
    {.name = "trace_left", .digits = "5412367890", .record = 2, .solution = "53", .moves = "54", .count = 2,
     .history = "54", .last_position = 4, .off_trace_depth = 1, .trace_read_position = 1},
    {.name = "trace_rejoined", .digits = "5412367890", .record = 2, .solution = "53", .moves = "54 ",
     .row = "3214567890", .count = 1, .history = "5", .last_position = 5, .trace_read_position = 1},
    {.name = "trace_rejoined_then_tab", .digits = "5412367890", .record = 2, .solution = "53", .moves = "54 T",
     .row = "1234567890", .count = 2, .history = "53", .last_position = 3, .trace_read_position = 2},
    {.name = "full_width_trace", .digits = "5412367890", .record = 2, .solution = "５３"_sj, .moves = "T4 T",
     .row = "1234567890", .count = 2, .history = "53", .last_position = 3, .trace_read_position = 2},
    {.name = "no_record_tab_does_nothing", .moves = "5T", .row = "0284619375", .count = 1, .history = "5",
     .last_position = 5, .off_trace_depth = 1},
    {.name = "trace_char_one", .record = 1, .solution = "1", .moves = "T", .row = "6482019375", .count = 1,
     .history = "1", .last_position = 1, .trace_read_position = 1},
    // A non-digit step is a dead end: put back as it was, used up by Tab.
    {.name = "trace_non_digit", .record = 2, .solution = "x3", .moves = "4 T", .row = "6482019375",
     .off_trace_depth = 1, .trace_read_position = 1},
    // A move past the end of the trace has nothing to put back.
    {.name = "past_trace_end", .record = 1, .solution = "5", .moves = "53 T", .row = "0284619375", .count = 1,
     .history = "5", .last_position = 5, .off_trace_depth = 1, .trace_read_position = 1, .banners = {4, 2}},
    // A trace that does not solve its problem (a hand-edited file): Tab
    // past its end leaves it, and the take-back comes back onto it with its
    // last step still read, so the read position stays one ahead.
    {.name = "unsolving_trace_run_out_then_taken_back", .record = 1, .solution = "5", .moves = "TT ",
     .row = "6482019375", .trace_read_position = 1},
};
// clang-format on

class MoveTable : public PlayStateTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTable, EndsInState) {
    const MoveCase& c = GetParam();
    start_problem(c.digits, c.record, c.solution);
    const std::vector<int> banners = run_moves(c.moves);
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
    EXPECT_EQ(banners, c.banners);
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

    // A take-back reports the move it takes back, whose markers go.
    (void)forward_move(play, 3);
    const MoveReport back = take_back(play);
    EXPECT_TRUE(back.moved);
    EXPECT_FALSE(back.forward);
    EXPECT_EQ(back.k, 3);
    EXPECT_EQ(back.markers_before, 3);
    EXPECT_EQ(back.cursor_before, 3);
    EXPECT_EQ(row_text(back.row_before), "8204619375");
    EXPECT_EQ(back.banner_changes, 0);
}

// Random plays, each step followed by a check of what a play must keep:
// the history and the count, the newest move, the flags against the
// record and the limit, the trace while it is followed, the banner the
// reports leave, and the row the reports describe. A play ends when its
// row is solved, as in the game, or when the player stops; its problem
// comes from random moves on the solved row, with a record of those moves
// backwards half the time.
TEST_F(PlayStateTest, RandomPlaysKeepThePlayStateConsistent) {
    std::mt19937 random(20);
    auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    int banner = 0;
    auto new_play = [&] {
        DigitRow row;
        std::string solution;
        int last = 0;
        for (int n = 1 + below(static_cast<int>(TRACE_CAPACITY)); n > 0; --n) {
            int k;
            do k = 2 + below(9);
            while (k == last);
            reverse_prefix(row, k);
            solution.insert(solution.begin(), position_char(k));
            last = k;
        }
        if (below(2) == 0) solution.clear();
        play.row = row;
        start_play(play, solution, static_cast<int>(solution.size()));
        banner = static_cast<int>(DisplayStyle::FEW_MOVES);  // a play starts green
    };
    new_play();
    for (int step = 0; step < 200000; ++step) {
        // Take-backs as often as moves, so the count wanders over its whole
        // range; now and then the player stops and a new play begins.
        if (below(400) == 0) new_play();
        const DigitRow before = play.row;
        const int choice = below(8);
        const MoveReport report = choice < 3 ? take_back(play)
            : choice < 5                     ? trace_forward(play)
                                             : forward_move(play, 2 + below(9));
        const PlayState& s = play;
        const std::string context =
            "step " + std::to_string(step) + ", history \"" + s.history + "\", trace \"" + s.trace + "\"";
        SCOPED_TRACE(context);

        DigitRow expected_row = before;
        if (report.moved) {
            ASSERT_EQ(row_text(report.row_before), row_text(before));
            reverse_prefix(expected_row, report.k);
        }
        ASSERT_EQ(row_text(s.row), row_text(expected_row));
        ASSERT_EQ(s.move_count, static_cast<int>(s.history.size()));
        ASSERT_LE(s.move_count, MOVE_LIMIT);
        ASSERT_EQ(s.last_position, s.history.empty() ? 0 : position_of_char(s.history.back()));
        ASSERT_EQ(s.cursor, s.last_position);
        ASSERT_EQ(s.over_limit, s.move_count > RECORD_MOVE_LIMIT);
        ASSERT_EQ(s.within_record, s.record == 0 || s.move_count <= s.record);
        ASSERT_TRUE(s.moving_forward);
        if (s.off_trace_depth == 0) {
            ASSERT_EQ(s.trace_read_position, s.move_count);
            ASSERT_EQ(s.history, s.trace.substr(0, s.history.size()));
        }
        for (int i = 0; i < report.banner_changes; ++i) banner = static_cast<int>(report.banners[i]);
        const int c = s.move_count;
        const DisplayStyle standing = c > RECORD_MOVE_LIMIT ? DisplayStyle::OVER_LIMIT
            : s.record != 0 && c > s.record                 ? DisplayStyle::OVER_RECORD
            : c <= 10                                       ? DisplayStyle::FEW_MOVES
                                                            : DisplayStyle::MANY_MOVES;
        ASSERT_EQ(banner, static_cast<int>(standing)) << "count " << c << ", record " << s.record;
        if (is_solved(s.row)) new_play();
    }
}
