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
// The file status flags of standard output as found at start (-1: not
// read). Once a stop came in, output is written without blocking.
volatile std::sig_atomic_t output_flags = -1;
int wake_read = -1;
int wake_write = -1;

bool input_ended = false;
StopHandler stop_handler = nullptr;

// The window: a resize or a resume that came in and wants a repaint, and
// the size the screen was last drawn for.
volatile std::sig_atomic_t repaint_pending = 0;
// The pipe that wakes the key wait for it; the stops have their own.
int window_wake_read = -1;
int window_wake_write = -1;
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

// Makes the key wait return through the pipe `fd`. Safe inside a signal
// handler.
void wake_key_wait(int fd) {
    if (fd >= 0) {
        char byte = 1;
        [[maybe_unused]] ssize_t n = write(fd, &byte, 1);
    }
}

void drain_pipe(int fd) {
    char bytes[16];
    while (fd >= 0 && read(fd, bytes, sizeof bytes) > 0) {}
}

// Sleeps in poll(2) until standard input may have bytes, a stop or a
// window change came in; true when the input is readable (or at its end).
bool sleep_for_input(int& poll_error) {
    pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0}, {wake_read, POLLIN, 0}, {window_wake_read, POLLIN, 0}};
    int ready = poll(fds, 3, -1);
    poll_error = ready < 0 ? errno : 0;
    if (ready <= 0) return false;
    if (fds[1].revents & POLLIN) drain_pipe(wake_read);
    if (fds[2].revents & POLLIN) drain_pipe(window_wake_read);
    return (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void on_stop_signal(int sig) {
    int saved_errno = errno;
    if (!pending_signal) pending_signal = sig;
    // From now on a write the terminal does not take comes back at once
    // instead of waiting (one already waiting is interrupted by this
    // signal), so saving never waits for the screen.
    if (output_flags >= 0) fcntl(STDOUT_FILENO, F_SETFL, output_flags | O_NONBLOCK);
    wake_key_wait(wake_write);
    errno = saved_errno;
}

void on_window_change(int) {
    int saved_errno = errno;
    repaint_pending = 1;
    wake_key_wait(window_wake_write);
    errno = saved_errno;
}

// SIGSEGV, SIGABRT, SIGUSR1 and every other signal that ends a program by
// default: put the terminal back, then die of the signal as if no handler
// were there (SA_RESETHAND | SA_NODEFER).
void on_ending_signal(int sig) {
    console_give_back_in_signal();
    put_back_settings();
    raise(sig);
}

void on_terminal_stop(int) {
    int saved_errno = errno;
    console_give_back_in_signal();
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
    wake_key_wait(window_wake_write);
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
        int poll_error = 0;
        if (sleep_for_input(poll_error)) {
            char dropped[64];
            ssize_t n = read(STDIN_FILENO, dropped, sizeof dropped);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) input_ended = true;
        } else if (poll_error != 0 && poll_error != EINTR) {
            input_ended = true;  // the input cannot be waited on
        }
    }
}

}  // namespace

void terminal_start() {
    scripted = false;
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_settings) == 0) {
        raw_settings = saved_settings;
        cfmakeraw(&raw_settings);  // no echo, no line editing, no signal keys, no flow control, no CR mapping, no
                                   // output processing
        raw_settings.c_cc[VMIN] = 1;
        raw_settings.c_cc[VTIME] = 0;
        have_saved = 1;
        raw_wanted = 1;
    }
    decoder = KeyDecoder{};
    decoder.shift_jis = output_form() == OutputForm::SHIFT_JIS;

    if (output_flags < 0) output_flags = fcntl(STDOUT_FILENO, F_GETFL);
    int fds[2];
    if (wake_read < 0 && pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wake_read = fds[0];
        wake_write = fds[1];
    }
    if (window_wake_read < 0 && pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        window_wake_read = fds[0];
        window_wake_write = fds[1];
    }
    // No SA_RESTART for a stop: a write blocked on a terminal that reads
    // nothing comes back at once, and the stop is acted on.
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) install(sig, on_stop_signal, 0);
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF,
                    SIGIO, SIGPWR, SIGSYS, SIGTRAP, SIGSTKFLT})
        install(sig, on_ending_signal, SA_RESETHAND | SA_NODEFER);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) install(sig, on_ending_signal, SA_RESETHAND | SA_NODEFER);
    // A file grown past the size limit is a failed write like any other.
    install(SIGXFSZ, SIG_IGN, 0);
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
    console_give_back();
    raw_wanted = 0;
    put_back_settings();
    // Standard output may share its open file with the shell's terminal.
    if (output_flags >= 0 && pending_signal) fcntl(STDOUT_FILENO, F_SETFL, output_flags);
}

std::uint16_t console_take_key() {
    // A stop is acted on before the next key, however many keys keep coming.
    if (pending_signal) handle_pending_stop();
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
    int poll_error = 0;
    sleep_for_input(poll_error);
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
        case SIGTERM: return StopReason::TERMINATE;
        case SIGQUIT: return StopReason::QUIT;
        default: break;
    }
    return input_ended && decoded.empty() ? StopReason::INPUT_ENDED : StopReason::NONE;
}

bool stop_signal_pending() { return pending_signal != 0; }

int stop_wake_fd() { return wake_read; }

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
