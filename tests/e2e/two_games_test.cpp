// Two games on one KEL.DAT: two real programs, each in a pseudo-terminal
// of its own, started in one folder before either leaves. No record of
// either may be lost, whichever leaves last and however.
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/screen.h"
#include "tests/e2e/data_file_text.h"
#include "tests/e2e/game_on_pty.h"
#include "tests/support/cp932_text.h"
#include "tests/support/terminal_model.h"

using namespace kel;

namespace {

namespace fs = std::filesystem;

// A folder of its own for each run.
struct Folder : TempFolder {
    Folder() : TempFolder("kel-two") {}
};

// One game: its terminal and the screen as the terminal model reads it.
struct Game : GameOnPty {
    bool as_other_user = false;  // the user nobody's game (the tests run as root)
    bool english = false;        // with "/E"

    bool start(const std::string& folder) {
        PtyLaunch launch =
            game_launch(folder, english ? std::vector<std::string>{"/L10", "/E"} : std::vector<std::string>{"/L10"});
        if (as_other_user) {
            launch.binary = "/usr/bin/setpriv";
            launch.args = {"--reuid=65534", "--regid=65534", "--clear-groups", KEL_BINARY, "/L10"};
        }
        return GameOnPty::start(launch);
    }

    int wait_exit() { return wait_for_exit(15000); }
};

const std::string FIXTURE_LINE = "  1, 7,6482019375,さくら    ,5937284";

// The games started on the folder's KEL.DAT of the one fixture line, each
// at its main menu before any does anything.
::testing::AssertionResult start_games(const Folder& folder, std::initializer_list<Game*> games) {
    if (folder.path.empty()) return ::testing::AssertionFailure() << "no folder";
    std::ofstream(folder.path + "/KEL.DAT", std::ios::binary) << data_file({FIXTURE_LINE});
    // Everyone's to write, where a game of another user shares it.
    for (Game* game : games)
        if (game->as_other_user) {
            chmod(folder.path.c_str(), 0777);
            chmod((folder.path + "/KEL.DAT").c_str(), 0666);
        }
    for (Game* game : games) {
        if (!game->start(folder.path)) return ::testing::AssertionFailure() << "cannot start " << KEL_BINARY;
        auto at_menu = game->shows(8, 5, game->english ? "★Menu" : "★メニュー");
        if (!at_menu) return at_menu;
    }
    return ::testing::AssertionSuccess();
}

// Both started, and each sets a record on a problem it typed in.
::testing::AssertionResult each_sets_a_record(const Folder& folder, Game& a, Game& b) {
    auto result = start_games(folder, {&a, &b});
    if (result) result = a.set_record("2345678901", "90", "AAA");
    if (result) result = b.set_record("1098765432", "090", "BBB");
    return result;
}

// The file after both saved.
std::string both_records() {
    return data_file({FIXTURE_LINE, "  2, 2,2345678901,AAA       ,90", "  3, 3,1098765432,BBB       ,090"});
}

const std::string WAITING = "◆ 他のゲームの保存を待っています ◆";
const std::string SET_ASIDE = "◆ 記録を別のファイルに残しました ◆";

// The path a system call of the traced game names at `address`.
std::string path_at(pid_t pid, unsigned long long address) {
    char buffer[256] = {};
    iovec local{buffer, sizeof buffer - 1};
    iovec remote{reinterpret_cast<void*>(address), sizeof buffer - 1};
    if (process_vm_readv(pid, &local, 1, &remote, 1, 0) <= 0) return {};
    return buffer;
}

// Traces the game: 0, or the errno (EPERM where tracing is not allowed).
int trace(const Game& game) {
    return ptrace(PTRACE_SEIZE, game.session.pid, 0, PTRACE_O_TRACESYSGOOD) == 0 ? 0 : errno;
}

// Types `key` (the one that leaves and saves) and stops the traced game in
// the middle of its save, as SIGSTOP would find it there: the folder
// locked and its temporary file just made. It is let go as soon as it is
// stopped.
::testing::AssertionResult stop_in_its_save(Game& game, const std::string& key) {
    const pid_t pid = game.session.pid;
    int status = 0;
    if (ptrace(PTRACE_INTERRUPT, pid, 0, 0) != 0 || waitpid(pid, &status, __WALL) != pid)
        return ::testing::AssertionFailure() << "cannot stop the game";
    if (!pty_send(game.session, key)) return ::testing::AssertionFailure() << "the game takes no keys";
    int signal_to_pass = 0;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, pid, 0, signal_to_pass) != 0 || waitpid(pid, &status, __WALL) != pid ||
            !WIFSTOPPED(status))
            return ::testing::AssertionFailure() << "the game ended while traced";
        signal_to_pass = 0;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            if (status >> 16 == 0) signal_to_pass = WSTOPSIG(status);  // a signal for the game
            continue;
        }
        __ptrace_syscall_info info{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0 || info.op != PTRACE_SYSCALL_INFO_ENTRY ||
            info.entry.nr != SYS_openat || (info.entry.args[2] & O_CREAT) == 0 ||
            path_at(pid, info.entry.args[1]).find("KEL.DAT.new-") == std::string::npos)
            continue;
        // The file is made when the call goes on, and the stop comes
        // right after it.
        kill(pid, SIGSTOP);
        ptrace(PTRACE_DETACH, pid, 0, 0);
        return ::testing::AssertionSuccess();
    }
}

// Takes the save's lock of the folder's KEL.DAT, as a game stopped in its
// save holds it: the descriptor, or -1.
int hold_save_lock(const std::string& folder) {
    int fd = open((folder + "/KEL.DAT.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    struct flock exclusive {};
    exclusive.l_type = F_WRLCK;
    exclusive.l_whence = SEEK_SET;
    if (fd >= 0 && fcntl(fd, F_OFD_SETLK, &exclusive) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The names in the folder, but for the lock file the saves leave.
std::vector<std::string> entries_of(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != "KEL.DAT.lock") names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// One game is stopped in the middle of its save (the folder locked, its
// temporary file made) while the other leaves: the other waits, says so
// after a second, and writes nothing; the stopped one's temporary file
// stays. Continued, the first saves, then the second merges with it: no
// record is lost, and each exit screen counts what the file held.
TEST(TwoGames, ASaveWaitsForAGameStoppedInItsSave) {
    Folder folder;
    Game a, b;
    ASSERT_TRUE(each_sets_a_record(folder, a, b));
    const std::string before = read_file(folder.path + "/KEL.DAT");

    if (int error = trace(a); error != 0) GTEST_SKIP() << "cannot trace the game: " << std::strerror(error);
    ASSERT_TRUE(stop_in_its_save(a, "\x1b"));
    ASSERT_TRUE(pty_send(b.session, "\x1b"));
    ASSERT_TRUE(b.comes_to_read(13, 26, WAITING));
    EXPECT_EQ(read_file(folder.path + "/KEL.DAT"), before);
    const std::vector<std::string> names = entries_of(folder.path);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1].rfind("KEL.DAT.new-", 0), 0u) << names[1];

    kill(a.session.pid, SIGCONT);
    EXPECT_EQ(a.wait_exit(), 0);
    EXPECT_TRUE(model_reads(*a.screen, 13, 26, "◆ 問題データ数　  ２  保存しました ◆")) << model_dump(*a.screen);
    EXPECT_EQ(b.wait_exit(), 0);
    EXPECT_TRUE(model_reads(*b.screen, 13, 26, "◆ 問題データ数　  ３  保存しました ◆")) << model_dump(*b.screen);
    EXPECT_EQ(read_file(folder.path + "/KEL.DAT"), both_records());
    EXPECT_EQ(entries_of(folder.path), std::vector<std::string>{"KEL.DAT"});
}

// The files beside KEL.DAT that hold records put aside.
std::vector<std::string> stashes_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::string& name : entries_of(folder))
        if (name.rfind("KEL.DAT.stash-", 0) == 0) names.push_back(name);
    return names;
}

// A stop signal while the exit save waits for the lock, held as a game
// stopped in its save would hold it: when the lock does not come, the
// records go into a file of their own beside KEL.DAT, the exit screen says
// so, and the status is the signal's; KEL.DAT is left as it was, and the
// next game's save, though that game changed nothing, merges them and
// removes the file. When the lock comes in time, the save is made as
// ever, with the signal's status all the same.
TEST(TwoGames, AStopWhileTheSaveWaitsLosesNoRecord) {
    for (bool lock_comes : {false, true}) {
        SCOPED_TRACE(lock_comes ? "the lock comes" : "the lock never comes");
        Folder folder;
        Game game;
        ASSERT_TRUE(start_games(folder, {&game}));
        ASSERT_TRUE(game.set_record("2345678901", "90", "AAA"));
        const std::string before = read_file(folder.path + "/KEL.DAT");
        const std::string after = data_file({FIXTURE_LINE, "  2, 2,2345678901,AAA       ,90"});
        // Held as a game stopped in its save would hold it.
        int lock = hold_save_lock(folder.path);
        ASSERT_GE(lock, 0);
        ASSERT_TRUE(pty_send(game.session, "\x1b"));
        ASSERT_TRUE(game.comes_to_read(13, 26, WAITING));
        kill(game.session.pid, SIGTERM);
        if (lock_comes) close(lock);
        EXPECT_EQ(game.wait_exit(), 128 + SIGTERM);
        if (lock_comes) {
            EXPECT_TRUE(model_reads(*game.screen, 13, 26, "◆ 問題データ数　  ２  保存しました ◆"))
                << model_dump(*game.screen);
            EXPECT_EQ(read_file(folder.path + "/KEL.DAT"), after);
            continue;
        }
        close(lock);
        EXPECT_TRUE(model_reads(*game.screen, 13, 26, SET_ASIDE, BRIGHT_YELLOW)) << model_dump(*game.screen);
        EXPECT_EQ(read_file(folder.path + "/KEL.DAT"), before);
        EXPECT_EQ(stashes_in(folder.path).size(), 1u);

        Game next;
        ASSERT_TRUE(next.start(folder.path));
        ASSERT_TRUE(next.shows(8, 5, "★メニュー"));
        ASSERT_TRUE(pty_send(next.session, "\x1b"));
        EXPECT_EQ(next.wait_exit(), 0);
        EXPECT_TRUE(model_reads(*next.screen, 13, 26, "◆ 問題データ数　  ２  保存しました ◆"))
            << model_dump(*next.screen);
        EXPECT_EQ(read_file(folder.path + "/KEL.DAT"), after);
        EXPECT_EQ(entries_of(folder.path), std::vector<std::string>{"KEL.DAT"});
    }
}

// The same two lines of the exit screen on the English screens.
TEST(TwoGames, TheWaitAndTheRecordsPutAsideInEnglish) {
    Folder folder;
    Game game;
    game.english = true;
    ASSERT_TRUE(start_games(folder, {&game}));
    ASSERT_TRUE(game.keys("N", 24, 44, "]   "));
    ASSERT_TRUE(game.keys("2345678901\r", 13, 68, "2345678901"));
    ASSERT_TRUE(game.keys("\r", 8, 5, "★Reverse: keys "));
    ASSERT_TRUE(game.keys("9", 24, 16, "  1 "));
    ASSERT_TRUE(game.keys("0", 8, 5, "★Your name for the record"));
    ASSERT_TRUE(game.keys("AAA\r", 8, 5, "★Play again?"));
    int lock = hold_save_lock(folder.path);
    ASSERT_GE(lock, 0);
    ASSERT_TRUE(pty_send(game.session, "\x1b"));
    ASSERT_TRUE(game.comes_to_read(13, 26, "◆ Another game is saving... ◆     "));
    EXPECT_TRUE(model_shows_no_japanese(*game.screen));
    kill(game.session.pid, SIGTERM);
    EXPECT_EQ(game.wait_exit(), 128 + SIGTERM);
    close(lock);
    EXPECT_TRUE(model_reads(*game.screen, 13, 26, "◆ Records put in a separate file ◆", BRIGHT_YELLOW))
        << model_dump(*game.screen);
    EXPECT_EQ(stashes_in(folder.path).size(), 1u);
}

// The player's terminal goes away while another user's game is stopped
// in the middle of its save: the player's records go aside, the other
// game, let go, saves its own, and the next save (of that other user)
// holds every record.
TEST(TwoGames, AHangUpWhileAnotherUsersGameIsStoppedInItsSaveLosesNoRecord) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a game as another user";
    Folder folder;
    Game player, other;
    other.as_other_user = true;
    ASSERT_TRUE(each_sets_a_record(folder, player, other));
    const std::string before = read_file(folder.path + "/KEL.DAT");

    if (int error = trace(other); error != 0) GTEST_SKIP() << "cannot trace the game: " << std::strerror(error);
    ASSERT_TRUE(stop_in_its_save(other, "\x1b"));
    pty_close_master(player.session);
    EXPECT_EQ(player.wait_exit(), 128 + SIGHUP);
    EXPECT_EQ(read_file(folder.path + "/KEL.DAT"), before);
    EXPECT_EQ(stashes_in(folder.path).size(), 1u);

    kill(other.session.pid, SIGCONT);
    EXPECT_EQ(other.wait_exit(), 0);
    EXPECT_EQ(read_file(folder.path + "/KEL.DAT"), data_file({FIXTURE_LINE, "  2, 3,1098765432,BBB       ,090"}));

    Game next;
    next.as_other_user = true;
    ASSERT_TRUE(next.start(folder.path));
    ASSERT_TRUE(next.shows(8, 5, "★メニュー"));
    ASSERT_TRUE(pty_send(next.session, "\x1b"));
    EXPECT_EQ(next.wait_exit(), 0);
    EXPECT_TRUE(model_reads(*next.screen, 13, 26, "◆ 問題データ数　  ３  保存しました ◆")) << model_dump(*next.screen);
    EXPECT_EQ(read_file(folder.path + "/KEL.DAT"),
              data_file({FIXTURE_LINE, "  2, 3,1098765432,BBB       ,090", "  3, 2,2345678901,AAA       ,90"}));
    EXPECT_EQ(entries_of(folder.path), std::vector<std::string>{"KEL.DAT"});
}

// Both set records on problems they added at the same number: the one
// leaving first keeps its number, the other's follows; the exit screen of
// the last counts what the file holds.
TEST(TwoGames, BothRecordsAreKept) {
    Folder folder;
    Game a, b;
    ASSERT_TRUE(each_sets_a_record(folder, a, b));
    ASSERT_TRUE(pty_send(a.session, "\x1b"));
    EXPECT_EQ(a.wait_exit(), 0);
    ASSERT_TRUE(pty_send(b.session, "\x1b"));
    EXPECT_EQ(b.wait_exit(), 0);
    EXPECT_TRUE(model_reads(*b.screen, 13, 26, "◆ 問題データ数　  ３  保存しました ◆")) << model_dump(*b.screen);
    EXPECT_EQ(read_file(folder.path + "/KEL.DAT"), both_records());
    EXPECT_EQ(entries_of(folder.path), std::vector<std::string>{"KEL.DAT"});
}

// One sets a record and leaves; the other only looked and leaves later,
// by Esc or because its terminal went away: the record stays.
TEST(TwoGames, AnIdleGameLeavingLastKeepsTheOthersRecord) {
    for (bool hang_up : {false, true}) {
        SCOPED_TRACE(hang_up ? "the idle game's terminal goes away" : "the idle game leaves by Esc");
        Folder folder;
        Game a, idle;
        ASSERT_TRUE(start_games(folder, {&a, &idle}));

        ASSERT_TRUE(a.set_record("2345678901", "90", "AAA"));
        ASSERT_TRUE(pty_send(a.session, "\x1b"));
        EXPECT_EQ(a.wait_exit(), 0);
        const std::string saved = read_file(folder.path + "/KEL.DAT");
        EXPECT_EQ(saved, data_file({FIXTURE_LINE, "  2, 2,2345678901,AAA       ,90"}));

        if (hang_up) {
            pty_close_master(idle.session);
            EXPECT_EQ(idle.wait_exit(), 128 + SIGHUP);
        } else {
            ASSERT_TRUE(pty_send(idle.session, "\x1b"));
            EXPECT_EQ(idle.wait_exit(), 0);
            EXPECT_TRUE(model_reads(*idle.screen, 13, 26, "◆ 問題データ数　  ２  保存しました ◆"))
                << model_dump(*idle.screen);
        }
        EXPECT_EQ(read_file(folder.path + "/KEL.DAT"), saved);
    }
}
