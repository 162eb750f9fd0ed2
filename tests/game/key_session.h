// Test helper: runs a screen in a forked child whose standard input is a
// pipe, and hands it one key at a time, each only once the child is
// asleep in its key wait again. Screens that drop typed-ahead keys before
// every key (the problem menu) cannot be driven by a script that is all
// waiting at once; this way no key is typed ahead and none is lost.
#pragma once

#include <fcntl.h>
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

// What the child leaves behind: its output (as the terminal gets it) and
// the state the tests look at.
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

// Waits until the child sleeps again after its last wake-up: the key wait
// is the only place it sleeps. False when it ended or took over 10 s.
inline bool wait_for_key_wait(pid_t pid, long& sleeps, int out_fd, std::string& out) {
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        drain(out_fd, out);
        char state;
        long now;
        if (!child_status(pid, state, now) || state == 'Z') return false;
        if (state == 'S' && now > sleeps) {
            sleeps = now;
            return true;
        }
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        if (t.tv_sec - start.tv_sec > 10) return false;
        usleep(200);
    }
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

// Runs `screen` in a child with the game's state as it is now, typing
// `keys` (terminal bytes, one key each) one by one.
inline KeySession run_key_session(const std::function<void()>& screen, const std::vector<std::string>& keys) {
    using namespace key_session_detail;
    KeySession result;
    int keys_pipe[2], out_pipe[2];
    if (pipe(keys_pipe) != 0 || pipe(out_pipe) != 0) return result;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(keys_pipe[0], STDIN_FILENO);
        close(keys_pipe[0]);
        close(keys_pipe[1]);
        close(out_pipe[0]);
        std::string written;
        capture_console_output(nullptr, &written);
        terminal_start();  // standard input again, instead of the script
        screen();
        char state[160];
        std::snprintf(state, sizeof state, "%d %d %d %d %d ", library.current_problem, page_top,
                      menu_cursor_problem, menu_cursor_row, last_key);
        std::string report = state;
        for (int k = 1; k <= 10; ++k) report.push_back(play.row.cell[k] == 10 ? '0' : static_cast<char>('0' + play.row.cell[k]));
        report += "\n" + written;
        write_all(out_pipe[1], report);
        _exit(0);
    }
    close(keys_pipe[0]);
    close(out_pipe[1]);
    fcntl(out_pipe[0], F_SETFL, O_NONBLOCK);
    std::string out;
    long sleeps = -1;
    bool typed_all = true;
    for (const std::string& key : keys) {
        if (!wait_for_key_wait(pid, sleeps, out_pipe[0], out)) {
            typed_all = false;
            break;
        }
        write_all(keys_pipe[1], key);
    }
    if (!typed_all) kill(pid, SIGKILL);
    fcntl(out_pipe[0], F_SETFL, 0);
    drain(out_pipe[0], out);
    close(out_pipe[0]);
    close(keys_pipe[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.finished = typed_all && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::size_t eol = out.find('\n');
    if (eol == std::string::npos) return result;
    char row[16] = {};
    std::sscanf(out.c_str(), "%d %d %d %d %d %10s", &result.current_problem, &result.page_top,
                &result.menu_cursor_problem, &result.menu_cursor_row, &result.last_key, row);
    result.row = row;
    result.written = out.substr(eol + 1);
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
