// Platform input: the real terminal (raw mode and its restoring), key
// sequences decoded into the raw key codes, waiting in the kernel, and the
// ways input can end (end of file, hang-up, a stop signal).
#pragma once

#include <cstdint>
#include <string_view>

#include "terminal/stop_signals.h"

namespace kel {

// Puts standard input into raw mode when it is a terminal and installs the
// signal handlers that restore it. Safe to call once at start.
void terminal_start();
// Restores the settings terminal_start found. Safe to call more than once.
void terminal_restore();

// Next raw key code (the console source of the keyboard layer): 0 when
// no key is waiting. Never blocks, except for the short wait that tells a
// lone Esc from the start of a key sequence.
std::uint16_t console_take_key();
// Blocks in poll(2) until input may be there (or a stop is pending).
void console_wait_for_input();

enum class StopReason { NONE, INPUT_ENDED, HANGUP, TERMINATE, INTERRUPT, QUIT };
// A stop that came in (end of input or a signal from outside), not yet handled.
StopReason pending_stop();

// Called by the key wait and the pauses when a stop is pending. The default restores the
// terminal and ends with exit code 1 (a signal: re-raised).
using StopHandler = void (*)(StopReason reason);
void set_stop_handler(StopHandler handler);
void handle_pending_stop();  // runs the handler if a stop is pending

// The window's size (TIOCGWINSZ); 80x24 when standard output is not a
// terminal.
struct WindowSize {
    int rows;
    int columns;
};
WindowSize window_size();

// After a resize or a resume (SIGWINCH, SIGCONT, or a size found changed):
// repaints the screen image. While the window is smaller than 80x24 it
// shows the notice instead and waits, dropping typed keys, until the
// window is large enough (then repaints) or a stop comes in. Called by
// the key wait, and once at start-up before the first screen.
void keep_window_usable();

// Tests: the console reads these terminal bytes instead of standard input,
// all of them already waiting; after them input has ended.
void script_console_input(std::string_view terminal_bytes);

}  // namespace kel
