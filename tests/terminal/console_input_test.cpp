#include "terminal/console_input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "terminal/key_decoder.h"
#include "terminal/keyboard.h"
#include "terminal/stop_signals.h"
#include "terminal/terminal_session.h"
#include "terminal/timing.h"
#include "tests/support/piped_stdin.h"

using namespace kel;

namespace {

// --- Standard input that is not a terminal, in a child process ---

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

// The wait after a lone Esc goes by the wait clock: on a clock that stands
// still the rest of the sequence is still awaited when it comes long after
// the Esc by the real one.
std::int64_t standing_clock() { return 0; }
void no_sleep(std::int64_t) {}
constexpr WaitClock STANDING{standing_clock, no_sleep};

TEST(ConsoleInputDeathTest, EscWaitIsMeasuredOnTheWaitClock) {
    EXPECT_EXIT(
        {
            int more = pipe_as_stdin("\x1b", true);
            terminal_start();
            set_clock_for_test(&STANDING);
            alarm(60);  // a wait that never ends fails instead of hanging
            if (fork() == 0) {
                usleep(10 * ESC_WAIT_MS * 1000);
                if (write(more, "[A", 2) != 2) _exit(1);
                _exit(0);
            }
            _exit(read_key() == 0xFF48 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
