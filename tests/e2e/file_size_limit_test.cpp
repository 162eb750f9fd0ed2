// A file size limit (ulimit -f) smaller than the library: the save fails
// as a write error, with the create error line and exit code 1, instead of
// the game being killed by SIGXFSZ in the middle of it; no file is left
// half made and the terminal is put back.
#include <sys/resource.h>
#include <termios.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tests/e2e/pty_session.h"
#include "tests/support/terminal_model.h"

namespace {

namespace fs = std::filesystem;

}  // namespace

TEST(FileSizeLimit, ASaveBeyondTheLimitIsAWriteError) {
    const TempFolder temp("kel-limit");
    ASSERT_FALSE(temp.path.empty());
    const std::string& folder = temp.path;
    // No KEL.DAT yet: the save has a file to make (a run that changed
    // nothing in an existing file writes nothing).

    PtySession session;
    PtyLaunch launch;
    launch.binary = KEL_BINARY;
    launch.args = {"/L10"};
    launch.environment = {"LANG=C.UTF-8", "TERM=xterm", "PATH=/usr/bin:/bin"};
    launch.directory = folder;
    // The limit is inherited by the game at the fork, and lifted here again
    // at once.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 40;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool started = pty_launch(session, launch);
    setrlimit(RLIMIT_FSIZE, &saved);
    ASSERT_TRUE(started);

    std::string output;
    for (int i = 0; i < 500 && output.find("\xe3\x83\xa1\xe3\x83\x8b\xe3\x83\xa5\xe3\x83\xbc") == std::string::npos;
         ++i)
        output += pty_read(session, 20);  // up to "メニュー"
    while (!pty_sleeping(session)) output += pty_read(session, 5);
    ASSERT_TRUE(pty_send(session, "\x1b"));
    ASSERT_TRUE(pty_wait_exit(session, 15000, [&](const std::string& got) { output += got; }));
    EXPECT_EQ(pty_exit_code(session), 1) << "1000 + n: killed by signal n";
    kel::TerminalModel screen;
    kel::model_feed(screen, output);
    EXPECT_NE(kel::model_dump(screen).find("ファイルの生成に異常が有ります。"), std::string::npos) << kel::model_dump(screen);
    EXPECT_EQ(screen.bells, 1);
    termios after{};
    ASSERT_EQ(tcgetattr(session.master, &after), 0);
    EXPECT_NE(after.c_lflag & ECHO, 0u) << "the terminal was left raw";
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, 0) << "a file was left";
}
