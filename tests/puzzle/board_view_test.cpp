/*
 * Checks what the board drawing code puts on a modelled terminal: bars, numerals, position labels,
 * move markers and the counter line on row 24. Tests set up the shared play, settings and
 * display_style, call a drawing function or a move, then replay the captured bytes into a
 * TerminalModel and read cells back by row and column. Two tests look at the raw byte order
 * instead, and the last one compares the separate writes a move is sent in. Since play is global,
 * the fixture resets it and sets the same worked row before each test body.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "puzzle/board_view.h"
#include "puzzle/play_state.h"
#include "terminal/screen.h"
#include "terminal/settings.h"
#include "tests/support/screen_capture.h"
#include "tests/support/write_recorder.h"

using namespace kel;

namespace {

constexpr std::string_view WORKED_ROW = "6482019375";

// Cells are numbered from 1 and text from 0, so digits[0] goes to cell[1]. A '0' stands for the
// value 10; `digits` must hold at least ten characters.
void set_row(std::string_view digits) {
    for (int i = 1; i <= 10; ++i) play.row.cell[i] = digits[i - 1] == '0' ? 10 : digits[i - 1] - '0';
}

int value_of(char c) { return c == '0' ? 10 : c - '0'; }

// The numeral row shows 1..9 full-width and 10 as two half-width digits.
std::string numeral(int v) {
    // The empty first entry lets the value itself be the index, so v must lie in 1..10.
    static const char* const NUMERALS[] = {"", "１", "２", "３", "４", "５", "６", "７", "８", "９", "10"};
    return NUMERALS[v];
}

// Positions 1..n of the screen hold the row `digits` in normal colours.
void expect_board(const TerminalModel& s, std::string_view digits, int n = 10) {
    for (int p = 1; p <= n; ++p) {
        const int v = value_of(digits[p - 1]);
        // Each position is four columns wide and the first starts at column 6: position 5 starts
        // at 2 + 4 * 5 = 22, position 10 at 42.
        const int column = 2 + 4 * p;
        for (int i = 1; i <= 10; ++i) {
            // Bars grow upwards from row 20, while i counts down from row 11. A value of 1 fills i
            // = 10 alone; a value of 10 fills all ten rows.
            const bool filled = i > 10 - v;
            EXPECT_TRUE(model_reads(s, 10 + i, column, filled ? " ■ " : " □ ", filled ? BRIGHT_CYAN : BRIGHT_WHITE))
                << "position " << p << ", bar row " << i;
        }
        // The blue background covers just the two columns of the numeral; the blank on either side
        // must stay plain.
        EXPECT_TRUE(model_reads(s, 21, column, " ", PLAIN));
        EXPECT_TRUE(model_reads(s, 21, column + 1, numeral(v), ON_BLUE)) << "position " << p;
        EXPECT_TRUE(model_reads(s, 21, column + 3, " ", PLAIN));
    }
}

// Each bar cell text on the top bar row, in output order: its column and
// whether it was drawn in the red highlight.
struct CellDraw {
    int column;
    bool red;
    bool operator==(const CellDraw&) const = default;
};

std::vector<CellDraw> top_row_draws(const std::string& cp932) {
    // Matches a cursor move to row 11 followed at once by a colour sequence, capturing the column
    // and the colour. Output that puts anything between the two is not counted as a draw.
    static const std::regex CELL("\x1b\\[11;(\\d+)H\x1b\\[([0-9;]+)m");
    std::vector<CellDraw> draws;
    for (auto it = std::sregex_iterator(cp932.begin(), cp932.end(), CELL); it != std::sregex_iterator(); ++it)
        draws.push_back({std::stoi((*it)[1]), (*it)[2] == "1;41"});
    return draws;
}

std::size_t count_of(const std::string& text, std::string_view piece) {
    std::size_t n = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
    return n;
}

// The screen as fed with the first `length` program bytes.
TerminalModel sjis_screen(const std::string& cp932, std::size_t length) {
    // Callers get `length` from a find() for the start of the redraw. If that text is absent, npos
    // feeds the whole output, so the red checks then meet the finished screen and fail.
    TerminalModel s;
    s.input = ModelInput::SHIFT_JIS;
    model_feed(s, std::string_view(cp932).substr(0, length));
    return s;
}

class BoardView : public ::testing::Test {
protected:
    void SetUp() override {
        reset_puzzle_state();
        set_row(WORKED_ROW);
    }
    ScreenCapture capture;
};

// Runs each board test once per ambiguous-width setting, because characters such as ■ and ★ take
// one or two columns depending on the terminal.
class BoardWidth : public BoardView, public ::testing::WithParamInterface<AmbiguousWidth> {};

INSTANTIATE_TEST_SUITE_P(BothWidths, BoardWidth, both_widths(), width_case_name);

TEST_P(BoardWidth, WorkedRowShowsFullAndOneCellBars) {
    draw_columns(play.row, 10);
    const TerminalModel s = capture.screen(GetParam());
    // Columns and rows are written out here so that the formula in expect_board is not the sole
    // check. Position 5 holds 10, a full bar at column 22; position 6 holds 1, a single filled
    // cell on row 20.
    for (int r = 11; r <= 20; ++r) EXPECT_TRUE(model_reads(s, r, 22, " ■ ", BRIGHT_CYAN)) << "row " << r;
    EXPECT_TRUE(model_reads(s, 21, 23, "10", ON_BLUE));
    for (int r = 11; r <= 19; ++r) EXPECT_TRUE(model_reads(s, r, 26, " □ ", BRIGHT_WHITE)) << "row " << r;
    EXPECT_TRUE(model_reads(s, 20, 26, " ■ ", BRIGHT_CYAN));
    EXPECT_TRUE(model_reads(s, 21, 27, "１", ON_BLUE));
    expect_board(s, WORKED_ROW);
}

// The board as one step of the play draws it, the play state reversed first.
void animate_on_play(int k) {
    // The animation needs the old row for its red phase, and reverse_prefix overwrites play.row,
    // so the copy comes first.
    const DigitRow before = play.row;
    reverse_prefix(play.row, k);
    animate_reverse(before, play.row, k);
}

// The rule changes play and returns a report; show_move then draws from both, as a move in the
// game does.
void forward(int k) { show_move(forward_move(play, k), play); }
void back() { show_move(take_back(play), play); }

TEST_P(BoardWidth, ColumnFormHighlightsRightToLeftThenRedrawsLeftToRight) {
    animate_on_play(10);
    std::vector<CellDraw> want;
    // Red runs from column 42 down to 6, then the normal colours from 6 up to 42.
    for (int p = 10; p >= 1; --p) want.push_back({2 + 4 * p, true});
    for (int p = 1; p <= 10; ++p) want.push_back({2 + 4 * p, false});
    EXPECT_EQ(top_row_draws(capture.cp932), want);

    // Until the redraw starts, the old row stands in red.
    const TerminalModel red = sjis_screen(capture.cp932, capture.cp932.find("\x1b[11;6H\x1b[1;3"));
    // The cut falls before the first cell redrawn at column 6: its colour begins 1;3, whereas the
    // red one is 1;41 and does not match.
    EXPECT_TRUE(model_reads(red, 11, 22, " ■ ", as_written::ON_RED));
    EXPECT_TRUE(model_reads(red, 21, 22, " 10 ", as_written::ON_RED));
    EXPECT_TRUE(model_reads(red, 21, 6, " ６ ", as_written::ON_RED));

    expect_board(capture.screen(GetParam()), "5739102846");
    EXPECT_EQ(play.row.cell[1], 5);
    EXPECT_EQ(play.row.cell[10], 6);
}

TEST_P(BoardWidth, BlockFormSendsOneRedTextPerRowThenRedraws) {
    settings.block_redraw = true;
    animate_on_play(10);
    // A whole row goes out as one text starting at column 6, so the top row shows one red draw and
    // one normal draw instead of ten of each.
    EXPECT_EQ(top_row_draws(capture.cp932), (std::vector<CellDraw>{{6, true}, {6, false}}));
    EXPECT_EQ(count_of(capture.cp932, "\x1b[1;41m"), 11u) << "ten bar rows and the numeral row";

    const TerminalModel red = sjis_screen(capture.cp932, capture.cp932.find("\x1b[11;6H\x1b[1;3"));
    // The top bar row is filled only for a value of 10, which the old row has at position 5.
    EXPECT_TRUE(model_reads(red, 11, 6, " □  □  □  □  ■  □  □  □  □  □ ", as_written::ON_RED));
    EXPECT_TRUE(model_reads(red, 21, 6, " ６  ４  ８  ２  10  １  ９  ３  ７  ５ ", as_written::ON_RED));

    expect_board(capture.screen(GetParam()), "5739102846");
}

TEST_P(BoardWidth, MoveDrawsOnlyItsColumns) {
    for (bool block : {false, true}) {
        SCOPED_TRACE(block ? "block form" : "column form");
        settings.block_redraw = block;
        set_row(WORKED_ROW);
        // Without this, the second pass would also replay the column form's output, which could
        // hide cells the block form fails to draw.
        capture.clear();
        animate_on_play(3);
        const TerminalModel s = capture.screen(GetParam());
        expect_board(s, "8462019375", 3);
        const std::string blank(80, ' ');
        for (int r = 1; r <= 24; ++r) {
            // Three positions of four columns end at column 17, so the 63 columns from 18 to 80
            // must be untouched. The row was never drawn in full, hence blanks rather than old
            // bars.
            if (r >= 11 && r <= 21) EXPECT_EQ(model_text(s, r, 18, 63), blank.substr(0, 63)) << "row " << r;
            else EXPECT_EQ(model_text(s, r, 1, 80), blank) << "row " << r;
        }
    }
}

TEST_P(BoardWidth, OverMessageAtTwentyOneAndFieldAgainAfterTakeBack) {
    start_play(play, "", 0);
    // Positions alternate because choosing the same one twice in a row takes the move back instead
    // of adding one.
    for (int n = 0; n < 21; ++n) forward(n % 2 == 0 ? 2 : 3);
    TerminalModel s = capture.screen(GetParam());
    EXPECT_TRUE(model_reads(s, 24, 16, "２１", BRIGHT_WHITE));
    EXPECT_TRUE(model_reads(s, 24, 22, "     ★ 回数オーバー ★   ", BRIGHT_RED));

    // Back to 20: the field holds the last 17 of the 20 moves.
    back();
    s = capture.screen(GetParam());
    EXPECT_TRUE(model_reads(s, 24, 22, "    [", BRIGHT_GREEN));
    EXPECT_TRUE(model_reads(s, 24, 27, play.history.substr(3), BRIGHT_YELLOW));
    EXPECT_TRUE(model_reads(s, 24, 44, "]   ", BRIGHT_GREEN));

    // Five more moves reach 25 and the take-back leaves 24. The count is still over twenty, yet a
    // take-back brings the field back, again with the last 17 moves: 24 - 7 = 17.
    for (int n = 20; n < 25; ++n) forward(n % 2 == 0 ? 2 : 3);
    back();
    s = capture.screen(GetParam());
    EXPECT_TRUE(model_reads(s, 24, 16, "２４", BRIGHT_WHITE));
    EXPECT_TRUE(model_reads(s, 24, 26, "[", BRIGHT_GREEN));
    EXPECT_TRUE(model_reads(s, 24, 27, play.history.substr(7), BRIGHT_YELLOW));
    EXPECT_TRUE(model_reads(s, 24, 44, "]", BRIGHT_GREEN));

    // Going forward past twenty puts the message over the field again.
    forward(2);
    s = capture.screen(GetParam());
    EXPECT_TRUE(model_reads(s, 24, 16, "２５", BRIGHT_WHITE));
    EXPECT_TRUE(model_reads(s, 24, 22, "     ★ 回数オーバー ★   ", BRIGHT_RED));
}

TEST_F(BoardView, CounterLineFollowsTheTrace) {
    start_play(play, "53", 2);
    // start_play draws nothing itself, so the line has to be drawn before it can be read.
    draw_counter_line(play);
    TerminalModel s = capture.screen();
    EXPECT_TRUE(model_reads(s, 24, 5, "  リバース ", BRIGHT_GREEN));
    EXPECT_TRUE(model_reads(s, 24, 20, "回    [", BRIGHT_GREEN));
    EXPECT_TRUE(model_reads(s, 24, 16, " ０ ", BRIGHT_WHITE));
    EXPECT_TRUE(model_reads(s, 24, 27, "                 ]   ", BRIGHT_GREEN));

    // 5 is the first step of the trace "53", so the label turns to the trace form and the history
    // to magenta. The 4 below differs from the expected 3 and leaves the trace, which recolours
    // the whole history, the 5 included.
    forward(5);
    s = capture.screen();
    EXPECT_TRUE(model_reads(s, 24, 7, "トレース", BRIGHT_RED));
    EXPECT_TRUE(model_reads(s, 24, 16, " １ ", BRIGHT_WHITE));
    EXPECT_TRUE(model_reads(s, 24, 27, "5", BRIGHT_MAGENTA));

    forward(4);
    s = capture.screen();
    EXPECT_TRUE(model_reads(s, 24, 7, "リバース", BRIGHT_GREEN));
    EXPECT_TRUE(model_reads(s, 24, 27, "54", BRIGHT_YELLOW));
}

TEST_F(BoardView, PositionTenIsLabelledZero) {
    // The label style comes from this global, so it must be set before each call that depends on
    // it.
    display_style = DisplayStyle::HIGHLIGHT;
    draw_position_label(10);
    TerminalModel s = capture.screen();
    EXPECT_TRUE(model_reads(s, 10, 43, "０", ON_YELLOW));
    EXPECT_TRUE(model_reads(s, 22, 43, "０", ON_YELLOW));
    display_style = DisplayStyle::PLAIN;
    draw_position_label(10);
    draw_position_label(4);
    s = capture.screen();
    EXPECT_TRUE(model_reads(s, 10, 43, "０", BRIGHT_YELLOW));
    EXPECT_TRUE(model_reads(s, 22, 19, "４", BRIGHT_YELLOW));
}

TEST_F(BoardView, ReverseVideoWithoutBackgrounds) {
    settings.colour_backgrounds = false;
    draw_columns(play.row, 10);
    TerminalModel s = capture.screen();
    EXPECT_TRUE(model_reads(s, 21, 23, "10", BRIGHT_CYAN));
    // Only position 5 is highlighted, over a board already drawn, so position 6 at column 27 shows
    // whether the highlight spills over.
    highlight_column(play.row, 5);
    display_style = DisplayStyle::HIGHLIGHT;
    draw_position_label(3);
    s = capture.screen();
    EXPECT_TRUE(model_reads(s, 11, 22, " ■ ", RED_REVERSED));
    EXPECT_TRUE(model_reads(s, 21, 22, " 10 ", RED_REVERSED));
    EXPECT_TRUE(model_reads(s, 10, 15, "３", YELLOW_REVERSED));
    EXPECT_TRUE(model_reads(s, 21, 27, "１", BRIGHT_CYAN)) << "the neighbour stays as it was";
}

TEST_F(BoardView, MarkersAboveAndBelow) {
    draw_move_markers(5);
    TerminalModel s = capture.screen();
    EXPECT_TRUE(model_reads(s, 9, 23, "＿", BRIGHT_YELLOW));
    EXPECT_TRUE(model_reads(s, 23, 23, "￣", BRIGHT_YELLOW));
    // Erasing writes a full-width space, which covers both columns of the marker.
    erase_move_markers(5);
    s = capture.screen();
    EXPECT_TRUE(model_reads(s, 9, 23, "　", PLAIN));
    EXPECT_TRUE(model_reads(s, 23, 23, "　", PLAIN));
}

// A move goes out in one write per step of its animation: the column form
// shows the red old prefix before its pause and the rest after it; the
// block form sends the whole move at once. Together the writes draw the
// screen the move always drew.
TEST_F(BoardView, AMoveReachesTheTerminalInOneWritePerAnimationStep) {
    struct Case {
        const char* name;
        bool block;
        bool backgrounds;
        // Number of separate writes expected for one move, the final flush included.
        std::size_t writes;
    };
    const Case cases[] = {
        {"column form", false, true, 2},
        {"column form, /F", false, false, 2},
        {"block form, /O", true, true, 1},
        {"block form, /O /F", true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both runs must begin from the same row and an empty history, as the first one changes
        // play. The settings are assigned after the reset so that the case's values are the ones
        // in force.
        auto start = [&] {
            reset_puzzle_state();
            settings.block_redraw = c.block;
            settings.colour_backgrounds = c.backgrounds;
            set_row(WORKED_ROW);
            start_play(play, "", 0);
        };
        start();
        TerminalModel expected;
        {
            // The inner block ends this capture before the recorder takes over the output of the
            // second run.
            ScreenCapture cap;
            forward(5);
            expected = cap.screen();
        }
        start();
        WriteRecorder recorder;
        forward(5);
        // Sends what is still buffered after the move; otherwise the last write could be missing
        // from the list.
        console_flush();
        std::vector<std::string> writes = recorder.writes();
        // Must stop the test on a mismatch, since writes[0] is read below.
        ASSERT_EQ(writes.size(), c.writes);
        TerminalModel all;
        for (const std::string& w : writes) model_feed(all, w);
        EXPECT_TRUE(model_same_screen(expected, all));
        if (!c.block) {
            TerminalModel s;
            model_feed(s, writes[0]);
            // Columns 6 and 22 are the first and last positions of the five-cell prefix, so the
            // red phase has to be complete in the first write.
            EXPECT_EQ(model_attr(s, 11, 6), c.backgrounds ? ON_RED : RED_REVERSED) << "the red prefix comes first";
            EXPECT_EQ(model_attr(s, 11, 22), c.backgrounds ? ON_RED : RED_REVERSED);
            EXPECT_TRUE(model_reads(s, 24, 5, std::string(20, ' '))) << "the counter line comes after the pause";
        }
    }
}

}  // namespace
