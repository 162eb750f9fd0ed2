// Test helper: runs a screen in a forked child whose standard input is a
// pipe, and hands it one key at a time, each only once the child is
// asleep in its key wait again (and shows what the test waits for).
// Screens that drop typed-ahead keys before every key (the problem menu)
// cannot be driven by a script that is all waiting at once; this way no
// key is typed ahead and none is lost.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "library/library.h"
#include "puzzle/play_state.h"
#include "terminal/console_input.h"
#include "terminal/console_output.h"
#include "terminal/keyboard.h"
#include "tests/support/terminal_model.h"
#include "tests/support/input_wait.h"

using namespace kel;

// One key of a session: its terminal bytes, and what the screen must show
// after it before the next key is typed (row 0: only the key wait).
struct KeyStep {
    std::string keys;
    int row = 0;
    int column = 0;
    std::string text;
};

// What a child run leaves behind: its output as the terminal gets it and
// the text its `report` gave once the screen returned.
struct ChildRun {
    bool finished = false;  // every key typed, and the child ended normally
    std::string written;
    std::string report;
};

namespace key_session_detail {

// The child's state letter and count of voluntary sleeps, from /proc.
inline bool child_status(pid_t pid, char& state, long& sleeps) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", static_cast<int>(pid));
    std::FILE* f = std::fopen(path, "r");
    if (!f) return false;
    char line[256];
    state = '?';
    sleeps = -1;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "State:", 6) == 0) std::sscanf(line + 6, " %c", &state);
        else if (std::strncmp(line, "voluntary_ctxt_switches:", 24) == 0) std::sscanf(line + 24, "%ld", &sleeps);
    }
    std::fclose(f);
    return sleeps >= 0;
}

inline void drain(int fd, std::string& out) {
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
}

inline void write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace key_session_detail

// Waits until a child game process shows what a test expects and sleeps
// in its key wait again (not in a timed wait), so the next key is
// typed neither too early (lost to a drain, or read with an Esc) nor too
// late. `read_screen` takes in the child's output so far; `shown` tells
// whether the screen reads as expected; `sleeps` is the child's count of
// sleeps at the last key wait met. False when the child ended or
// `seconds` went by.
inline bool wait_for_screen_and_key_wait(pid_t pid, long& sleeps, const std::function<void()>& read_screen,
                                         const std::function<bool()>& shown, int seconds) {
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        read_screen();
        char state;
        long now;
        if (!key_session_detail::child_status(pid, state, now) || state == 'Z') return false;
        if (state == 'S' && waits_for_input(pid) && now > sleeps && shown()) {
            sleeps = now;
            return true;
        }
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        if (t.tv_sec - start.tv_sec > seconds) return false;
        usleep(200);
    }
}

// Runs `screen` in a child with the game's state as it is now, its keys
// coming through a pipe one step at a time, each typed once the child is
// back in its key wait and the screen shows what the step before asked
// for. `report`, run in the child afterwards, tells the state the test
// looks at.
inline ChildRun run_in_child(const std::function<void()>& screen, const std::function<std::string()>& report,
                             const std::vector<KeyStep>& steps) {
    using namespace key_session_detail;
    ChildRun run;
    int keys_pipe[2], out_pipe[2], state_pipe[2];
    if (pipe(keys_pipe) != 0 || pipe(out_pipe) != 0 || pipe(state_pipe) != 0) return run;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(keys_pipe[0], STDIN_FILENO);
        dup2(out_pipe[1], STDOUT_FILENO);
        for (int fd : {keys_pipe[0], keys_pipe[1], out_pipe[0], out_pipe[1], state_pipe[0]}) close(fd);
        capture_console_output(nullptr, nullptr);
        terminal_start();  // standard input again, instead of the script
        screen();
        write_all(state_pipe[1], report());
        _exit(0);
    }
    for (int fd : {keys_pipe[0], out_pipe[1], state_pipe[1]}) close(fd);
    fcntl(out_pipe[0], F_SETFL, O_NONBLOCK);
    TerminalModel live;
    std::size_t fed = 0;
    long sleeps = -1;
    auto read_screen = [&] {
        drain(out_pipe[0], run.written);
        model_feed(live, std::string_view(run.written).substr(fed));
        fed = run.written.size();
    };
    bool typed_all = true;
    for (std::size_t i = 0; typed_all && i < steps.size(); ++i) {
        const KeyStep* before = i > 0 ? &steps[i - 1] : nullptr;
        typed_all = wait_for_screen_and_key_wait(
            pid, sleeps, read_screen,
            [&] { return !before || before->row == 0 || bool(model_reads(live, before->row, before->column, before->text)); },
            10);
        if (typed_all) write_all(keys_pipe[1], steps[i].keys);
    }
    if (!typed_all) kill(pid, SIGKILL);
    close(keys_pipe[1]);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid) {  // output keeps being taken in, so the child never blocks on it
        drain(out_pipe[0], run.written);
        usleep(200);
    }
    fcntl(out_pipe[0], F_SETFL, 0);
    drain(out_pipe[0], run.written);
    drain(state_pipe[0], run.report);
    for (int fd : {out_pipe[0], state_pipe[0]}) close(fd);
    run.finished = typed_all && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// What a menu test looks at after a session.
struct KeySession {
    bool finished = false;  // the screen returned and the child ended normally
    std::string written;
    int current_problem = 0;
    int page_top = 0;
    int menu_cursor_problem = 0;
    int menu_cursor_row = 0;
    int last_key = 0;
    std::string row;  // the play row, "0" for 10
};

// Runs `screen` in a child, typing `keys` (terminal bytes, one key each)
// one by one, each once the child waits for a key again.
inline KeySession run_key_session(const std::function<void()>& screen, const std::vector<std::string>& keys) {
    std::vector<KeyStep> steps;
    for (const std::string& key : keys) steps.push_back(KeyStep{key, 0, 0, ""});
    const ChildRun run = run_in_child(screen, [] {
        char state[160];
        std::snprintf(state, sizeof state, "%d %d %d %d %d ", library.current_problem, page_top,
                      menu_cursor_problem, menu_cursor_row, last_key);
        std::string report = state;
        for (int k = 1; k <= 10; ++k)
            report.push_back(play.row.cell[k] == 10 ? '0' : static_cast<char>('0' + play.row.cell[k]));
        return report;
    }, steps);
    KeySession result;
    result.finished = run.finished;
    result.written = run.written;
    char row[16] = {};
    if (std::sscanf(run.report.c_str(), "%d %d %d %d %d %10s", &result.current_problem, &result.page_top,
                    &result.menu_cursor_problem, &result.menu_cursor_row, &result.last_key, row) == 6)
        result.row = row;
    return result;
}

// The child's screen, on a blank terminal.
inline TerminalModel session_screen(const KeySession& session, AmbiguousWidth width = AmbiguousWidth::NARROW) {
    TerminalModel model;
    model.ambiguous = width;
    model_feed(model, session.written);
    return model;
}

// Terminal bytes of the keys.
inline const std::string KEY_UP_BYTES = "\x1b[A";
inline const std::string KEY_DOWN_BYTES = "\x1b[B";
inline const std::string KEY_RIGHT_BYTES = "\x1b[C";
inline const std::string KEY_LEFT_BYTES = "\x1b[D";
inline const std::string KEY_ENTER_BYTES = "\r";
inline const std::string KEY_ESC_BYTES = "\x1b";  // last only: Esc waits for what follows
