// Test support: runs a screen in this process with its keys from a script,
// handed over one step at a time and only when the program waits for a key,
// as a player types after looking at the screen. The keys of one step come
// together, so the program may drop or combine them as it would typed-ahead
// keys; a key of a later step is never waiting before its time.
//
//   ScriptedRun run = run_with_keys(problem_menu, {KEY_DOWN_BYTES, KEY_ESC_BYTES});
//   ASSERT_TRUE(run.finished);
//   EXPECT_TRUE(model_reads(run_screen(run), 8, 5, "★問題メニュー"));
//
// A screen that asks for a key after the last step ends the test process
// with a message, as it would wait for ever at a real keyboard; so does one
// that ends the program (those paths belong to the end-to-end tests).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/support/terminal_model.h"

namespace kel {

// The terminal bytes of one step, and what the screen must show once the
// program asks for the step after it (row 0: no check).
struct KeyStep {
    std::string keys;
    int row = 0;
    int column = 0;
    std::string text;
};

struct ScriptedRun {
    // Every step handed over, each once the screen showed what the step
    // before asked for and the cursor, and the screen returned.
    bool finished = false;
    std::string written;  // the output of the run, as the terminal gets it
    // The screen at each key wait, before that wait's step was handed over.
    std::vector<TerminalModel> at_waits;
};

ScriptedRun run_with_keys(const std::function<void()>& screen, const std::vector<KeyStep>& steps);
// One key (or keys typed together) a step, with no screen checks.
ScriptedRun run_with_keys(const std::function<void()>& screen, const std::vector<std::string>& keys);

// The run's output on a blank terminal.
TerminalModel run_screen(const ScriptedRun& run, AmbiguousWidth width = AmbiguousWidth::NARROW);

// The play row as digits, "0" for 10.
std::string play_row_digits();

// Terminal bytes of the keys.
inline const std::string KEY_UP_BYTES = "\x1b[A";
inline const std::string KEY_DOWN_BYTES = "\x1b[B";
inline const std::string KEY_RIGHT_BYTES = "\x1b[C";
inline const std::string KEY_LEFT_BYTES = "\x1b[D";
inline const std::string KEY_ENTER_BYTES = "\r";
inline const std::string KEY_ESC_BYTES = "\x1b";

}  // namespace kel
