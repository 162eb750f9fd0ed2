#include "terminal/console_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string_view>

#include "terminal/keyboard.h"

using namespace kel;

namespace {

// --- Standard input that is not a terminal, in a child process ---

// Standard input becomes a pipe holding `bytes`; returns its write end,
// already closed (input ended) unless `keep_open`.
int pipe_as_stdin(std::string_view bytes, bool keep_open) {
    int fds[2];
    if (pipe(fds) != 0) _exit(90);
    if (write(fds[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) _exit(91);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    if (!keep_open) {
        close(fds[1]);
        return -1;
    }
    return fds[1];
}

[[noreturn]] void exit_with_reason(StopReason reason) { _exit(10 + static_cast<int>(reason)); }
void returning_handler(StopReason) {}

int exit_code_of(StopReason reason) { return 10 + static_cast<int>(reason); }

TEST(ConsoleInputDeathTest, PipedInputGivesItsKeysThenEnds) {
    EXPECT_EXIT(
        {
            pipe_as_stdin("a\x1b[A\xe3\x81\x82\x1b", false);
            terminal_start();
            set_stop_handler(nullptr);
            if (read_key() != 'a' || read_key() != 0xFF48 || read_key() != 0x82A0 || read_key() != 27) _exit(3);
            read_key();  // input has ended: the default stop ends with exit code 1
            _exit(4);
        },
        ::testing::ExitedWithCode(1), "");
}

TEST(ConsoleInputDeathTest, EscWaitsForTheRestOfASequence) {
    EXPECT_EXIT(
        {
            int more = pipe_as_stdin("\x1b", true);
            terminal_start();
            if (read_key() != 27) _exit(3);
            // Both parts already waiting: one key.
            if (write(more, "\x1b", 1) != 1 || write(more, "[B", 2) != 2) _exit(4);
            if (read_key() != 0xFF50) _exit(5);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ConsoleInputDeathTest, StopsReachTheHandlerWithTheirReason) {
    struct Case {
        int signal;
        StopReason reason;
    };
    const Case cases[] = {
        {SIGTERM, StopReason::TERMINATE}, {SIGQUIT, StopReason::QUIT},  {SIGHUP, StopReason::HANGUP},
        {SIGINT, StopReason::INTERRUPT},  {0, StopReason::INPUT_ENDED},
    };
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

TEST(ConsoleInputDeathTest, SignalWakesTheKeyWait) {
    EXPECT_EXIT(
        {
            pipe_as_stdin("", true);
            terminal_start();
            set_stop_handler(exit_with_reason);
            alarm(60);  // a wait that never wakes fails instead of hanging
            pid_t waiting = getpid();
            if (fork() == 0) {
                usleep(100 * 1000);
                kill(waiting, SIGTERM);
                _exit(0);
            }
            read_key();
            _exit(4);
        },
        ::testing::ExitedWithCode(exit_code_of(StopReason::TERMINATE)), "");
}

TEST(ConsoleInputDeathTest, DefaultStopDiesOfTheSignal) {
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

TEST(ConsoleInputDeathTest, HandlerThatReturnsStillEndsTheProgram) {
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
