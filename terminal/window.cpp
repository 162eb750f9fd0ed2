#include "terminal/window.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "terminal/console_input.h"
#include "terminal/console_output.h"
#include "terminal/raw_mode.h"
#include "terminal/screen_image.h"
#include "terminal/stop_signals.h"

namespace kel {

namespace {

// A resize or a resume that came in and wants a repaint, and the size the
// screen was last drawn for.
volatile std::sig_atomic_t repaint_pending = 0;
bool output_is_terminal = false;
WindowSize known_size{SCREEN_ROWS, SCREEN_COLUMNS};

void on_window_change(int) {
    int saved_errno = errno;
    repaint_pending = 1;
    wake_key_wait();
    errno = saved_errno;
}

void on_continue(int) {
    int saved_errno = errno;
    raw_mode_resume();
    // The shell has written over the screen meanwhile.
    repaint_pending = 1;
    wake_key_wait();
    errno = saved_errno;
}

bool too_small(const WindowSize& size) { return size.rows < SCREEN_ROWS || size.columns < SCREEN_COLUMNS; }

// While the notice stands: waits for the window to change, dropping what
// is typed meanwhile. False when a stop came in (a signal, end of input).
bool wait_for_window_change() {
    for (;;) {
        if (stop_signal_pending() || input_has_ended()) return false;
        if (repaint_pending) return true;
        console_drop_input();
    }
}

}  // namespace

void window_start() {
    install_signal_handler(SIGCONT, on_continue, SA_RESTART);
    output_is_terminal = isatty(STDOUT_FILENO);
    known_size = window_size();
    install_signal_handler(SIGWINCH, on_window_change, SA_RESTART);
}

WindowSize window_size() {
    winsize size{};
    if (!output_is_terminal || ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
        return {SCREEN_ROWS, SCREEN_COLUMNS};
    return {size.ws_row, size.ws_col};
}

void keep_window_usable() {
    if (console_input_scripted() || !output_is_terminal) {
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

}  // namespace kel
