// The real program in a pseudo-terminal whose window changes under it: a
// resize down and back during play, a window too small at start-up, a
// stop and `fg` from a shell, and where the error lines stand. Each ends
// with every row of the screen as it should be.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "terminal/screen.h"
#include "tests/e2e/game_on_pty.h"
#include "tests/support/cp932_text.h"
#include "tests/support/terminal_model.h"

using namespace kel;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The game in a window of its own, its screen read through the terminal
// model as the output comes.
struct Game : GameOnPty {
    explicit Game(AmbiguousWidth width) : GameOnPty("kel-window") { screen->ambiguous = width; }

    // `through_shell`: started by a job-control shell that brings it back
    // with `fg` once it is stopped.
    bool start(const std::vector<std::string>& args, unsigned short rows, unsigned short columns,
               bool through_shell = false) {
        PtyLaunch launch = game_launch(folder.path, args);
        launch.rows = rows;
        launch.columns = columns;
        if (through_shell) {
            std::string command = KEL_BINARY;
            for (const std::string& a : args) command += " " + a;
            launch.binary = "/bin/bash";
            launch.args = {"--norc", "--noprofile", "-c", "set -m; " + command + "; fg"};
        }
        return GameOnPty::start(launch);
    }

    // The game's own process: the terminal's foreground group once a shell
    // started it.
    pid_t game_pid() const {
        pid_t group = tcgetpgrp(session.master);
        return group > 0 ? group : session.pid;
    }

    // Takes in the output until `shown` holds, nothing more has come for a
    // while and the game (a shell's child, maybe) sleeps waiting for input;
    // false after 10 s.
    bool settle(const std::function<bool()>& shown = [] { return true; }) {
        auto start = Clock::now();
        auto last_output = start;
        while (Clock::now() - start < std::chrono::seconds(10)) {
            std::string got = pty_read(session, 20);
            if (!got.empty()) {
                take(got);
                last_output = Clock::now();
                continue;
            }
            if (session.output_ended) return shown();
            if (Clock::now() - last_output > std::chrono::milliseconds(150) && shown() && sleeps_waiting_for_input(game_pid()))
                return true;
        }
        return false;
    }

    void resize(unsigned short rows, unsigned short columns) {
        winsize size{};
        size.ws_row = rows;
        size.ws_col = columns;
        ioctl(session.master, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH
    }
};

constexpr const char* MAIN_MENU = "★メニュー        [ENTER]...ゲームスタート      [↓]...問題をえらぶ  ";
constexpr const char* FRAME_LINE = "◇―１―２―３―４―５―６―７―８―９―０―◇";

// The main screen after start-up, row by row; the problem is random, so its
// bars are only checked to be bars.
void expect_main_screen(const TerminalModel& s) {
    SCOPED_TRACE(model_dump(s));
    auto blank_row = [&](int row) { EXPECT_TRUE(model_reads(s, row, 1, std::string(80, ' '))) << "row " << row; };
    blank_row(1);
    for (int r = 1; r <= BANNER_ROWS; ++r) {
        EXPECT_TRUE(model_reads(s, r + 1, 1, "     ")) << "row " << r + 1;
        EXPECT_TRUE(model_reads(s, r + 1, 6, utf8_from_cp932(title_banner_row(r)), BRIGHT_GREEN)) << "row " << r + 1;
        EXPECT_TRUE(model_reads(s, r + 1, 76, std::string(5, ' '))) << "row " << r + 1;
    }
    blank_row(7);
    EXPECT_TRUE(model_reads(s, 8, 5, MAIN_MENU, BRIGHT_CYAN));
    blank_row(9);
    EXPECT_TRUE(model_reads(s, 10, 3, FRAME_LINE, BRIGHT_YELLOW));
    EXPECT_TRUE(model_reads(s, 22, 3, FRAME_LINE, BRIGHT_YELLOW));
    for (int row = 11; row <= 21; ++row) {
        EXPECT_TRUE(model_reads(s, row, 3, "｜", BRIGHT_YELLOW)) << "row " << row;
        EXPECT_TRUE(model_reads(s, row, 47, "｜", BRIGHT_YELLOW)) << "row " << row;
    }
    for (int row = 11; row <= 20; ++row)
        for (int p = 1; p <= 10; ++p)
            EXPECT_TRUE(model_reads(s, row, 2 + 4 * p, " □ ", BRIGHT_WHITE) ||
                        model_reads(s, row, 2 + 4 * p, " ■ ", BRIGHT_CYAN))
                << "row " << row << ", position " << p;
    EXPECT_TRUE(model_reads(s, 10, 55, "*------+----+----------*", BRIGHT_MAGENTA));
    EXPECT_TRUE(model_reads(s, 11, 55, "| 番号 |記録|問題／名前|", BRIGHT_MAGENTA));
    EXPECT_TRUE(model_reads(s, 13, 56, "  １  ", BRIGHT_YELLOW));
    EXPECT_TRUE(model_reads(s, 15, 56, "  １  ", BRIGHT_WHITE));
    for (int row = 16; row <= 21; ++row)
        EXPECT_TRUE(model_reads(s, row, 55, "|      |    |          |", BRIGHT_MAGENTA)) << "row " << row;
    EXPECT_TRUE(model_reads(s, 22, 55, "*------+----+----------*", BRIGHT_MAGENTA));
    blank_row(23);
    EXPECT_TRUE(model_reads(s, 24, 1, "    [ESC]...終わり       ", PLAIN));
    EXPECT_TRUE(model_reads(s, 24, 26, utf8_from_cp932(title_text()), BRIGHT_BLUE));
    EXPECT_TRUE(model_reads(s, 24, 48, std::string(33, ' ')));
}

bool shows_notice(const Game& game, int rows, int columns) {
    std::string now = std::to_string(columns) + "x" + std::to_string(rows);
    return game.reads(1, 1, "画面が小さすぎます") && game.reads(2, 1, "必要 80x24 / 今 " + now) &&
        game.reads(3, 1, "Window too small") && game.reads(4, 1, "need 80x24, now " + now);
}

class WindowChanges : public ::testing::TestWithParam<AmbiguousWidth> {};

INSTANTIATE_TEST_SUITE_P(Widths, WindowChanges, ::testing::Values(AmbiguousWidth::NARROW, AmbiguousWidth::WIDE),
                         [](const auto& info) { return info.param == AmbiguousWidth::WIDE ? "Wide" : "Narrow"; });

TEST_P(WindowChanges, ResizeDownAndBackDuringPlay) {
    Game game(GetParam());
    ASSERT_TRUE(game.start({"/L10"}, 24, 80));
    ASSERT_TRUE(game.settle([&] { return game.reads(8, 5, MAIN_MENU); }));
    pty_send(game.session, "\r");
    ASSERT_TRUE(game.settle([&] { return !game.reads(8, 5, MAIN_MENU); }));
    pty_send(game.session, "5");
    ASSERT_TRUE(game.settle([&] { return game.reads(24, 16, " １ "); }));
    const TerminalModel before = *game.screen;

    game.resize(12, 40);
    ASSERT_TRUE(game.settle([&] { return shows_notice(game, 12, 40); })) << model_dump(*game.screen);
    EXPECT_TRUE(game.reads(5, 1, std::string(80, ' ')));
    // A key while the notice stands is dropped: no move 3.
    pty_send(game.session, "3");
    ASSERT_TRUE(game.settle());
    EXPECT_TRUE(shows_notice(game, 12, 40));

    game.resize(24, 80);
    ASSERT_TRUE(game.settle([&] { return game.reads(8, 5, "★"); }));
    EXPECT_TRUE(model_same_screen(before, *game.screen));

    // "5" again takes the move back: "3" never was a move.
    pty_send(game.session, "5");
    ASSERT_TRUE(game.settle([&] { return game.reads(24, 16, " ０ "); })) << model_dump(*game.screen);
    pty_send(game.session, "\x1b");
    ASSERT_TRUE(game.settle([&] { return game.reads(24, 5, "★とちゅうでやめますか？"); }));
    pty_send(game.session, "\x1b");
    ASSERT_TRUE(game.settle([&] { return game.reads(8, 5, MAIN_MENU); }));
    pty_send(game.session, "\x1b");
    ASSERT_TRUE(pty_wait_exit(game.session, 5000, [&](const std::string& got) { game.take(got); }));
    EXPECT_EQ(pty_exit_code(game.session), 0);
}

TEST_P(WindowChanges, ASmallWindowAtStartUpShowsTheNoticeFirst) {
    Game game(GetParam());
    ASSERT_TRUE(game.start({"/L10"}, 12, 40));
    ASSERT_TRUE(game.settle([&] { return shows_notice(game, 12, 40); })) << model_dump(*game.screen);
    // The game waits: no banner yet, and Enter typed now starts nothing.
    pty_send(game.session, "\r");
    ASSERT_TRUE(game.settle());
    EXPECT_TRUE(game.reads(6, 1, std::string(80, ' ')));
    EXPECT_FALSE(fs::exists(game.folder.path + "/KEL.DAT"));

    game.resize(30, 100);  // larger than needed is as good
    ASSERT_TRUE(game.settle([&] { return game.reads(8, 5, MAIN_MENU); })) << model_dump(*game.screen);
    expect_main_screen(*game.screen);
    pty_send(game.session, "\x1b");
    ASSERT_TRUE(pty_wait_exit(game.session, 5000, [&](const std::string& got) { game.take(got); }));
    EXPECT_EQ(pty_exit_code(game.session), 0);
}

TEST_P(WindowChanges, StoppedFromAShellAndBroughtBackWithFg) {
    Game game(GetParam());
    ASSERT_TRUE(game.start({"/L10"}, 24, 80, true));
    ASSERT_TRUE(game.settle([&] { return game.reads(8, 5, MAIN_MENU); }));
    const TerminalModel before = *game.screen;
    const std::size_t seen = game.output.size();

    kill(game.game_pid(), SIGTSTP);
    ASSERT_TRUE(game.settle([&] {
        return game.output.find("Stopped", seen) != std::string::npos && game.reads(8, 5, "★");
    })) << model_dump(*game.screen);
    // The shell wrote its lines over the screen; the game drew it anew.
    EXPECT_TRUE(model_same_screen(before, *game.screen));
    expect_main_screen(*game.screen);
    // Stopped, the terminal had its own cursor colour back; drawn anew, the
    // cursor is the game's grey again.
    const std::size_t stopped = game.output.find("Stopped", seen);
    const std::size_t given_back = game.output.rfind("\x1b]112\x1b\\", stopped);
    EXPECT_TRUE(given_back != std::string::npos && given_back >= seen);
    EXPECT_EQ(game.screen->cursor_colour, "rgb:e5/e5/e5");

    // Raw mode is back: a single key still works.
    pty_send(game.session, "\x1b");
    ASSERT_TRUE(pty_wait_exit(game.session, 5000, [&](const std::string& got) { game.take(got); }));
    EXPECT_EQ(pty_exit_code(game.session), 0);
    EXPECT_TRUE(model_reads(*game.screen, 13, 26, "　　　　　　 ◆ またね ◆ 　　　　　", BRIGHT_MAGENTA));
    EXPECT_EQ(game.screen->cursor_colour, "");
}

// While the notice stands a stop from outside acts as always: the records
// are saved (here the run changed nothing, so the file is left as it is)
// and the program ends with the signal's code.
// With "/E" the notice at start-up is already in English, and in English
// alone.
TEST(WindowNotice, InEnglishFromTheStart) {
    Game game(AmbiguousWidth::NARROW);
    ASSERT_TRUE(game.start({"/L10", "/E"}, 12, 40));
    ASSERT_TRUE(game.settle([&] { return game.reads(1, 1, "Window too small"); })) << model_dump(*game.screen);
    EXPECT_TRUE(game.reads(2, 1, "need 80x24, now 40x12"));
    EXPECT_TRUE(model_shows_no_japanese(*game.screen));
    EXPECT_TRUE(game.reads(3, 1, std::string(40, ' ')));
    game.resize(24, 80);
    ASSERT_TRUE(game.settle([&] { return game.reads(8, 5, "★Menu"); })) << model_dump(*game.screen);
    pty_send(game.session, "\x1b");
    ASSERT_TRUE(pty_wait_exit(game.session, 5000, [&](const std::string& got) { game.take(got); }));
    EXPECT_EQ(pty_exit_code(game.session), 0);
}

TEST(WindowNotice, AStopWhileItStandsSavesTheRecords) {
    Game game(AmbiguousWidth::NARROW);
    const std::string dat = game.folder.path + "/KEL.DAT";
    const std::string fixture = cp932_from_utf8("※リバース※ 問題データ ") + std::string(title_text()) + "\r\n" +
        cp932_from_utf8("  1, 7,6482019375,さくら    ,5937284\r\n");
    std::ofstream(dat, std::ios::binary) << fixture;
    struct stat before {};
    ASSERT_EQ(stat(dat.c_str(), &before), 0);
    ASSERT_TRUE(game.start({"/L10"}, 24, 80));
    ASSERT_TRUE(game.settle([&] { return game.reads(8, 5, MAIN_MENU); }));
    game.resize(10, 60);
    ASSERT_TRUE(game.settle([&] { return shows_notice(game, 10, 60); }));
    kill(game.session.pid, SIGTERM);
    ASSERT_TRUE(pty_wait_exit(game.session, 5000, [&](const std::string& got) { game.take(got); }));
    EXPECT_EQ(pty_exit_code(game.session), 128 + SIGTERM);
    struct stat after {};
    ASSERT_EQ(stat(dat.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "a run that changed nothing wrote the file";
    EXPECT_TRUE(after.st_mtim.tv_sec == before.st_mtim.tv_sec && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec);
    std::ifstream in(dat, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), fixture);
}

// The error line stands at column 1 of a row of its own, whole: after the
// banner at start-up, on row 1 of the cleared screen at the exit.
TEST(ErrorLines, StandAtColumnOneOfARowOfTheirOwn) {
    {
        Game game(AmbiguousWidth::NARROW);
        fs::create_directory(game.folder.path + "/KEL.DAT");
        ASSERT_TRUE(game.start({"/L10"}, 24, 80));
        ASSERT_TRUE(pty_wait_exit(game.session, 5000, [&](const std::string& got) { game.take(got); }));
        EXPECT_EQ(pty_exit_code(game.session), 1);
        EXPECT_TRUE(model_reads(*game.screen, 6, 6, utf8_from_cp932(mirror_banner_row(5)), BRIGHT_WHITE));
        EXPECT_TRUE(
            model_reads(*game.screen, 7, 1, "オープンされていないファイルをアクセスしました。" + std::string(32, ' ')))
            << model_dump(*game.screen);
        EXPECT_EQ(game.screen->row, 8);
        EXPECT_EQ(game.screen->column, 1);
        EXPECT_TRUE(game.screen->cursor_visible);
        EXPECT_EQ(game.screen->current, Attr{}) << "the terminal's own colours for the shell";
        EXPECT_EQ(game.screen->bells, 1);
    }
    {
        Game game(AmbiguousWidth::NARROW);
        fs::create_symlink("missing/KEL.DAT", game.folder.path + "/KEL.DAT");
        ASSERT_TRUE(game.start({"/L10"}, 24, 80));
        ASSERT_TRUE(game.settle([&] { return game.reads(8, 5, MAIN_MENU); }));
        pty_send(game.session, "\x1b");
        ASSERT_TRUE(pty_wait_exit(game.session, 5000, [&](const std::string& got) { game.take(got); }));
        EXPECT_EQ(pty_exit_code(game.session), 1);
        EXPECT_TRUE(model_reads(*game.screen, 1, 1, "パス名が誤りです。" + std::string(62, ' ')))
            << model_dump(*game.screen);
        for (int row = 2; row <= 24; ++row)
            EXPECT_TRUE(model_reads(*game.screen, row, 1, std::string(80, ' '))) << "row " << row;
        EXPECT_EQ(game.screen->row, 2);
        EXPECT_EQ(game.screen->column, 1);
        EXPECT_TRUE(game.screen->cursor_visible);
        EXPECT_EQ(game.screen->current, Attr{});
        EXPECT_EQ(game.screen->bells, 1);
    }
}

}  // namespace
