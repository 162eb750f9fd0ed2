// Platform input: the bytes of standard input (or of a test's script)
// decoded into the raw key codes and queued, and the wait in the kernel
// until more may be there. Raw mode is terminal/raw_mode.h; what ends the
// input from outside is terminal/stop_signals.h.
#pragma once

#include <cstdint>
#include <string_view>

namespace kel {

// Fresh decoder for the output form's encoding, the pipe that wakes the
// key wait. Safe to call once at start.
void console_input_start();

// Next raw key code (the console source of the keyboard layer): 0 when
// no key is waiting. Never blocks, except for the short wait that tells a
// lone Esc from the start of a key sequence, measured on the wait clock
// (terminal/timing.h).
std::uint16_t console_take_key();
// Blocks in poll(2) until input may be there (or a stop is pending, or
// the key wait was woken).
void console_wait_for_input();
// Makes the key wait return (a change of the window came in). Safe inside
// a signal handler.
void wake_key_wait();

// For the window's notice: sleeps as the key wait does and drops the bytes
// that came meanwhile.
void console_drop_input();

// Tests: the console reads these terminal bytes instead of standard input,
// all of them already waiting; after them input has ended.
void script_console_input(std::string_view terminal_bytes);
bool console_input_scripted();

}  // namespace kel
