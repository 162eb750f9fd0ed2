#include <gtest/gtest.h>

#include <string>

#include "terminal/charset.h"
#include "terminal/console_output.h"
#include "terminal/screen.h"
#include "terminal/screen_image.h"
#include "terminal/settings.h"
#include "terminal/timing.h"
#include "tests/support/cp932_text.h"
#include "tests/support/screen_capture.h"
#include "tests/support/test_state.h"
#include "tests/support/write_recorder.h"

using namespace kel;

namespace {

constexpr CellAttr IMAGE_PLAIN{};
constexpr CellAttr IMAGE_BRIGHT_YELLOW{3, -1, true, false};
constexpr CellAttr IMAGE_RED_REVERSED{1, -1, true, true};
constexpr CellAttr IMAGE_ON_RED{-1, 1, true, false};

// The image's text from (row, column) over `columns` columns, as UTF-8;
// a two-column character is given once.
std::string image_text(int row, int column, int columns) {
    std::string cp932;
    for (int c = column; c < column + columns; ++c) {
        const ImageCell& cell = image_cell(screen_image, row, c);
        if (cell.continuation) continue;
        if (cell.code > 0xFF) cp932.push_back(static_cast<char>(cell.code >> 8));
        cp932.push_back(static_cast<char>(cell.code & 0xFF));
    }
    return utf8_from_cp932(cp932);
}

class ScreenImageTest : public ::testing::Test {
protected:
    void SetUp() override { reset_terminal_state(); }
    void TearDown() override { reset_terminal_state(); }
    ScreenCapture cap;
};

TEST_F(ScreenImageTest, FollowsEveryPrintWithItsAttributesAndTheCursor) {
    locate(8, 5);
    put_bright_yellow("★メニュー"_sj);
    put_text(" ab");
    EXPECT_EQ(image_text(8, 5, 13), "★メニュー ab");
    EXPECT_EQ(image_cell(screen_image, 8, 5).attr, IMAGE_BRIGHT_YELLOW);
    EXPECT_TRUE(image_cell(screen_image, 8, 6).continuation);
    EXPECT_EQ(image_cell(screen_image, 8, 16).attr, IMAGE_PLAIN);
    EXPECT_EQ(screen_image.row, 8);
    EXPECT_EQ(screen_image.column, 18);

    // Over the right half of "メ": the left half goes too.
    locate(8, 8);
    settings.colour_backgrounds = false;
    put_bright_on_red("x");
    EXPECT_EQ(image_text(8, 5, 6), "★ xニ");
    EXPECT_EQ(image_cell(screen_image, 8, 8).attr, IMAGE_RED_REVERSED);
    settings.colour_backgrounds = true;
    put_bright_on_red("y");
    EXPECT_EQ(image_cell(screen_image, 8, 9).attr, IMAGE_ON_RED);

    // The line input's controls: BS steps back, CR and LF move the cursor.
    locate(20, 10);
    put_text("abc\b\bX\r\n");
    EXPECT_EQ(image_text(20, 10, 3), "aXc");
    EXPECT_EQ(screen_image.row, 21);
    EXPECT_EQ(screen_image.column, 1);
    // A new line on the last row scrolls, as on the terminal.
    locate(24, 1);
    put_text("last\r\n");
    EXPECT_EQ(image_text(23, 1, 4), "last");
    EXPECT_EQ(image_text(19, 10, 3), "aXc");

    clear_screen();
    EXPECT_TRUE(image_area_blank(screen_image, 8, 1, 80));
    EXPECT_EQ(image_last_row_in_use(screen_image), 0);
}

TEST_F(ScreenImageTest, APrintThatWouldPassColumn80IsCutThere) {
    struct Case {
        const char* name;
        int column;
        std::string_view text;
        std::string_view sent;   // what goes on to the terminal after the locate
        std::string_view shown;  // the image from `column` to column 80
    };
    const Case cases[] = {
        {"fits exactly", 75, "abcdef", "abcdef", "abcdef"},
        {"half-width past the edge", 75, "abcdefgh", "abcdef", "abcdef"},
        {"a wide character on the last column", 78, "ab■c"_sj, "ab", "ab "},
        {"a wide character ending on it", 78, "a■c"_sj, "a■"_sj, "a■"},
        {"controls still pass", 79, "abc\x1b[0m", "ab\x1b[0m", "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_terminal_state();
        cap.clear();
        locate(3, c.column);
        const std::string placed = cap.cp932;
        put_text(c.text);
        EXPECT_EQ(cap.cp932.substr(placed.size()), c.sent);
        EXPECT_EQ(image_text(3, c.column, 81 - c.column), c.shown);
        // Nothing wraps onto the next row, and the next placed text shows.
        EXPECT_TRUE(image_area_blank(screen_image, 4, 1, 80));
        locate(4, 1);
        put_text("z");
        EXPECT_EQ(image_text(4, 1, 1), "z");
    }
}

// A screen with every kind of cell: banner blocks, highlights in both
// forms, kana and kanji, half-width katakana, reverse blanks, ambiguous
// characters up to the last column.
void draw_busy_screen() {
    clear_screen();
    for (int r = 1; r <= BANNER_ROWS; ++r) {
        locate(r + 1, 6);
        put_bright_green(title_banner_row(r));
    }
    locate(8, 5);
    put_bright_cyan("★メニュー        [ENTER]...ゲームスタート"_sj);
    for (int row = 11; row <= 20; ++row) {
        locate(row, 6);
        put_bright_cyan(" ■ "_sj);
        settings.colour_backgrounds = row % 2 == 0;
        put_bright_on_red(" □ "_sj);
        settings.colour_backgrounds = true;
    }
    locate(13, 55);
    put_bright_magenta("|ﾃｽﾄ  |");
    locate(24, 77);
    put_yellow("※◆"_sj);
    locate(8, 74);
}

class RepaintBothWidths : public ::testing::TestWithParam<AmbiguousWidth> {
protected:
    void SetUp() override { reset_terminal_state(); }
    void TearDown() override { reset_terminal_state(); }
};

INSTANTIATE_TEST_SUITE_P(Widths, RepaintBothWidths, ::testing::Values(AmbiguousWidth::NARROW, AmbiguousWidth::WIDE));

TEST_P(RepaintBothWidths, ARepaintReproducesTheScreenOnATerminalWrittenOver) {
    ScreenCapture cap;
    draw_busy_screen();
    TerminalModel drawn = cap.screen(GetParam());

    TerminalModel repainted;
    repainted.ambiguous = GetParam();
    model_feed(repainted,
               "\x1b[1;41mwritten over by a shell\r\n$ fg\r\n\x1b[10;70H\xe2\x96\xa0\xe2\x96\xa0\xe2\x96\xa0");
    cap.clear();
    console_repaint();
    model_feed(repainted, cap.written);
    EXPECT_TRUE(model_same_screen(drawn, repainted));

    // The image is unchanged by its repaint: a second one is the same.
    std::string first = cap.written;
    cap.clear();
    console_repaint();
    EXPECT_EQ(cap.written, first);
}

TEST(Repaint, ReproducesTheScreenInShiftJisForm) {
    reset_terminal_state();
    set_output_form(OutputForm::SHIFT_JIS);
    ScreenCapture cap;
    draw_busy_screen();
    TerminalModel drawn;
    drawn.input = ModelInput::SHIFT_JIS;
    model_feed(drawn, cap.written);
    TerminalModel repainted;
    repainted.input = ModelInput::SHIFT_JIS;
    model_feed(repainted, "\x1b[7mold lines\r\n\x82\xa0\x82\xa0");
    cap.clear();
    console_repaint();
    model_feed(repainted, cap.written);
    EXPECT_TRUE(model_same_screen(drawn, repainted));
    set_output_form(OutputForm::UTF8);
}

TEST(WindowNotice, FitsTheWindowAndNamesBothSizes) {
    struct Case {
        int rows;
        int columns;
        std::vector<std::string> lines;  // as the window shows them, from row 1
    };
    const Case cases[] = {
        {12, 40, {"画面が小さすぎます", "必要 80x24 / 今 40x12", "Window too small", "need 80x24, now 40x12"}},
        {24, 79, {"画面が小さすぎます", "必要 80x24 / 今 79x24", "Window too small", "need 80x24, now 79x24"}},
        {3, 16, {"必要 80x24 / 今", "need 80x24, now "}},
        {1, 9, {"必要 80x2"}},
        {6, 13, {"画面が小さす", "必要 80x24 /", "Window too sm", "need 80x24, n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
        TerminalModel s;
        Utf8Form form;
        ScreenImage image;
        model_feed(s, "old text all over");
        model_feed(s, cp932_to_terminal_utf8(window_notice_text(c.rows, c.columns), form, image));
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_TRUE(model_reads(s, static_cast<int>(i) + 1, 1, c.lines[i], PLAIN)) << model_dump(s);
        // Nothing outside the window, and the rest of it blank.
        for (int r = 1; r <= MODEL_ROWS; ++r) {
            int from = r <= static_cast<int>(c.lines.size())
                ? 1 + static_cast<int>(cp932_from_utf8(c.lines[r - 1]).size())
                : 1;
            if (from <= MODEL_COLUMNS) {
                EXPECT_TRUE(model_reads(s, r, from, std::string(MODEL_COLUMNS + 1 - from, ' '))) << "row " << r;
            }
        }
    }
}

// The flush itself: what was printed goes out in one write: byte for
// byte what the terminal gets when the output is caught in the Shift-JIS
// form; in UTF-8 the same screen, drawn whole on a terminal that showed
// anything before.
TEST(Flush, SendsThePrintsSinceTheLastFlushInOneWrite) {
    for (OutputForm form : {OutputForm::UTF8, OutputForm::SHIFT_JIS}) {
        SCOPED_TRACE(form == OutputForm::UTF8 ? "UTF-8" : "Shift-JIS");
        reset_terminal_state();
        set_output_form(form);
        std::string expected;
        TerminalModel expected_screen;
        {
            ScreenCapture cap;
            draw_busy_screen();
            expected_screen = cap.screen();
            expected = cap.written;
        }
        WriteRecorder recorder;
        draw_busy_screen();
        EXPECT_TRUE(recorder.writes().empty()) << "nothing goes out before the flush";
        console_flush();
        std::vector<std::string> writes = recorder.writes();
        ASSERT_EQ(writes.size(), 1u);
        TerminalModel sent;
        model_feed(sent, "\x1b[7mwhat the shell left");
        model_feed(sent, writes[0]);
        if (form == OutputForm::SHIFT_JIS) EXPECT_EQ(writes[0], expected);
        else EXPECT_TRUE(model_same_screen(expected_screen, sent));

        console_flush();
        EXPECT_TRUE(recorder.writes().empty()) << "an empty flush writes nothing";

        // A timed wait and the bell each send what came before them.
        locate(1, 1);
        put_text("a");
        pause_tenth();
        locate(1, 2);
        ring_bell();
        writes = recorder.writes();
        ASSERT_EQ(writes.size(), 2u);
        if (form == OutputForm::SHIFT_JIS) {
            EXPECT_EQ(writes, (std::vector<std::string>{"\x1b[1;1Ha", "\x1b[1;2H\a"}));
        } else {
            // The cursor already stands after the "a" when the bell rings.
            model_feed(sent, writes[0]);
            EXPECT_TRUE(model_reads(sent, 1, 1, "a", PLAIN));
            EXPECT_EQ(writes[1], "\a");
        }
    }
    set_output_form(OutputForm::UTF8);
}

}  // namespace
