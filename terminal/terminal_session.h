// The run's hold on the terminal: taken at start, given back on every way
// out.
#pragma once

namespace kel {

// Installs the stop signals' and the window's handlers, starts the console
// input and puts standard input into raw mode when it is a terminal.
// Safe to call once at start.
void terminal_start();
// Sends what the screens printed, then restores the settings
// terminal_start found. Safe to call more than once; also runs at exit.
void terminal_restore();

}  // namespace kel
