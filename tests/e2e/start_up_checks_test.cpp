// What the real program says at start-up about the place and the means it
// was given: a folder where no save can succeed (told at once, the game
// goes on), and too few file descriptors (a clear message, never the
// open error or question marks).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/screen.h"
#include "tests/e2e/game_on_pty.h"
#include "tests/support/cp932_text.h"
#include "tests/support/terminal_model.h"

namespace fs = std::filesystem;
using namespace kel;

namespace {

struct GameRun {
    int exit_code = -1;
    std::string out;  // UTF-8: the C locale gets the screen as UTF-8
    std::string err;
};

std::string read_all(int fd) {
    std::string bytes;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
}

// The game in `folder` with its input at its end at once (so it leaves as
// by Esc), run through `argv` (a wrapper, then the game).
GameRun run_in(const std::string& folder, const std::vector<std::string>& argv) {
    GameRun run;
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return run;
    std::vector<std::string> args = argv;
    std::vector<char*> c_args;
    for (auto& a : args) c_args.push_back(a.data());
    c_args.push_back(nullptr);
    pid_t child = fork();
    if (child < 0) return run;
    if (child == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        for (int fd = 3; fd < 1024; ++fd) close(fd);
        setenv("LC_ALL", "C", 1);
        if (chdir(folder.c_str()) != 0) _exit(126);
        execv(c_args[0], c_args.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    run.out = read_all(out[0]);
    run.err = read_all(err[0]);
    close(out[0]);
    close(err[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    return run;
}

// The words watched for, in the language of the run.
struct NoticeWords {
    const char* name;
    std::vector<std::string> switches;
    std::string cannot_save;
    std::string menu;
};
const NoticeWords JAPANESE{"Japanese", {}, "※注意※　ここには保存できません。", "★メニュー"};
const NoticeWords ENGLISH{"English", {"/E"}, "※ Note ※ Records cannot be saved here.", "★Menu"};
constexpr uid_t NOBODY = 65534;

// The game started in `folder` as the user nobody in a pseudo-terminal,
// watched until its main menu: whether the notice stood on row 24 on the
// way. The game is then left by Esc, and its exit status kept.
::testing::AssertionResult notice_on_the_way(const std::string& folder, bool& told, int& exit_code,
                                             const NoticeWords& words = JAPANESE) {
    GameOnPty game;
    std::vector<std::string> args = {"--reuid=65534", "--regid=65534", "--clear-groups", KEL_BINARY, "/L10"};
    args.insert(args.end(), words.switches.begin(), words.switches.end());
    PtyLaunch launch = game_launch(folder, args);
    launch.binary = "/usr/bin/setpriv";
    if (!game.start(launch)) return ::testing::AssertionFailure() << "cannot start the game";
    told = false;
    // Every text is looked at before the next lands.
    game.watch = [&] { told = told || model_reads(*game.screen, 24, 5, words.cannot_save, BRIGHT_YELLOW); };
    if (!game.wait_for_key_wait([&] { return game.reads(8, 5, words.menu); }))
        return ::testing::AssertionFailure() << "the main menu never came:\n" << model_dump(*game.screen);
    game.type("\x1b");
    exit_code = game.wait_for_exit(15000);
    return ::testing::AssertionSuccess();
}

}  // namespace

// Told at start-up, after the banners, when no save can succeed here (the
// game then goes on); not when a save can, in a new file or in KEL.DAT.
// A KEL.DAT the player may not write is never replaced. Having played
// nothing, the player leaves without an error wherever the game stands.
TEST(StartUpChecks, APlaceThatCannotTakeASaveIsToldAtOnce) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the game as another user";
    const struct {
        const char* name;
        mode_t folder_mode;
        bool with_file;
        bool file_of_player;
        bool told;
    } cases[] = {
        {"a folder that takes no new file, no KEL.DAT", 0555, false, false, true},
        {"a folder that takes no new file, KEL.DAT not the player's to write", 0755, true, false, true},
        {"a folder that takes no new file, KEL.DAT the player's to write", 0555, true, true, false},
        {"a folder the player may write", 0777, false, false, false},
        {"a folder the player may write, KEL.DAT not the player's to write", 0777, true, false, true},
    };
    const std::string fixture = cp932_from_utf8("※リバース※ 問題データ ") + std::string(title_text()) + "\r\n" +
        cp932_from_utf8("  1, 7,6482019375,さくら    ,5937284\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder("kel-place");
        ASSERT_FALSE(folder.path.empty());
        if (c.with_file) {
            std::ofstream(folder.path + "/KEL.DAT", std::ios::binary) << fixture;
            if (c.file_of_player) {
                ASSERT_EQ(chown((folder.path + "/KEL.DAT").c_str(), NOBODY, NOBODY), 0);
            }
        }
        chmod(folder.path.c_str(), c.folder_mode);
        bool told = false;
        int exit_code = -1;
        EXPECT_TRUE(notice_on_the_way(folder.path, told, exit_code));
        chmod(folder.path.c_str(), 0700);
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(exit_code, 0);
        if (c.with_file) {
            std::ifstream in(folder.path + "/KEL.DAT", std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), fixture);
        }
    }
}

// The notice in English on the English screens.
TEST(StartUpChecks, TheNoticeIsInTheLanguageOfTheScreens) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run the game as another user";
    for (const NoticeWords* words : {&JAPANESE, &ENGLISH}) {
        SCOPED_TRACE(words->name);
        TempFolder folder("kel-place");
        ASSERT_FALSE(folder.path.empty());
        chmod(folder.path.c_str(), 0555);
        bool told = false;
        int exit_code = -1;
        EXPECT_TRUE(notice_on_the_way(folder.path, told, exit_code, *words));
        chmod(folder.path.c_str(), 0700);
        EXPECT_TRUE(told);
        EXPECT_EQ(exit_code, 0);
    }
}

// However few descriptors the game is given, it starts, or it ends with
// the line for too many files, whole (the character conversion was set up
// first), or with a plain line on standard error: never the open error or
// question marks.
TEST(StartUpChecks, TooFewDescriptorsGiveAClearMessage) {
    TempFolder folder("kel-descriptors");
    ASSERT_FALSE(folder.path.empty());
    const std::string too_many = "ディスク上の総ファイル数が限界です。";
    bool saw_too_many = false, saw_start = false;
    // Below 4 the program's own libraries cannot be loaded.
    for (int limit = 4; limit <= 20 && !saw_start; ++limit) {
        SCOPED_TRACE(limit);
        const GameRun run = run_in(
            folder.path, {"/bin/sh", "-c", "ulimit -n " + std::to_string(limit) + " && exec \"$0\" /L1", KEL_BINARY});
        EXPECT_EQ(run.out.find("オープンされていないファイル"), std::string::npos);
        // What was shown: without the cursor's sequences ("\e[?25l",
        // "\e[?25h") and the terminal's colours given back at the end.
        std::string shown = run.out;
        for (std::string_view cursor : {"\x1b[?25l", "\x1b[?25h"})
            for (auto at = shown.find(cursor); at != std::string::npos; at = shown.find(cursor))
                shown.erase(at, cursor.size());
        if (shown.ends_with("\x1b[0m")) shown.resize(shown.size() - 4);
        EXPECT_EQ(shown.find("?"), std::string::npos) << "a question mark of a failed conversion";
        TerminalModel screen;
        model_feed(screen, run.out);
        const std::string last_line = model_text(screen, std::max(1, screen.row - 1), 1, MODEL_COLUMNS);
        if (run.exit_code == 0) {
            saw_start = true;
        } else if (last_line.starts_with(too_many) && screen.column == 1 && screen.bells == 1) {
            saw_too_many = true;
            EXPECT_EQ(run.exit_code, 1);
        } else {
            EXPECT_EQ(run.exit_code, 1);
            EXPECT_TRUE(shown.empty()) << "drawn before the conversion was set up";
            EXPECT_NE(run.err.find("kel: the character conversion"), std::string::npos) << run.err;
        }
    }
    EXPECT_TRUE(saw_too_many);
    EXPECT_TRUE(saw_start);
}
