// A file size limit (ulimit -f) smaller than the library: the save fails
// as a write error, with the create error line and exit code 1, instead of
// the game being killed by SIGXFSZ in the middle of it; no file is left
// half made and the terminal is put back.
#include <sys/resource.h>
#include <termios.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/game_on_pty.h"
#include "tests/support/terminal_model.h"

namespace {

namespace fs = std::filesystem;

}  // namespace

TEST(FileSizeLimit, ASaveBeyondTheLimitIsAWriteError) {
    kel::GameOnPty game("kel-limit");
    ASSERT_FALSE(game.folder.path.empty());
    const std::string& folder = game.folder.path;
    // No KEL.DAT yet: the save has a file to make (a run that changed
    // nothing in an existing file writes nothing).

    // The limit is inherited by the game at the fork, and lifted here again
    // at once.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 40;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool started = game.start(kel::game_launch(folder, {"/L10"}));
    setrlimit(RLIMIT_FSIZE, &saved);
    ASSERT_TRUE(started);

    const std::string& output = game.output;
    ASSERT_TRUE(game.wait_for_key_wait([&] { return output.find("メニュー") != std::string::npos; }));
    ASSERT_TRUE(game.type("\x1b"));
    const int exit_code = game.wait_for_exit(15000);
    ASSERT_NE(exit_code, -1) << "the game did not end";
    EXPECT_EQ(exit_code, 1) << "1000 + n: killed by signal n";
    kel::TerminalModel screen;
    kel::model_feed(screen, output);
    EXPECT_NE(kel::model_dump(screen).find("ファイルの生成に異常が有ります。"), std::string::npos) << kel::model_dump(screen);
    EXPECT_EQ(screen.bells, 1);
    termios after{};
    ASSERT_EQ(tcgetattr(game.session.master, &after), 0);
    EXPECT_NE(after.c_lflag & ECHO, 0u) << "the terminal was left raw";
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != "KEL.DAT.lock") ++entries;  // the save's lock file stays
    EXPECT_EQ(entries, 0) << "a file was left";
}
