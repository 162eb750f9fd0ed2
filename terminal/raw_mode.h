// Raw mode of the terminal on standard input: no echo, no line editing,
// no signal keys (Ctrl-C is an ordinary key), and the settings found at
// start put back on every way out.
#pragma once

namespace kel {

// Keeps the settings of standard input when it is a terminal and puts it
// into raw mode. Safe to call once at start.
void raw_mode_start();
// Puts the settings found back for good. Safe to call more than once.
void raw_mode_end();

// For a while (the job stopped, the program dying of a signal): the
// settings found back, raw mode still wanted. Safe inside a signal handler.
void raw_mode_suspend();
// Raw mode again, when it is still wanted and the program holds the
// terminal's foreground. Safe inside a signal handler.
void raw_mode_resume();

}  // namespace kel
