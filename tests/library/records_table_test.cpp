/*
 * These tests draw the parts of the records table (frame, list page, current line, cursor line,
 * statistics) and check what ends up on the screen. A test fills the global library, sets the
 * cursor or current problem, calls a draw function, then takes a screen model from the capture and
 * compares text and attribute at fixed rows and columns. Library, menu cursor and settings are
 * shared globals, so the state is reset around the tests, and loops clear the capture between
 * cases.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/library.h"
#include "library/records_table.h"
#include "terminal/screen.h"
#include "terminal/screen_image.h"
#include "terminal/settings.h"
#include "terminal/sjis.h"
#include "tests/library/library_fixture.h"
#include "tests/support/screen_capture.h"

using namespace kel;

namespace {

class RecordsTable : public ::testing::Test {
protected:
    void SetUp() override { reset_library_state(); }
    void TearDown() override { reset_library_state(); }
    ScreenCapture cap;
};

// One data line from column 56: number, moves and text cells in `attr`,
// the separators in bright magenta.
::testing::AssertionResult line_reads(const TerminalModel& s, int row, const std::string& number,
                                      const std::string& moves, const std::string& text, Attr attr) {
    // The cells must join without gaps: 6 columns from 56, a bar at 62, 4 from 63, a bar at 67, 10
    // from 68. All five checks are made before the loop starts, and the leftmost failure is
    // returned with a dump of the screen.
    for (auto r : {model_reads(s, row, 56, number, attr), model_reads(s, row, 62, "|", BRIGHT_MAGENTA),
                   model_reads(s, row, 63, moves, attr), model_reads(s, row, 67, "|", BRIGHT_MAGENTA),
                   model_reads(s, row, 68, text, attr)})
        if (!r) return r << "\n" << model_dump(s);
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST_F(RecordsTable, FrameHasItsThirteenLines) {
    draw_records_frame();
    auto s = cap.screen();
    EXPECT_TRUE(model_reads(s, 10, 55, "*------+----+----------*", BRIGHT_MAGENTA));
    EXPECT_TRUE(model_reads(s, 11, 55, "| 番号 |記録|問題／名前|", BRIGHT_MAGENTA));
    EXPECT_TRUE(model_reads(s, 12, 55, "|------|----|----------|", BRIGHT_MAGENTA));
    EXPECT_TRUE(model_reads(s, 14, 55, "|------|----|----------|", BRIGHT_MAGENTA));
    for (int row : {13, 15, 21}) EXPECT_TRUE(model_reads(s, row, 55, "|      |    |          |", BRIGHT_MAGENTA));
    EXPECT_TRUE(model_reads(s, 22, 55, "*------+----+----------*", BRIGHT_MAGENTA));
}

TEST_F(RecordsTable, PageOfThreeProblemsShowsHoldersAndEmptyRowsBelow) {
    add_problem("2345678901", 12, "ＫＥＮ    "_sj, "234");
    add_problem("3456789012", 7, "          ", "2");
    add_problem("4567890123");  // the open problem
    // Starting on the last problem makes it the top of the page, so numbers run downwards from row
    // 15: 3, 2, 1.
    menu_cursor_problem = 3;
    draw_list_page();
    auto s = cap.screen();
    // A problem without a record shows its digits in the text cell, while a solved one shows its
    // holder, even when that holder is ten blanks, as on row 16.
    EXPECT_TRUE(line_reads(s, 15, "  ３  ", "なし", "4567890123", BRIGHT_WHITE));
    EXPECT_TRUE(line_reads(s, 16, "  ２  ", " ７ ", "          ", BRIGHT_WHITE));
    EXPECT_TRUE(line_reads(s, 17, "  １  ", "１２", "ＫＥＮ    ", BRIGHT_WHITE));
    for (int row = 18; row <= 21; ++row)
        EXPECT_TRUE(model_reads(s, row, 55, "|      |    |          |", BRIGHT_MAGENTA)) << row;
    EXPECT_EQ(page_top, 3);
    // Drawing the page also moves the menu cursor: the problem goes from 3 to the lowest one
    // shown, and the row ends at 21 although problem 1 stands on row 17.
    EXPECT_EQ(menu_cursor_problem, 1);
    EXPECT_EQ(menu_cursor_row, 21);
    // 19 over the two solved problems; the open one is not counted.
    EXPECT_TRUE(model_reads(s, 24, 58, "ave. 9.500    19/2"));
}

TEST_F(RecordsTable, CursorAndCurrentLinesShowTheDigitsNeverTheHolder) {
    add_problem("2345678901", 12, "ＫＥＮ    "_sj, "234");
    add_problem("3456789012");
    library.current_problem = 1;
    draw_current_line();
    auto s = cap.screen();
    EXPECT_TRUE(line_reads(s, 13, "  １  ", "１２", "2345678901", BRIGHT_YELLOW));

    // Both settings must give the same text in the same place; the attribute alone differs.
    for (bool backgrounds : {true, false}) {
        cap.clear();
        settings.colour_backgrounds = backgrounds;
        menu_cursor_problem = 1;
        menu_cursor_row = 16;
        draw_cursor_line();
        auto t = cap.screen();
        EXPECT_TRUE(line_reads(t, 16, "  １  ", "１２", "2345678901", backgrounds ? ON_YELLOW : YELLOW_REVERSED));
        EXPECT_EQ(t.row, 8);
        EXPECT_EQ(t.column, 74);
        EXPECT_EQ(screen_image.row, 8);  // where a repaint leaves the cursor
        EXPECT_EQ(screen_image.column, 74);
    }
}

TEST_F(RecordsTable, NumberAndMovesCellsTakeTheirFixedWidths) {
    // The library is filled once and each pass overwrites the record of its own problem, so the
    // cases must use different numbers or set the record again.
    fill_library(123, 0, true);
    struct Case {
        int n;
        int record;
        const char* number;
        const char* moves;
    };
    // Records beyond 99 come only from a hand-edited file: half-width,
    // right-justified, or "****" when four columns cannot hold them.
    const Case cases[] = {
        {7, 7, "  ７  ", " ７ "},  {42, 42, " ４２ ", "４２"},   {123, 123, "１２３", " 123"},
        {1, 20, "  １  ", "２０"}, {99, 9999, " ９９ ", "9999"}, {100, 10000, "１００", "****"},
    };
    for (const Case& c : cases) {
        cap.clear();
        library.problems[c.n].record = static_cast<std::uint16_t>(c.record);
        library.current_problem = c.n;
        draw_current_line();
        EXPECT_TRUE(line_reads(cap.screen(), 13, c.number, c.moves, "6482019375", BRIGHT_YELLOW)) << c.n;
    }
}

TEST_F(RecordsTable, TextsFromTheFileAreMadeSafeAndKeepTheFrame) {
    draw_records_frame();
    add_problem("12", 3, "A\x1b[2JB");
    add_problem("2345678901");
    menu_cursor_problem = 2;
    draw_list_page();
    library.current_problem = 1;
    draw_current_line();
    auto s = cap.screen();
    // The escape byte becomes one question mark, so the holder is six characters and is padded
    // with four blanks to the cell's ten.
    EXPECT_TRUE(line_reads(s, 16, "  １  ", " ３ ", "A?[2JB    ", BRIGHT_WHITE));
    EXPECT_TRUE(line_reads(s, 13, "  １  ", " ３ ", "12        ", BRIGHT_YELLOW));
    // Column 78 is the first after the text cell (68 + 10), so a text drawn too wide would
    // overwrite the frame's bar here.
    for (int row : {13, 16}) EXPECT_TRUE(model_reads(s, row, 78, "|", BRIGHT_MAGENTA)) << row;
}

// A Shift-JIS terminal gets the program's bytes unchanged, so what the
// file holds is made safe before: "\x9b2J" would clear its screen.
TEST_F(RecordsTable, AShiftJisTerminalGetsNoEightBitControlFromTheFile) {
    set_output_form(OutputForm::SHIFT_JIS);
    // The literal is split because a hex escape takes in all hex digits after it: written in one
    // piece, the 2 would become part of the escape.
    add_problem("2345678901", 3,
                "\x9b"
                "2J\x80\x82,A");
    menu_cursor_problem = 1;
    draw_list_page();
    // The byte 0x82 opens a two-byte character, but a comma cannot be its second byte. The lead
    // byte alone is replaced and the comma stays.
    EXPECT_NE(cap.written.find("?2J??,A"), std::string::npos);
    EXPECT_EQ(cap.written.find("\x9b"), std::string::npos) << "an 8-bit CSI reached the terminal";
}

TEST_F(RecordsTable, StatisticsShowTheRoundedAverageTotalAndCount) {
    struct Case {
        std::vector<int> records;  // the last entry is the last problem
        const char* average;
        const char* totals;
    };
    // The average is total over count, to three decimals: 10 + 6 + 6 = 22 over 3 gives 7.333. A
    // last problem with record 0 is left out of the count, so 1, 0, 1, 0 gives 2/3.
    const Case cases[] = {
        {{10, 6, 6, 0}, " 7.333 ", "   22/3"},
        {{4, 3, 2, 1, 0}, " 2.500 ", "   10/4"},
        {{10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 11, 0}, "10.083 ", "  121/12"},
        {{1, 0, 1, 0}, " 0.667 ", "    2/3"},  // a problem in the middle without a record counts
        {{5, 5}, " 5.000 ", "   10/2"},        // a solved last problem counts
    };
    for (const Case& c : cases) {
        // Problems are appended, so without this reset a case would add to the totals of the one
        // before.
        reset_library();
        cap.clear();
        for (int r : c.records) add_problem("6482019375", r);
        draw_statistics();
        auto s = cap.screen();
        SCOPED_TRACE(c.totals);
        EXPECT_TRUE(model_reads(s, 24, 58, "ave.", MAGENTA));
        EXPECT_TRUE(model_reads(s, 24, 62, c.average, PLAIN));
        EXPECT_TRUE(model_reads(s, 24, 69, c.totals, MAGENTA));
    }
}

TEST_F(RecordsTable, NoRecordAnywhereDrawsNoStatistics) {
    fill_library(3, 0, true);
    draw_statistics();
    EXPECT_EQ(cap.cp932, "");
}

namespace {

// Records of a hand-edited file (up to 65535 each, up to 999 problems):
// the average keeps its whole part, the total shrinks to thousands or
// millions, and the line never passes its 20 columns.
TEST_F(RecordsTable, StatisticsOfHugeRecordsKeepWithinTheirColumns) {
    struct Case {
        std::int32_t total;
        int n;
        const char* average;
        const char* totals;
    };
    // From an average of 100 the decimals go: 99900 / 999 is exactly 100. Totals stay whole up to
    // five digits and are then cut, not rounded: 9999999 gives 9999k, and 65535 * 999 = 65469465
    // gives 65M.
    const Case cases[] = {
        {99899, 999, "99.999 ", "99899/999"},  // the largest the usual form holds
        {99900, 999, "   100 ", "99900/999"},       {100000, 999, "   100 ", " 100k/999"},
        {65535, 1, " 65535 ", "65535/1"},           {9999999, 999, " 10010 ", "9999k/999"},
        {65535 * 999, 999, " 65535 ", "  65M/999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        StatisticsFields fields = statistics_fields(c.total, c.n);
        EXPECT_EQ(fields.average, c.average);
        EXPECT_EQ(fields.totals, c.totals);
        // The 4 is the width of "ave.", which is drawn before the two fields.
        EXPECT_LE(4 + fields.average.size() + fields.totals.size(), 20u);
    }

    fill_library(999, 65535, false);
    draw_statistics();
    auto s = cap.screen();
    EXPECT_TRUE(model_reads(s, 24, 58, "ave. 65535   65M/999")) << model_dump(s);
    EXPECT_TRUE(model_reads(s, 24, 78, "   "));
    // Row 24 is the bottom line, so a scroll would have moved the statistics up into row 23.
    EXPECT_TRUE(model_reads(s, 23, 1, std::string(80, ' '))) << "the screen did not scroll";
}

TEST_F(RecordsTable, StatisticsGoWhenTheLastRecordLeaves) {
    fill_library(999, 7, false);
    draw_statistics();
    ASSERT_TRUE(model_reads(cap.screen(), 24, 58, "ave. 7.000  6993/999"));
    // Problem 999, the last with a record, replaced by one without.
    reset_library();
    fill_library(999, 0, false);
    draw_statistics();
    // The capture was not cleared after the first drawing, so the old figures would still be read
    // here unless the second call had overwritten all 20 columns with blanks.
    EXPECT_TRUE(model_reads(cap.screen(), 24, 58, std::string(20, ' '), PLAIN));
    // Once blank, the area is not written again.
    cap.clear();
    draw_statistics();
    EXPECT_EQ(cap.cp932, "");
}

}  // namespace
