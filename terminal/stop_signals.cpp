#include "terminal/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <initializer_list>

#include "terminal/raw_mode.h"
#include "terminal/wake_pipe.h"

namespace kel {

namespace {

// What the output puts back before the terminal goes to the shell (its
// colours, the cursor); safe inside a signal handler.
void (*volatile output_give_back)() = nullptr;

void give_back_output() {
    if (output_give_back) output_give_back();
}

// A stop signal that came in, and the pipe that wakes the key wait for it.
volatile std::sig_atomic_t pending_signal = 0;
// The file status flags of standard output as found at start (-1: not
// read). Once a stop came in, output is written without blocking.
volatile std::sig_atomic_t output_flags = -1;
WakePipe stop_pipe;

// The input has reached its end (end of file, hang-up, an error), as the
// console input found it.
bool input_ended = false;
StopHandler stop_handler = nullptr;

void unblock(int sig) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

void on_stop_signal(int sig) {
    int saved_errno = errno;
    if (!pending_signal) pending_signal = sig;
    // From now on a write the terminal does not take comes back at once
    // instead of waiting (one already waiting is interrupted by this
    // signal), so saving never waits for the screen.
    if (output_flags >= 0) fcntl(STDOUT_FILENO, F_SETFL, output_flags | O_NONBLOCK);
    wake(stop_pipe);
    errno = saved_errno;
}

// SIGSEGV, SIGABRT, SIGUSR1 and every other signal that ends a program by
// default: put the terminal back, then die of the signal as if no handler
// were there (SA_RESETHAND | SA_NODEFER).
void on_ending_signal(int sig) {
    give_back_output();
    raw_mode_suspend();
    raise(sig);
}

void on_terminal_stop(int) {
    int saved_errno = errno;
    give_back_output();
    raw_mode_suspend();
    install_signal_handler(SIGTSTP, SIG_DFL, 0);
    unblock(SIGTSTP);
    raise(SIGTSTP);
    // Continued (SIGCONT has put raw mode back), or never stopped: an
    // orphaned process group ignores the stop, so raw mode goes back here too.
    install_signal_handler(SIGTSTP, on_terminal_stop, SA_RESTART);
    raw_mode_resume();
    errno = saved_errno;
}

// Dies of the signal that came, the terminal put back first; after the
// end of input, exit code 1 (the exit sends what the screens printed and
// then puts the terminal back, terminal_restore being registered with
// atexit).
[[noreturn]] void default_stop_handler(StopReason reason) {
    int sig = pending_signal;
    if (reason != StopReason::INPUT_ENDED && sig != 0) {
        give_back_output();
        raw_mode_end();
        restore_output_flags();
        install_signal_handler(sig, SIG_DFL, 0);
        unblock(sig);
        raise(sig);
    }
    std::exit(1);
}

}  // namespace

void set_output_give_back(void (*give_back)()) { output_give_back = give_back; }

void install_signal_handler(int sig, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(sig, &action, nullptr);
}

void stop_signals_start() {
    if (output_flags < 0) output_flags = fcntl(STDOUT_FILENO, F_GETFL);
    open_wake_pipe(stop_pipe);
    // No SA_RESTART for a stop: a write blocked on a terminal that reads
    // nothing comes back at once, and the stop is acted on.
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) install_signal_handler(sig, on_stop_signal, 0);
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF,
                    SIGIO, SIGPWR, SIGSYS, SIGTRAP, SIGSTKFLT})
        install_signal_handler(sig, on_ending_signal, SA_RESETHAND | SA_NODEFER);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
        install_signal_handler(sig, on_ending_signal, SA_RESETHAND | SA_NODEFER);
    // A file grown past the size limit is a failed write like any other.
    install_signal_handler(SIGXFSZ, SIG_IGN, 0);
    install_signal_handler(SIGTSTP, on_terminal_stop, SA_RESTART);
}

void restore_output_flags() {
    if (output_flags >= 0 && pending_signal) fcntl(STDOUT_FILENO, F_SETFL, output_flags);
}

StopReason pending_stop() {
    switch (pending_signal) {
        case SIGHUP: return StopReason::HANGUP;
        case SIGINT: return StopReason::INTERRUPT;
        case SIGTERM: return StopReason::TERMINATE;
        case SIGQUIT: return StopReason::QUIT;
        default: break;
    }
    return input_ended ? StopReason::INPUT_ENDED : StopReason::NONE;
}

bool stop_signal_pending() { return pending_signal != 0; }

int stop_wake_fd() { return stop_pipe.read_end; }

void note_input_end(bool ended) { input_ended = ended; }

bool input_has_ended() { return input_ended; }

void set_stop_handler(StopHandler handler) { stop_handler = handler; }

void handle_pending_stop() {
    StopReason reason = pending_stop();
    if (reason == StopReason::NONE) return;
    if (stop_handler) stop_handler(reason);
    // A handler that returns cannot make the stop go away: end as by default.
    default_stop_handler(reason);
}

}  // namespace kel
