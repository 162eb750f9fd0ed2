/*
 * Runs the terminal's stop handling inside gtest death tests, where each child process gets a pipe
 * as input, starts the terminal, chooses a stop handler and then reads a key. How the child dies
 * is the result: a handler's exit code, a fatal signal, or 4 when read_key returns although a stop
 * was due.
 */
#include "terminal/stop_signals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include "terminal/keyboard.h"
#include "terminal/terminal_session.h"
#include "tests/support/piped_stdin.h"

using namespace kel;

namespace {

// --- In a child process, standard input a pipe ---

[[noreturn]] void exit_with_reason(StopReason reason) { _exit(10 + static_cast<int>(reason)); }
void returning_handler(StopReason) {}

// Mirrors exit_with_reason; the offset of 10 keeps a reason's code apart from the 1 and 4 used
// here, as long as no reason is negative.
int exit_code_of(StopReason reason) { return 10 + static_cast<int>(reason); }

TEST(StopSignalsDeathTest, StopsReachTheHandlerWithTheirReason) {
    struct Case {
        int signal;
        StopReason reason;
    };
    const Case cases[] = {
        {SIGTERM, StopReason::TERMINATE}, {SIGQUIT, StopReason::QUIT},  {SIGHUP, StopReason::HANGUP},
        {SIGINT, StopReason::INTERRUPT},  {0, StopReason::INPUT_ENDED},
    };
    // Signal 0 stands for no signal: nothing is raised, and the empty input itself must produce
    // INPUT_ENDED.
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                pipe_as_stdin("", c.signal != 0);
                terminal_start();
                set_stop_handler(exit_with_reason);
                if (c.signal) raise(c.signal);
                read_key();
                _exit(4);
            },
            ::testing::ExitedWithCode(exit_code_of(c.reason)), "")
            << c.signal;
    }
}

TEST(StopSignalsDeathTest, SignalWakesTheKeyWait) {
    EXPECT_EXIT(
        {
            pipe_as_stdin("", true);
            terminal_start();
            set_stop_handler(exit_with_reason);
            alarm(60);  // a wait that never wakes fails instead of hanging
            pid_t waiting = getpid();
            if (fork() == 0) {
                // Gives the parent time to block in read_key, so the signal arrives during the
                // wait and not before it.
                usleep(100 * 1000);
                kill(waiting, SIGTERM);
                // Leaves without running the exit handlers or flushing the stdio buffers copied
                // from the parent.
                _exit(0);
            }
            read_key();
            _exit(4);
        },
        ::testing::ExitedWithCode(exit_code_of(StopReason::TERMINATE)), "");
}

TEST(StopSignalsDeathTest, DefaultStopDiesOfTheSignal) {
    // KilledBySignal rejects every normal exit, so a stop turned into an exit code would fail too.
    EXPECT_EXIT(
        {
            pipe_as_stdin("", true);
            terminal_start();
            set_stop_handler(nullptr);
            raise(SIGTERM);
            read_key();
            _exit(4);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

TEST(StopSignalsDeathTest, HandlerThatReturnsStillEndsTheProgram) {
    EXPECT_EXIT(
        {
            pipe_as_stdin("", false);
            terminal_start();
            set_stop_handler(returning_handler);
            read_key();
            _exit(4);
        },
        ::testing::ExitedWithCode(1), "");
}

}  // namespace
