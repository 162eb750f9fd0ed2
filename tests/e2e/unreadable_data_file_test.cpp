// The real program on a data file it cannot read: the start ends with the
// message, CR LF and the bell, and exit code 1, and the file is left alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"
#include "tests/support/terminal_model.h"

namespace fs = std::filesystem;

namespace {

TEST(UnreadableDataFile, TheGameStopsOnADataFileItCannotRead) {
    const TempFolder folder("kel-unreadable");
    ASSERT_FALSE(folder.path.empty());
    const fs::path dir = folder.path;
    fs::create_directory(dir / "KEL.DAT");
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        int null = open("/dev/null", O_RDONLY);
        dup2(null, 0);
        setenv("LC_ALL", "C", 1);  // output as UTF-8
        if (chdir(dir.c_str()) != 0) _exit(126);
        execl(KEL_BINARY, "kel", "/L1", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string written;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) written.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const bool still_a_folder = fs::is_directory(dir / "KEL.DAT");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The message last, on a line of its own with the bell, then the
    // terminal's own colours and its cursor back.
    kel::TerminalModel screen;
    kel::model_feed(screen, written);
    ASSERT_GE(screen.row, 2) << kel::model_dump(screen);
    EXPECT_TRUE(kel::model_reads(screen, screen.row - 1, 1, "オープンされていないファイルをアクセスしました。"))
        << kel::model_dump(screen);
    EXPECT_EQ(screen.column, 1);
    EXPECT_EQ(screen.bells, 1);
    EXPECT_EQ(screen.current, kel::Attr{});
    EXPECT_TRUE(screen.cursor_visible);
    EXPECT_EQ(screen.cursor_colour, "");
    EXPECT_TRUE(still_a_folder);
}

}  // namespace
