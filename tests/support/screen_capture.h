// Test support: catches what the program writes and resets the game's
// global state between tests.
#pragma once

#include <string>

#include "terminal/console_output.h"
#include "tests/support/terminal_model.h"

namespace kel {

// While alive, console output goes into `written` (as the terminal would
// get it, UTF-8) and `cp932` (the program's own bytes) instead of stdout.
// Captures nest: when one ends, the one it interrupted takes the output again.
struct ScreenCapture {
    std::string written;
    std::string cp932;
    ScreenCapture() : outer(innermost) {
        innermost = this;
        capture_console_output(&cp932, &written);
    }
    ~ScreenCapture() {
        innermost = outer;
        if (outer) capture_console_output(&outer->cp932, &outer->written);
        else capture_console_output(nullptr, nullptr);
    }
    ScreenCapture(const ScreenCapture&) = delete;
    ScreenCapture& operator=(const ScreenCapture&) = delete;

    // The screen after everything written so far, on a blank terminal.
    TerminalModel screen(AmbiguousWidth width = AmbiguousWidth::NARROW) const {
        TerminalModel model;
        model.ambiguous = width;
        model_feed(model, written);
        return model;
    }
    void clear() {
        written.clear();
        cp932.clear();
    }

private:
    ScreenCapture* outer;
    static inline ScreenCapture* innermost = nullptr;
};

// Every global of the game back to its value at program start, with UTF-8
// output, no waits (units_per_second 0) and a fixed random seed. Keys the
// test scripts with script_console_input(); a test whose script runs out
// while the program waits for a key fails at once.
void reset_game_state();

}  // namespace kel
