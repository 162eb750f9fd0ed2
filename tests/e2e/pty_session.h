// A program run in a pseudo-terminal: started in a folder of its own with a
// given environment and window size, fed terminal bytes, its output read
// back as it comes, its exit status collected. POSIX only, so that the
// end-to-end tests and the benchmark program can both use it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/input_wait.h"
#include "tests/support/temp_folder.h"

struct PtyLaunch {
    std::string binary;
    std::vector<std::string> args;         // after the program's name
    std::vector<std::string> environment;  // NAME=VALUE, the whole environment
    std::string directory;                 // the child's working directory
    bool input_from_pipe = false;          // standard input a pipe instead of the terminal
    unsigned short rows = 24;
    unsigned short columns = 80;
};

struct PtySession {
    pid_t pid = -1;
    int master = -1;
    int input_pipe = -1;  // write end, while the input is a pipe
    bool output_ended = false;
    bool exited = false;
    int status = 0;  // as waitpid gives it
    struct rusage usage {};

    PtySession() = default;
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;
    ~PtySession();
};

// How the program ended: its exit code, or 1000 + the signal that killed it
// (so that a death by signal never passes for an exit code).
inline int pty_exit_code(const PtySession& s) {
    if (WIFEXITED(s.status)) return WEXITSTATUS(s.status);
    if (WIFSIGNALED(s.status)) return 1000 + WTERMSIG(s.status);
    return -1;
}

inline bool pty_launch(PtySession& s, const PtyLaunch& launch) {
    int pipe_fds[2] = {-1, -1};
    if (launch.input_from_pipe && pipe(pipe_fds) != 0) return false;
    struct winsize size {};
    size.ws_row = launch.rows;
    size.ws_col = launch.columns;
    // Everything the child needs is built before the fork.
    std::vector<std::string> argv_text;
    argv_text.push_back(launch.binary);
    argv_text.insert(argv_text.end(), launch.args.begin(), launch.args.end());
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = launch.environment;
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return false;
    if (pid == 0) {
        if (launch.input_from_pipe) {
            dup2(pipe_fds[0], STDIN_FILENO);
            close(pipe_fds[0]);
            close(pipe_fds[1]);
        }
        // Nothing of the parent's but the terminal: descriptors a test
        // runner left open would pass for files the program holds.
        for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) close(fd);
        if (chdir(launch.directory.c_str()) != 0) _exit(126);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    s.pid = pid;
    s.master = master;
    if (launch.input_from_pipe) {
        close(pipe_fds[0]);
        s.input_pipe = pipe_fds[1];
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    return true;
}

// Keys for the program: into the terminal, or into the input pipe.
inline bool pty_send(PtySession& s, std::string_view bytes) {
    int fd = s.input_pipe >= 0 ? s.input_pipe : s.master;
    while (!bytes.empty()) {
        ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            struct pollfd p {
                fd, POLLOUT, 0
            };
            poll(&p, 1, 100);
            continue;
        }
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads what the program has written, waiting at most `wait_ms` for the
// first byte. Returns the bytes (empty when none came); sets output_ended
// once the terminal's other side is closed.
inline std::string pty_read(PtySession& s, int wait_ms) {
    std::string got;
    if (s.master < 0 || s.output_ended) return got;
    struct pollfd p {
        s.master, POLLIN, 0
    };
    int ready = poll(&p, 1, wait_ms);
    if (ready <= 0) return got;
    char buffer[8192];
    for (;;) {
        ssize_t n = read(s.master, buffer, sizeof buffer);
        if (n > 0) {
            got.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        s.output_ended = true;  // EIO: every slave descriptor is closed
        break;
    }
    return got;
}

// Collects the exit status if the program has ended (or waits up to
// `wait_ms` for it), with its resource usage.
inline bool pty_reap(PtySession& s, int wait_ms) {
    if (s.exited) return true;
    if (s.pid < 0) return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    for (;;) {
        pid_t r = wait4(s.pid, &s.status, WNOHANG, &s.usage);
        if (r == s.pid) {
            s.exited = true;
            return true;
        }
        if (r < 0 && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        usleep(2000);
    }
}

// Waits for the program to end, reading its output meanwhile (handed to
// `sink`), and then reads what is left of it.
inline bool pty_wait_exit(PtySession& s, int wait_ms, const std::function<void(const std::string&)>& sink) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    while (!pty_reap(s, 0)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::string got = pty_read(s, 20);
        if (!got.empty()) sink(got);
    }
    for (int i = 0; i < 100 && s.master >= 0 && !s.output_ended; ++i) {
        std::string got = pty_read(s, 20);
        if (got.empty()) break;
        sink(got);
    }
    return true;
}

// The terminal goes away, as when its window is closed.
inline void pty_close_master(PtySession& s) {
    if (s.master >= 0) close(s.master);
    s.master = -1;
}

// End of input on the pipe.
inline void pty_close_input(PtySession& s) {
    if (s.input_pipe >= 0) close(s.input_pipe);
    s.input_pipe = -1;
}

inline PtySession::~PtySession() {
    if (pid > 0 && !exited) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    pty_close_input(*this);
    pty_close_master(*this);
}

// A process's line of /proc/PID/stat from its state on (field 3): the
// fields after the command name in parentheses. Empty once it is gone.
inline std::string stat_fields(pid_t pid) {
    std::string path = "/proc/" + std::to_string(pid) + "/stat";
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return {};
    char buffer[1024];
    ssize_t n = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (n <= 0) return {};
    std::string line(buffer, static_cast<std::size_t>(n));
    std::size_t close_paren = line.rfind(')');
    return close_paren == std::string::npos || close_paren + 2 > line.size() ? std::string()
                                                                             : line.substr(close_paren + 2);
}

inline std::string pty_stat_fields(const PtySession& s) { return stat_fields(s.pid); }

// Is the process asleep in the kernel waiting for a key? A program that is
// still drawing or drops typed-ahead keys is running, or sleeps in a
// timed wait.
inline bool sleeps_waiting_for_input(pid_t pid) {
    std::string fields = stat_fields(pid);
    return !fields.empty() && fields[0] == 'S' && waits_for_input(pid);
}

inline bool pty_sleeping(const PtySession& s) { return sleeps_waiting_for_input(s.pid); }

// The program's count of voluntary sleeps so far (from /proc/PID/status),
// -1 once it is gone or a zombie.
inline long pty_sleep_count(const PtySession& s) {
    std::string path = "/proc/" + std::to_string(s.pid) + "/status";
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return -1;
    char line[256];
    char state = '?';
    long sleeps = -1;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "State:", 6) == 0) std::sscanf(line + 6, " %c", &state);
        else if (std::strncmp(line, "voluntary_ctxt_switches:", 24) == 0) std::sscanf(line + 24, "%ld", &sleeps);
    }
    std::fclose(f);
    return state == 'Z' ? -1 : sleeps;
}

// Waits until the program shows what a test expects and has gone back to
// sleep in its key wait since the last time (`sleeps`), so the next keys
// are typed neither too early (lost to a drain, or read with an Esc) nor
// too late. `read_screen` takes in the output so far; `shown` tells whether
// the screen reads as expected. False when the program ended or `seconds`
// went by.
inline bool pty_wait_for_key_wait(const PtySession& s, long& sleeps, const std::function<void()>& read_screen,
                                  const std::function<bool()>& shown, int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        read_screen();
        long now = pty_sleep_count(s);
        if (now < 0) return false;
        if (pty_sleeping(s) && now > sleeps && shown()) {
            sleeps = now;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        usleep(200);
    }
}

// CPU seconds the running program has used so far, to the nanosecond
// where the kernel keeps scheduler statistics, else to the clock tick.
inline double pty_cpu_seconds_precise(const PtySession& s);

// CPU seconds (user and system) the running program has used so far.
inline double pty_cpu_seconds(const PtySession& s) {
    std::string fields = pty_stat_fields(s);
    if (fields.empty()) return -1;
    // utime and stime are fields 14 and 15 of the whole line.
    unsigned long long utime = 0, stime = 0;
    int field = 3;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i] != ' ') continue;
        ++field;
        if (field == 14) utime = std::strtoull(fields.c_str() + i + 1, nullptr, 10);
        if (field == 15) stime = std::strtoull(fields.c_str() + i + 1, nullptr, 10);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

inline double pty_cpu_seconds_precise(const PtySession& s) {
    std::string path = "/proc/" + std::to_string(s.pid) + "/schedstat";
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return pty_cpu_seconds(s);
    char buffer[256];
    ssize_t n = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (n <= 0) return pty_cpu_seconds(s);
    buffer[n] = '\0';
    return static_cast<double>(std::strtoull(buffer, nullptr, 10)) / 1e9;
}
