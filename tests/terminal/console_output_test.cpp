#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <string>
#include <thread>

#include "terminal/charset.h"
#include "terminal/console_output.h"
#include "terminal/sjis.h"
#include "tests/support/cp932_text.h"
#include "tests/support/screen_capture.h"
#include "tests/support/terminal_model.h"
#include "tests/support/write_recorder.h"
#include "tests/support/test_state.h"

using namespace kel;

namespace {

TEST(ConsoleOutput, ConvertsCp932ToUtf8KeepingEveryColumn) {
    struct Case {
        const char* name;
        std::string_view cp932;
        int start_column;
        std::string_view utf8;
        int end_column;
    };
    const Case cases[] = {
        {"wave dash is the full-width tilde", "\x81\x60", 1, "\uFF5E", 3},
        {"minus is the full-width minus", "\x81\x7c", 1, "\uFF0D", 3},
        {"kana and kanji", "リバース回"_sj, 1, "リバース回", 11},
        {"half-width katakana", "\xb1\xdf\xa1", 5, "\uFF71\uFF9F\uFF61", 8},
        {"ASCII", "ab 9", 1, "ab 9", 5},
        {"lone single bytes", "\x80\xa0\xfd\xff", 1, "????", 5},
        {"lead byte without its trail", "\x82 a", 1, "? a", 4},
        {"lead byte at the end", "a\x82", 1, "a?", 3},
        {"unmapped double-byte code", "\x85\x40", 1, "\uFF1F", 3},
        {"CR, LF, BEL", "ab\r\n\a", 10, "ab\r\n\a", 1},
        {"backspace", "ab\b\b\b", 2, "ab\b\b\b", 1},
        {"two-byte escape shows nothing",
         "\x1b"
         "7a",
         3,
         "\x1b"
         "7a",
         4},
        {"clear keeps the column", "\x1b[2J", 9, "\x1b[2J", 9},
        {"ambiguous after a locate", "\x1b[5;10H■x"_sj, 1, "\x1b[5;10H  \x1b[10G■\x1b[12Gx", 13},
        {"ambiguous after CR", "ab\r★"_sj, 30, "ab\r  \x1b[1G★\x1b[3G", 3},
        {"ambiguous after a wide one", "あ※"_sj, 4, "あ  \x1b[6G※\x1b[8G", 8},
        {"home", "\x1b[H\x81\x9a", 40, "\x1b[H  \x1b[1G★\x1b[3G", 3},
        {"ambiguous before a space", " ■ "_sj, 6, " ■ \x1b[9G ", 10},
        {"ambiguous before a space and another", "◆ ■"_sj, 1, "◆ \x1b[3G   \x1b[4G■\x1b[6G", 6},
    };
    for (const auto& c : cases) {
        Utf8Form form;
        form.on_black = false;  // the colours have a table of their own
        ScreenImage image;
        image.column = c.start_column;
        EXPECT_EQ(cp932_to_terminal_utf8(c.cp932, form, image), c.utf8) << c.name;
        EXPECT_EQ(image.column, c.end_column) << c.name;
    }
}

// The UTF-8 form draws on black with the bright codes, and sends only what
// changes from what it set last: a light terminal shows the same screen.
TEST(ConsoleOutput, ColoursGoOnBlackInTheirBrightCodes) {
    struct Case {
        const char* name;
        bool sent_known;  // the form set plain grey on black last
        std::string_view cp932;
        std::string_view utf8;
    };
    const Case cases[] = {
        {"clearing at the start sets black first", false, "\x1b[2J", "\x1b[0;37;40m\x1b[2J"},
        {"text at the start too", false, "ab", "\x1b[0;37;40mab"},
        {"bright colour and back", true, "\x1b[1;36mA\x1b[0mB", "\x1b[1;96mA\x1b[22;37mB"},
        {"plain colour and back", true, "\x1b[35mA\x1b[0mB", "\x1b[35mA\x1b[37mB"},
        {"bright on a background", true, "\x1b[1;41mA\x1b[0mB", "\x1b[1;97;41mA\x1b[0;37;40mB"},
        {"bright reversed", true, "\x1b[1;31;7mA\x1b[0mB", "\x1b[1;91;7mA\x1b[0;37;40mB"},
        {"a reset that changes nothing sends nothing", true, "\x1b[0mA\x1b[m", "A"},
        {"from an unknown state the whole attribute", false, "\x1b[1;33mA", "\x1b[0;1;93;40mA"},
        {"clearing when known sends no colour", true, "\x1b[2J", "\x1b[2J"},
        {"set just before the text it colours", true, "\x1b[1;36mA\x1b[0m\x1b[3;5H\x1b[1;37mB\x1b[0m",
         "\x1b[1;96mA\x1b[3;5H\x1b[97mB"},
        {"clearing in the current colour", true, "\x1b[1;41m\x1b[2J", "\x1b[1;97;41m\x1b[2J"},
    };
    for (const auto& c : cases) {
        Utf8Form form;
        form.sent_known = c.sent_known;
        if (c.sent_known) form.sent = {37, 40, false, false};
        ScreenImage image;
        EXPECT_EQ(cp932_to_terminal_utf8(c.cp932, form, image), c.utf8) << c.name;
    }
    Utf8Form no_colour;
    no_colour.on_black = false;
    ScreenImage image;
    EXPECT_EQ(cp932_to_terminal_utf8("\x1b[2J\x1b[1;36mA\x1b[0m", no_colour, image), "\x1b[2J\x1b[1;36mA\x1b[0m")
        << "NO_COLOR: the attributes pass as written";
}

// Written through as they come (NO_COLOR), texts are placed by the
// column the image follows across writes.
TEST(ConsoleOutput, ColumnIsFollowedAcrossWrites) {
    reset_terminal_state();
    settings.without_colours = true;
    ScreenCapture cap;
    console_write("\x1b[3;20H");
    console_write("◆"_sj);
    console_write("■"_sj);
    EXPECT_EQ(cap.written, "\x1b[3;20H  \x1b[20G◆\x1b[22G  \x1b[22G■\x1b[24G");
    EXPECT_EQ(cap.cp932, "\x1b[3;20H\x81\x9f\x81\xa1");
    reset_terminal_state();
}

TEST(ConsoleOutput, StartingACaptureResetsTheColumn) {
    reset_terminal_state();
    settings.without_colours = true;
    {
        ScreenCapture first;
        console_write("\x1b[3;20H");
    }
    ScreenCapture second;
    console_write("■"_sj);
    EXPECT_EQ(second.written, "  \x1b[1G■\x1b[3G");
    reset_terminal_state();
}

// ---- On black: each write sends what changed --------------------------------

// Steps of drawing, each followed by a wait: after every one the screen
// is cell for cell the screen image drawn whole through the conversion,
// in both widths; a step that changes nothing sends nothing.
class DrawnChanges : public ::testing::TestWithParam<AmbiguousWidth> {
protected:
    void SetUp() override { reset_terminal_state(); }
    void TearDown() override { reset_terminal_state(); }
};

INSTANTIATE_TEST_SUITE_P(BothWidths, DrawnChanges, both_widths(), width_case_name);

TEST_P(DrawnChanges, EveryScreenIsTheOneTheBytesDraw) {
    struct Step {
        const char* name;
        std::string_view cp932;
    };
    const Step steps[] = {
        {"a board, a menu line and a counter line",
         "\x1b[2J\x1b[8;5H\x1b[1;36m★メニュー\x1b[0m\x1b[11;6H\x1b[1;37m □ \x1b[0m\x1b[1;36m ■ \x1b[0m"
         "\x1b[1;37m □ \x1b[0m\x1b[21;6H \x1b[1;44m１\x1b[0m  \x1b[1;44m10\x1b[0m \x1b[24;5H\x1b[1;32m  リバース  \x1b[0m"_sj},
        {"a square filled, one emptied", "\x1b[11;6H\x1b[1;36m ■ \x1b[0m\x1b[11;10H\x1b[1;37m □ \x1b[0m"_sj},
        {"the columns turn red", "\x1b[11;6H\x1b[1;41m ■  □ \x1b[0m\x1b[21;6H\x1b[1;41m １  10 \x1b[0m"_sj},
        {"and back", "\x1b[11;6H\x1b[1;36m ■ \x1b[0m\x1b[1;37m □ \x1b[0m\x1b[21;6H \x1b[1;44m１\x1b[0m  \x1b[1;44m10\x1b[0m "_sj},
        {"a kana over the halves of two ambiguous ones", "\x1b[8;6H\x1b[33mあ\x1b[0m"_sj},
        {"an ambiguous one over the halves of two kana", "\x1b[24;8H\x1b[1;31m■\x1b[0m"_sj},
        {"ambiguous ones side by side, and before spaces", "\x1b[3;3H◇―１―◇ ※ ■  ◆"_sj},
        {"the same ones in another colour", "\x1b[3;3H\x1b[1;33m◇―１―◇ ※ ■  ◆\x1b[0m"_sj},
        {"a blank after an ambiguous one goes", "\x1b[3;11H\x1b[1;33mx\x1b[0m"_sj},
        {"texts at the last column", "\x1b[5;75Habcdefgh\x1b[6;79H■\x1b[7;80Hあ\x1b[7;78H★"_sj},
        {"a cleared screen with a little on it", "\x1b[2J\x1b[3;3H\x1b[1;33m◇―１\x1b[0m\x1b[9;40Hｱｲｳ"_sj},
        {"a line that scrolls the screen", "\x1b[24;1Hend\r\nnext"_sj},
        {"the cursor placed after a text", "\x1b[12;30Hname  \x1b[12;32H"_sj},
    };
    ScreenCapture cap;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        console_write(step.cp932);
        console_flush();
        TerminalModel whole;
        whole.ambiguous = GetParam();
        model_feed(whole, ScreenCapture::cleared_by_the_program());
        Utf8Form form;
        ScreenImage image;
        model_feed(whole, cp932_to_terminal_utf8(image_repaint_text(screen_image), form, image));
        EXPECT_TRUE(model_same_screen(whole, cap.screen(GetParam())));
        if (step.cp932.find('\n') != std::string_view::npos) continue;
        // The same again changes nothing.
        const std::size_t sent = cap.written.size();
        console_write(step.cp932);
        console_flush();
        EXPECT_EQ(cap.written.substr(sent), "");
    }
}

// The cursor goes the shortest way, a few unchanged cells are written
// again when that is shorter than a move, and an attribute is sent as
// what changes: from a line "abcdefghij" at (5, 10), the cursor after it.
TEST(ConsoleOutput, ChangesGoTheShortestWay) {
    struct Case {
        const char* name;
        std::string_view cp932;
        std::string_view utf8;
    };
    const Case cases[] = {
        {"where the cursor stands", "\x1b[5;20Hk", "k"},
        {"on the row, to a column (CHA)", "\x1b[5;2Hx", "\x1b[2Gx"},
        {"a few columns on (CUF)", "\x1b[5;25Hx", "\x1b[5Cx"},
        {"blanks written over rather than a move", "\x1b[5;23Hx", "   x"},
        {"a few columns back (CUB), an unchanged cell written again", "\x1b[5;12HZ\x1b[5;14HY", "\x1b[8DZdY"},
        {"to column 1 (CR)", "\x1b[5;1Hq", "\rq"},
        {"a row down (CUD)", "\x1b[6;20Hq", "\x1b[Bq"},
        {"far (CUP)", "\x1b[20;40Hq\x1b[5;20H", "\x1b[20;40Hq\x1b[5;20H"},
        {"a colour: what changes", "\x1b[1;36m\x1b[5;20Hq", "\x1b[1;96mq"},
        {"an unchanged cell in another colour is a change", "\x1b[5;19H\x1b[1;36mj", "\x1b[D\x1b[1;96mj"},
        {"an ambiguous one: its second column blanked first", "\x1b[5;10H□\x1b[5;10H■"_sj, "\x1b[10G  \x1b[2D■\x1b[12G"},
        {"a run of them: the blanks along the row, then the characters", "\x1b[5;10H■■■"_sj,
         "\x1b[10G      \x1b[6D■\x1b[12G■\x1b[14G■\x1b[16G"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_terminal_state();
        ScreenCapture cap;
        console_write("\x1b[5;10Habcdefghij");
        console_flush();
        const std::size_t before = cap.written.size();
        console_write(c.cp932);
        console_flush();
        EXPECT_EQ(cap.written.substr(before), c.utf8);
    }
    // Once a square stands, another in its place is the character alone.
    reset_terminal_state();
    ScreenCapture cap;
    console_write("\x1b[5;10H□"_sj);
    console_flush();
    const std::size_t before = cap.written.size();
    console_write("\x1b[5;10H■"_sj);
    console_flush();
    EXPECT_EQ(cap.written.substr(before), "\x1b[2D■\x1b[12G");
    reset_terminal_state();
}

// A terminal without background colour erase (GNU screen) erases in its
// own background, white on a light terminal: the blank cells are painted
// as spaces on black, at the start, after a clear and in a repaint.
TEST(ConsoleOutput, BlankCellsArePaintedNeverLeftToAnErase) {
    reset_terminal_state();
    auto draw_menu = [] {
        console_write("\x1b[2J\x1b[8;5H\x1b[1;36m★メニュー\x1b[0m\x1b[11;6H\x1b[1;37m □ \x1b[0m  ｜"_sj);
    };
    TerminalModel expected;
    {
        ScreenCapture cap;
        draw_menu();
        expected = cap.screen();
    }
    TerminalModel screen;
    screen.background_erase = false;
    model_feed(screen, "what the shell left\r\n$ kel");
    {
        WriteRecorder recorder;
        draw_menu();
        console_flush();
        for (const std::string& w : recorder.writes()) model_feed(screen, w);
        EXPECT_TRUE(model_same_screen(expected, screen)) << "at the start";
        EXPECT_TRUE(model_all_on_black(screen));

        console_write("\x1b[2J\x1b[3;5H\x1b[1;33m★キーの説明\x1b[0m"_sj);
        console_flush();
        for (const std::string& w : recorder.writes()) model_feed(screen, w);
        EXPECT_TRUE(model_all_on_black(screen)) << "after a clear";

        model_feed(screen, "\x1b[0m\x1b[2J$ fg");
        console_repaint();
        for (const std::string& w : recorder.writes()) model_feed(screen, w);
        EXPECT_TRUE(model_all_on_black(screen)) << "in a repaint";
        EXPECT_TRUE(model_reads(screen, 3, 5, "★キーの説明", BRIGHT_YELLOW));
    }
    reset_terminal_state();
}

// While the game draws on black the cursor has a colour of its own, so
// that a terminal drawing it in its default foreground (black on a light
// terminal) shows it; every way out gives the terminal its own back.
TEST(ConsoleOutput, TheCursorShowsOnBlackAndItsColourIsGivenBack) {
    reset_terminal_state();
    {
        ScreenCapture cap;
        console_write("\x1b[24;5H\x1b[1;32m  リバース  \x1b[0m"_sj);
        console_show_cursor();
        TerminalModel screen = cap.screen();
        EXPECT_TRUE(screen.cursor_visible);
        EXPECT_EQ(screen.cursor_colour, "rgb:e5/e5/e5");
        console_give_back();
        screen = cap.screen();
        EXPECT_EQ(screen.cursor_colour, "");
        EXPECT_TRUE(screen.cursor_visible);
        EXPECT_EQ(screen.current, Attr{});
        // Drawn on again (after a resume): the colour is set again.
        console_write("\x1b[24;5Hx");
        console_show_cursor();
        EXPECT_EQ(cap.screen().cursor_colour, "rgb:e5/e5/e5");
    }
    {
        TerminalModel screen;
        WriteRecorder recorder;
        console_write("\x1b[24;5Hx");
        console_show_cursor();
        console_flush();
        for (const std::string& w : recorder.writes()) model_feed(screen, w);
        EXPECT_EQ(screen.cursor_colour, "rgb:e5/e5/e5");
        console_give_back_in_signal();
        for (const std::string& w : recorder.writes()) model_feed(screen, w);
        EXPECT_EQ(screen.cursor_colour, "") << "given back by a signal handler";
        EXPECT_TRUE(screen.cursor_visible);
        console_write("\x1b[24;6Hy");
        console_show_cursor();
        console_flush();
        for (const std::string& w : recorder.writes()) model_feed(screen, w);
        EXPECT_EQ(screen.cursor_colour, "rgb:e5/e5/e5") << "and set again by the next drawing";
    }
    // In GNU screen, which keeps them from the terminal outside it, both
    // also go through its pass-through string.
    {
        reset_terminal_state();
        settings.inside_gnu_screen = true;
        ScreenCapture cap;
        console_write("\x1b[24;5Hx");
        console_show_cursor();
        EXPECT_NE(cap.written.find("\x1bP\x1b]12;rgb:e5/e5/e5\a\x1b\\"), std::string::npos);
        console_give_back();
        EXPECT_TRUE(cap.written.ends_with("\x1b]112\x1b\\\x1bP\x1b]112\a\x1b\\"));
        EXPECT_EQ(cap.screen().cursor_colour, "");
        EXPECT_TRUE(model_reads(cap.screen(), 24, 5, "x", PLAIN)) << "the pass-through shows nothing";
    }
    // Without colours, and in the Shift-JIS form, the terminal keeps its own.
    for (bool shift_jis : {false, true}) {
        reset_terminal_state();
        settings.without_colours = !shift_jis;
        if (shift_jis) set_output_form(OutputForm::SHIFT_JIS);
        ScreenCapture cap;
        console_write("\x1b[2J\x1b[24;5Hx");
        console_show_cursor();
        console_give_back();
        EXPECT_EQ(cap.written.find("\x1b]"), std::string::npos);
    }
    reset_terminal_state();
}

TEST(ConsoleOutput, ShiftJisFormWritesTheBytesUnchanged) {
    reset_terminal_state();
    set_output_form(OutputForm::SHIFT_JIS);
    ScreenCapture cap;
    // Clearing and colours too: no black, no bright codes in this form.
    std::string text = sj_string("\x1b[2J\x1b[2;6H\x1b[1;36m■\x1b[0mｱ\x1b[1;41m x\x1b[0m"_sj) + "\x80";
    console_write(text);
    EXPECT_EQ(cap.written, text);
    EXPECT_EQ(cap.cp932, text);
    set_output_form(OutputForm::UTF8);
}

TEST(ConsoleOutput, UnicodeLocaleGetsUtf8) {
    const char* saved = std::getenv("LC_ALL");
    std::string saved_value = saved ? saved : "";
    setenv("LC_ALL", "C.UTF-8", 1);
    EXPECT_EQ(output_form_from_locale(), OutputForm::UTF8);
    if (saved) setenv("LC_ALL", saved_value.c_str(), 1);
    else unsetenv("LC_ALL");
    std::setlocale(LC_ALL, "C");
}

// A text larger than a pipe holds, through a non-blocking pipe read
// slowly: every byte arrives, in order, after short writes and EAGAIN.
TEST(ConsoleOutput, WriteDeliversEveryByteThroughShortWrites) {
    reset_terminal_state();
    capture_console_output(nullptr, nullptr);
    set_output_form(OutputForm::SHIFT_JIS);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    std::string text;
    for (int i = 0; text.size() < 300000; ++i)
        text += "\x1b[" + std::to_string(i % 24 + 1) + ";1H" + std::to_string(i) + ",";
    std::string received;
    std::thread reader([&] {
        char buffer[4096];
        ssize_t n;
        while ((n = read(fds[0], buffer, sizeof buffer)) > 0) {
            received.append(buffer, static_cast<std::size_t>(n));
            usleep(100);
        }
    });
    fflush(stdout);
    int saved_stdout = dup(STDOUT_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    close(fds[1]);
    console_write(text);
    console_flush();
    dup2(saved_stdout, STDOUT_FILENO);
    close(saved_stdout);
    reader.join();
    close(fds[0]);
    set_output_form(OutputForm::UTF8);
    EXPECT_EQ(received.size(), text.size());
    EXPECT_TRUE(received == text);
}

}  // namespace
