#include "terminal/raw_mode.h"

#include <termios.h>
#include <unistd.h>

#include <csignal>

namespace kel {

namespace {

// Touched by signal handlers, hence the plain flags.
termios saved_settings{};
termios raw_settings{};
volatile std::sig_atomic_t have_saved = 0;  // stdin is a terminal and was saved
volatile std::sig_atomic_t raw_wanted = 0;  // raw mode belongs on while running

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

}  // namespace

void raw_mode_start() {
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_settings) == 0) {
        raw_settings = saved_settings;
        cfmakeraw(&raw_settings);  // no echo, no line editing, no signal keys, no flow control, no CR mapping, no
                                   // output processing
        raw_settings.c_cc[VMIN] = 1;
        raw_settings.c_cc[VTIME] = 0;
        have_saved = 1;
        raw_wanted = 1;
    }
    raw_mode_resume();
}

void raw_mode_end() {
    raw_wanted = 0;
    raw_mode_suspend();
}

void raw_mode_suspend() {
    if (have_saved) set_terminal(saved_settings);
}

void raw_mode_resume() {
    if (have_saved && raw_wanted && tcgetpgrp(STDIN_FILENO) == getpgrp()) set_terminal(raw_settings);
}

}  // namespace kel
