#include "terminal/console_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <string>

#include "terminal/console_output.h"
#include "terminal/key_decoder.h"
#include "terminal/screen_image.h"

namespace kel {

namespace {

// Terminal settings. Touched by signal handlers, hence the plain flags.
termios saved_settings{};
termios raw_settings{};
volatile std::sig_atomic_t have_saved = 0;  // stdin is a terminal and was saved
volatile std::sig_atomic_t raw_wanted = 0;  // raw mode belongs on while running

// A stop signal that came in, and the pipe that wakes the key wait for it.
volatile std::sig_atomic_t pending_signal = 0;
int wake_read = -1;
int wake_write = -1;

bool input_ended = false;
StopHandler stop_handler = nullptr;

// The window: a resize or a resume that came in and wants a repaint, and
// the size the screen was last drawn for.
volatile std::sig_atomic_t repaint_pending = 0;
bool output_is_terminal = false;
WindowSize known_size{SCREEN_ROWS, SCREEN_COLUMNS};

// Scripted input for tests instead of standard input.
bool scripted = false;
std::string script;

KeyDecoder decoder;
std::deque<std::uint16_t> decoded;
std::int64_t last_byte_ms = 0;

std::int64_t monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// tcsetattr with SIGTTOU held back, so a program in the background is not
// stopped for setting its own terminal. Safe inside a signal handler.
void set_terminal(const termios& settings) {
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &old);
    tcsetattr(STDIN_FILENO, TCSANOW, &settings);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

void put_back_settings() {
    if (have_saved) set_terminal(saved_settings);
}

void put_raw_mode() {
    if (have_saved && raw_wanted && tcgetpgrp(STDIN_FILENO) == getpgrp()) set_terminal(raw_settings);
}

void unblock(int sig) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void install(int sig, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(sig, &action, nullptr);
}

// Makes the key wait return. Safe inside a signal handler.
void wake_key_wait() {
    if (wake_write >= 0) {
        char byte = 1;
        [[maybe_unused]] ssize_t n = write(wake_write, &byte, 1);
    }
}

void drain_wake_pipe() {
    char bytes[16];
    while (wake_read >= 0 && read(wake_read, bytes, sizeof bytes) > 0) {
    }
}

void on_stop_signal(int sig) {
    int saved_errno = errno;
    if (!pending_signal) pending_signal = sig;
    wake_key_wait();
    errno = saved_errno;
}

void on_window_change(int) {
    int saved_errno = errno;
    repaint_pending = 1;
    wake_key_wait();
    errno = saved_errno;
}

// SIGSEGV, SIGABRT and the like: put the terminal back, then die of the
// signal as if no handler were there (SA_RESETHAND | SA_NODEFER).
void on_crash_signal(int sig) {
    put_back_settings();
    raise(sig);
}

void on_terminal_stop(int) {
    int saved_errno = errno;
    put_back_settings();
    install(SIGTSTP, SIG_DFL, 0);
    unblock(SIGTSTP);
    raise(SIGTSTP);
    // Continued (SIGCONT has put raw mode back), or never stopped: an
    // orphaned process group ignores the stop, so raw mode goes back here too.
    install(SIGTSTP, on_terminal_stop, SA_RESTART);
    put_raw_mode();
    errno = saved_errno;
}

void on_continue(int) {
    int saved_errno = errno;
    put_raw_mode();
    // The shell has written over the screen meanwhile.
    repaint_pending = 1;
    wake_key_wait();
    errno = saved_errno;
}

void default_stop_handler(StopReason reason) {
    terminal_restore();
    int sig = pending_signal;
    if (reason != StopReason::INPUT_ENDED && sig != 0) {
        install(sig, SIG_DFL, 0);
        unblock(sig);
        raise(sig);
    }
    std::exit(1);
}

void take_bytes(std::string_view bytes) {
    KeyCodes keys;
    decode_bytes(decoder, bytes, keys);
    decoded.insert(decoded.end(), keys.begin(), keys.end());
    last_byte_ms = monotonic_ms();
}

// Reads what standard input has waiting, without blocking: one read of
// at most a small buffer, so a long paste does not pile up in memory.
void read_waiting_bytes() {
    if (input_ended) return;
    if (scripted) {
        take_bytes(script);
        script.clear();
        input_ended = true;
        return;
    }
    pollfd in{STDIN_FILENO, POLLIN, 0};
    int ready;
    do ready = poll(&in, 1, 0);
    while (ready < 0 && errno == EINTR);
    if (ready <= 0) return;
    char buffer[64];
    ssize_t n;
    do n = read(STDIN_FILENO, buffer, sizeof buffer);
    while (n < 0 && errno == EINTR);
    if (n > 0) take_bytes(std::string_view(buffer, static_cast<std::size_t>(n)));
    else if (n == 0 || errno != EAGAIN) input_ended = true;  // end of file, hang-up, closed
}

// A sequence or character is half received: wait briefly for the rest.
// A lone Esc becomes Esc only when nothing follows within ESC_WAIT_MS.
void finish_waiting_sequence() {
    while (decoded.empty() && decoder_waiting(decoder)) {
        KeyCodes keys;
        std::int64_t elapsed = monotonic_ms() - last_byte_ms;
        if (input_ended || elapsed >= ESC_WAIT_MS) {
            decode_pause(decoder, ESC_WAIT_MS, keys);
            decoded.insert(decoded.end(), keys.begin(), keys.end());
            return;
        }
        console_flush();
        pollfd in{STDIN_FILENO, POLLIN, 0};
        if (poll(&in, 1, static_cast<int>(ESC_WAIT_MS - elapsed)) > 0) read_waiting_bytes();
    }
}

bool too_small(const WindowSize& size) { return size.rows < SCREEN_ROWS || size.columns < SCREEN_COLUMNS; }

// While the notice stands: waits for the window to change, dropping what
// is typed meanwhile. False when a stop came in (a signal, end of input).
bool wait_for_window_change() {
    for (;;) {
        if (pending_signal || input_ended) return false;
        if (repaint_pending) return true;
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_read, POLLIN, 0}};
        int ready = poll(fds, wake_read >= 0 ? 2 : 1, -1);
        if (ready <= 0) {
            if (errno != EINTR) input_ended = true;  // the input cannot be waited on
            continue;
        }
        if (fds[1].revents & POLLIN) drain_wake_pipe();
        if (fds[0].revents & POLLNVAL) input_ended = true;  // no standard input at all
        else if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            char dropped[64];
            ssize_t n = read(STDIN_FILENO, dropped, sizeof dropped);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) input_ended = true;
        }
    }
}

}  // namespace

void terminal_start() {
    scripted = false;
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_settings) == 0) {
        raw_settings = saved_settings;
        cfmakeraw(&raw_settings);  // no echo, no line editing, no signal keys, no flow control, no CR mapping, no output processing
        raw_settings.c_cc[VMIN] = 1;
        raw_settings.c_cc[VTIME] = 0;
        have_saved = 1;
        raw_wanted = 1;
    }
    decoder = KeyDecoder{};
    decoder.shift_jis = output_form() == OutputForm::SHIFT_JIS;

    int fds[2];
    if (wake_read < 0 && pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wake_read = fds[0];
        wake_write = fds[1];
    }
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) install(sig, on_stop_signal, SA_RESTART);
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) install(sig, on_crash_signal, SA_RESETHAND | SA_NODEFER);
    install(SIGTSTP, on_terminal_stop, SA_RESTART);
    install(SIGCONT, on_continue, SA_RESTART);
    output_is_terminal = isatty(STDOUT_FILENO);
    known_size = window_size();
    install(SIGWINCH, on_window_change, SA_RESTART);
    static bool restore_at_exit = std::atexit(terminal_restore) == 0;
    (void)restore_at_exit;
    put_raw_mode();
}

void terminal_restore() {
    console_flush();
    raw_wanted = 0;
    put_back_settings();
}

std::uint16_t console_take_key() {
    if (decoded.empty()) {
        read_waiting_bytes();
        finish_waiting_sequence();
    }
    if (decoded.empty()) return 0;
    std::uint16_t key = decoded.front();
    decoded.pop_front();
    return key;
}

void console_wait_for_input() {
    console_flush();
    keep_window_usable();
    if (scripted || input_ended || pending_signal || repaint_pending || !decoded.empty()) return;
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_read, POLLIN, 0}};
    int ready = poll(fds, wake_read >= 0 ? 2 : 1, -1);
    if (ready > 0 && (fds[1].revents & POLLIN)) drain_wake_pipe();
}

WindowSize window_size() {
    winsize size{};
    if (!output_is_terminal || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
        return {SCREEN_ROWS, SCREEN_COLUMNS};
    return {size.ws_row, size.ws_col};
}

void keep_window_usable() {
    if (scripted || !output_is_terminal) {
        repaint_pending = 0;
        return;
    }
    WindowSize size = window_size();
    bool changed = repaint_pending || size.rows != known_size.rows || size.columns != known_size.columns;
    if (!changed && !too_small(size)) return;
    repaint_pending = 0;
    known_size = size;
    while (too_small(size)) {
        console_show_window_notice(size.rows, size.columns);
        if (!wait_for_window_change()) return;
        repaint_pending = 0;
        size = known_size = window_size();
    }
    console_repaint();
}

StopReason pending_stop() {
    switch (pending_signal) {
        case SIGHUP: return StopReason::HANGUP;
        case SIGINT: return StopReason::INTERRUPT;
        case SIGTERM: case SIGQUIT: return StopReason::TERMINATE;
        default: break;
    }
    return input_ended && decoded.empty() ? StopReason::INPUT_ENDED : StopReason::NONE;
}

void set_stop_handler(StopHandler handler) { stop_handler = handler; }

void handle_pending_stop() {
    StopReason reason = pending_stop();
    if (reason == StopReason::NONE) return;
    if (stop_handler) stop_handler(reason);
    // A handler that returns cannot make the stop go away: end as by default.
    default_stop_handler(reason);
}

void script_console_input(std::string_view terminal_bytes) {
    scripted = true;
    script.assign(terminal_bytes);
    input_ended = false;
    decoder = KeyDecoder{};
    decoder.shift_jis = output_form() == OutputForm::SHIFT_JIS;
    decoded.clear();
}

}  // namespace kel
