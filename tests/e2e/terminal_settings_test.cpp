// The real program's terminal handling: raw mode while it runs on a
// pseudo-terminal, the settings it found put back on every way out (stop
// and crash signals and every other signal that ends a program, Esc at the
// main menu, a hang-up, a terminal stop), a stop acted on however busy the
// terminal is, and the end of piped input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/game_on_pty.h"
#include "tests/support/temp_folder.h"
#include "tests/support/terminal_model.h"

namespace {

bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
        std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
        cfgetospeed(&a) == cfgetospeed(&b);
}

// The leader's exit code for a game killed by signal n (an exit code of
// the game's own is passed on as it is).
constexpr int KILLED_BY = 150;

// The settings as `stty -g` prints them, for a failure message.
std::string stty_g(const termios& t) {
    char text[64];
    std::snprintf(text, sizeof text, "%x:%x:%x:%x", t.c_iflag, t.c_oflag, t.c_cflag, t.c_lflag);
    std::string out = text;
    for (cc_t c : t.c_cc) {
        std::snprintf(text, sizeof text, ":%x", c);
        out += text;
    }
    return out;
}

// The game runs in a process group of its own in the foreground of the
// terminal, under a small session leader that waits for it, as under a shell.
struct PtyRun {
    int master = -1;
    int slave = -1;  // kept open here to read the settings
    pid_t leader = -1;
    pid_t game = -1;
    termios before{};
    TempFolder folder{"kel-pty"};
    std::filesystem::path directory = folder.path;
    int status = -1;

    ~PtyRun() {
        if (game > 0 && status < 0) kill(game, SIGKILL);
        if (leader > 0 && status < 0) waitpid(leader, nullptr, 0);
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }

    termios settings() const {
        termios now{};
        tcgetattr(slave, &now);
        return now;
    }
    bool raw() const { return (settings().c_lflag & ECHO) == 0; }
    bool ended() {
        if (status >= 0) return true;
        int st = 0;
        if (waitpid(leader, &st, WNOHANG) == leader) status = st;
        return status >= 0;
    }
    bool stopped() const {
        std::ifstream stat("/proc/" + std::to_string(game) + "/stat");
        std::string line;
        std::getline(stat, line);
        auto close_paren = line.rfind(')');
        return close_paren != std::string::npos && line.size() > close_paren + 2 && line[close_paren + 2] == 'T';
    }

    // Asleep in the key wait (nothing else in the game blocks).
    bool waiting_for_key() const { return sleeps_waiting_for_input(game); }
    // Asleep in a timed wait.
    bool pausing() const {
        std::ifstream wchan("/proc/" + std::to_string(game) + "/wchan");
        std::string where;
        std::getline(wchan, where);
        return where.find("nanosleep") != std::string::npos;
    }

    std::string output;  // what the game wrote, as far as read

    // The rest of what the game wrote, once it has ended.
    void read_rest() {
        pollfd out{master, POLLIN, 0};
        char buffer[4096];
        while (master >= 0 && poll(&out, 1, 50) > 0) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) return;
            output.append(buffer, static_cast<std::size_t>(n));
        }
    }

    // Reads what the game writes (so it never blocks on a full terminal)
    // until `done` holds; false if it does not within a generous limit.
    bool wait_until(const std::function<bool()>& done) {
        for (int step = 0; step < 30 * 50; ++step) {
            if (done()) return true;
            pollfd out{master, POLLIN, 0};
            if (master >= 0 && poll(&out, 1, 20) > 0) {
                char buffer[4096];
                const ssize_t n = read(master, buffer, sizeof buffer);
                if (n > 0) output.append(buffer, static_cast<std::size_t>(n));
                else usleep(20 * 1000);
            } else if (master < 0) {
                usleep(20 * 1000);
            }
        }
        return done();
    }
};

bool start_on_pty(PtyRun& run, const char* switches = "/L100") {
    if (run.folder.path.empty()) return false;
    if (openpty(&run.master, &run.slave, nullptr, nullptr, nullptr) != 0) return false;
    tcgetattr(run.slave, &run.before);
    if ((run.before.c_lflag & ECHO) == 0) return false;  // raw mode must show
    int report[2];
    if (pipe(report) != 0) return false;
    // The game's environment, built before the fork.
    std::vector<std::string> environment = kel::game_environment(run.directory);
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    run.leader = fork();
    if (run.leader == 0) {
        close(run.master);
        close(report[0]);
        if (login_tty(dup(run.slave)) != 0) _exit(120);
        signal(SIGTTOU, SIG_IGN);
        int go[2];
        if (pipe(go) != 0) _exit(121);
        pid_t game = fork();
        if (game == 0) {
            close(go[1]);
            close(report[1]);
            close(run.slave);
            setpgid(0, 0);
            char c;
            if (read(go[0], &c, 1) != 1 || chdir(run.directory.c_str()) != 0) _exit(122);
            signal(SIGTTOU, SIG_DFL);
            rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            execle(KEL_BINARY, "kel", switches, static_cast<char*>(nullptr), envp.data());
            _exit(127);
        }
        setpgid(game, game);
        tcsetpgrp(STDIN_FILENO, game);
        signal(SIGHUP, SIG_IGN);  // a hang-up is the game's to handle
        if (write(go[1], "g", 1) != 1 || write(report[1], &game, sizeof game) != sizeof game) _exit(123);
        int st = 0;
        waitpid(game, &st, 0);
        _exit(WIFEXITED(st) ? WEXITSTATUS(st) : KILLED_BY + WTERMSIG(st));
    }
    close(report[1]);
    bool reported = read(report[0], &run.game, sizeof run.game) == sizeof run.game;
    close(report[0]);
    return reported;
}

// Every signal that ends the game: the terminal's settings afterwards are
// those from before the start (`stty -g` the same), and it ends as the
// signal says: the stop signals save and exit with 128 + the signal, every
// other one kills it as it would kill a program without a handler.
TEST(ConsoleInputPty, RawModeWhileRunningAndRestoredOnEveryEndingSignal) {
    struct Case {
        int signal;
        int leader_exit;
    };
    const Case cases[] = {
        {SIGTERM, 128 + SIGTERM},
        {SIGHUP, 128 + SIGHUP},
        {SIGINT, 128 + SIGINT},
        {SIGQUIT, 128 + SIGQUIT},
        {SIGSEGV, KILLED_BY + SIGSEGV},
        {SIGABRT, KILLED_BY + SIGABRT},
        {SIGUSR1, KILLED_BY + SIGUSR1},
        {SIGUSR2, KILLED_BY + SIGUSR2},
        {SIGALRM, KILLED_BY + SIGALRM},
        {SIGXCPU, KILLED_BY + SIGXCPU},
        {SIGVTALRM, KILLED_BY + SIGVTALRM},
        {SIGPROF, KILLED_BY + SIGPROF},
        {SIGIO, KILLED_BY + SIGIO},
        {SIGPWR, KILLED_BY + SIGPWR},
        {SIGSYS, KILLED_BY + SIGSYS},
        {SIGTRAP, KILLED_BY + SIGTRAP},
        {SIGRTMIN, KILLED_BY + SIGRTMIN},
        {SIGRTMAX, KILLED_BY + SIGRTMAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(strsignal(c.signal));
        PtyRun run;
        ASSERT_TRUE(start_on_pty(run));
        ASSERT_TRUE(run.wait_until([&] { return run.raw() && run.waiting_for_key(); }));
        termios raw = run.settings();
        EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
        EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
        EXPECT_EQ(raw.c_oflag & OPOST, 0u);
        kill(run.game, c.signal);
        ASSERT_TRUE(run.wait_until([&] { return run.ended(); }));
        termios after = run.settings();
        EXPECT_TRUE(same_settings(after, run.before))
            << "stty -g before " << stty_g(run.before) << ", after " << stty_g(after);
        // The shell gets the terminal's own colours and a cursor it can see.
        run.read_rest();
        kel::TerminalModel screen;
        kel::model_feed(screen, run.output);
        EXPECT_TRUE(screen.cursor_visible);
        EXPECT_EQ(screen.current, kel::Attr{});
        // Its prompt starts at column 1 of an empty line below the game's
        // last row, not after the menu's text.
        const std::string blank_row(80, ' ');
        EXPECT_EQ(screen.column, 1);
        EXPECT_EQ(kel::model_text(screen, screen.row, 1, 80), blank_row);
        EXPECT_NE(kel::model_text(screen, screen.row - 1, 1, 80), blank_row);
        EXPECT_TRUE(WIFEXITED(run.status));
        EXPECT_EQ(WEXITSTATUS(run.status), c.leader_exit);
    }
}

// A stop is acted on while keys keep streaming in (input always waiting)
// and while the terminal takes no output (a write of the game blocked):
// the save waits for neither.
TEST(ConsoleInputPty, AStopIsActedOnWhileKeysStreamAndOutputIsStuck) {
    struct Case {
        const char* name;
        std::string first;  // "N": problem entry, where "1" does nothing more once the field is full
        char key;           // Enter: play, where "2" moves and takes back, drawing every time
        bool read_output;
    };
    const Case cases[] = {{"keys streaming into problem entry", "N", '1', true},
                          {"keys streaming into play", "\r", '2', true},
                          {"the terminal reads no output", "\r", '2', false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyRun run;
        ASSERT_TRUE(start_on_pty(run));
        ASSERT_TRUE(run.wait_until([&] { return run.raw() && run.waiting_for_key(); }));
        ASSERT_EQ(write(run.master, c.first.data(), c.first.size()), static_cast<ssize_t>(c.first.size()));
        fcntl(run.master, F_SETFL, fcntl(run.master, F_GETFL) | O_NONBLOCK);
        const std::string keys(512, c.key);
        auto stream_for = [&](int ms, const std::function<bool()>& done) {
            auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            while (std::chrono::steady_clock::now() < until) {
                if (done()) return true;
                [[maybe_unused]] ssize_t typed = write(run.master, keys.data(), keys.size());
                char buffer[4096];
                if (c.read_output)
                    while (read(run.master, buffer, sizeof buffer) > 0) {}
            }
            return done();
        };
        stream_for(300, [] { return false; });
        kill(run.game, SIGTERM);
        bool ended = stream_for(10000, [&] { return run.ended(); });
        if (!ended) kill(run.game, SIGKILL);
        ASSERT_TRUE(ended) << "the game went on after SIGTERM";
        EXPECT_TRUE(WIFEXITED(run.status));
        EXPECT_EQ(WEXITSTATUS(run.status), 128 + SIGTERM);
        EXPECT_TRUE(std::filesystem::exists(run.directory / "KEL.DAT")) << "not saved";
    }
}

// A stop signal during the start-up's wait (the largest "/L" there is)
// ends the game there: the first banner stands, the board never comes, the
// game exits as the signal says and the terminal is as it was.
TEST(ConsoleInputPty, AStopDuringTheStartUpWaitEndsTheGameThere) {
    const std::string blank_row(80, ' ');
    for (int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        PtyRun run;
        ASSERT_TRUE(start_on_pty(run, "/L99999999999"));
        kel::TerminalModel screen;
        std::size_t fed = 0;
        ASSERT_TRUE(run.wait_until([&] {
            kel::model_feed(screen, run.output.substr(fed));
            fed = run.output.size();
            return run.raw() && kel::model_text(screen, 2, 1, 80) != blank_row && run.pausing();
        }));
        kill(run.game, signal);
        ASSERT_TRUE(run.wait_until([&] { return run.ended(); })) << "the game slept through the signal";
        run.read_rest();
        kel::model_feed(screen, run.output.substr(fed));
        EXPECT_EQ(kel::model_text(screen, 10, 1, 80), blank_row) << "the start-up went on to the board";
        EXPECT_TRUE(same_settings(run.settings(), run.before));
        EXPECT_TRUE(screen.cursor_visible);
        EXPECT_TRUE(WIFEXITED(run.status));
        EXPECT_EQ(WEXITSTATUS(run.status), 128 + signal);
    }
}

TEST(ConsoleInputPty, EscLeavesThroughTheMainMenuAndRestoresTheTerminal) {
    PtyRun run;
    ASSERT_TRUE(start_on_pty(run));
    ASSERT_TRUE(run.wait_until([&] { return run.raw() && run.waiting_for_key(); }));
    ASSERT_EQ(write(run.master, "\x1b", 1), 1);
    ASSERT_TRUE(run.wait_until([&] { return run.ended(); }));
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0);
    EXPECT_TRUE(same_settings(run.settings(), run.before));
}

TEST(ConsoleInputPty, StopRestoresTheTerminalAndContinueGoesRawAgain) {
    PtyRun run;
    ASSERT_TRUE(start_on_pty(run));
    ASSERT_TRUE(run.wait_until([&] { return run.raw(); }));
    kill(run.game, SIGTSTP);
    ASSERT_TRUE(run.wait_until([&] { return run.stopped(); }));
    EXPECT_TRUE(same_settings(run.settings(), run.before));
    kill(run.game, SIGCONT);
    ASSERT_TRUE(run.wait_until([&] { return run.raw(); }));
    kill(run.game, SIGTERM);
    ASSERT_TRUE(run.wait_until([&] { return run.ended(); }));
    EXPECT_TRUE(same_settings(run.settings(), run.before));
}

TEST(ConsoleInputPty, HangUpEndsTheGame) {
    PtyRun run;
    ASSERT_TRUE(start_on_pty(run));
    ASSERT_TRUE(run.wait_until([&] { return run.raw(); }));
    close(run.slave);
    run.slave = -1;
    close(run.master);  // the terminal goes away
    run.master = -1;
    EXPECT_TRUE(run.wait_until([&] { return run.ended(); }));
}

TEST(ConsoleInputPipe, EndOfPipedInputEndsTheGame) {
    const TempFolder folder("kel-pipe");
    ASSERT_FALSE(folder.path.empty());
    const char* tmpl = folder.path.c_str();
    pid_t game = fork();
    if (game == 0) {
        int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, STDIN_FILENO);
        dup2(null_fd, STDOUT_FILENO);
        if (chdir(tmpl) != 0) _exit(122);
        execl(KEL_BINARY, "kel", "/L100", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    bool ended = false;
    for (int step = 0; step < 30 * 50 && !ended; ++step) {
        ended = waitpid(game, &status, WNOHANG) == game;
        if (!ended) usleep(20 * 1000);
    }
    if (!ended) {
        kill(game, SIGKILL);
        waitpid(game, &status, 0);
    }
    EXPECT_TRUE(ended);
    EXPECT_TRUE(WIFEXITED(status));
}

}  // namespace
