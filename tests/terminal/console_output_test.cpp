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

TEST(ConsoleOutput, ColumnIsFollowedAcrossWrites) {
    reset_terminal_state();
    ScreenCapture cap;
    console_write("\x1b[3;20H");
    console_write("◆"_sj);
    console_write("■"_sj);
    EXPECT_EQ(cap.written, "\x1b[3;20H\x1b[0;37;40m  \x1b[20G◆\x1b[22G  \x1b[22G■\x1b[24G");
    EXPECT_EQ(cap.cp932, "\x1b[3;20H\x81\x9f\x81\xa1");
}

TEST(ConsoleOutput, StartingACaptureResetsTheColumn) {
    reset_terminal_state();
    {
        ScreenCapture first;
        console_write("\x1b[3;20H");
    }
    ScreenCapture second;
    console_write("■"_sj);
    EXPECT_EQ(second.written, "\x1b[0;37;40m  \x1b[1G■\x1b[3G");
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
