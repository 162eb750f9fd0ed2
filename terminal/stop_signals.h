// Stops from outside and what the program does about them. A stop signal
// (SIGTERM, SIGHUP, SIGINT, SIGQUIT) or the end of input is only noted
// when it comes; the key wait and the pauses then hand it to the stop
// handler, in normal code. The signals that end a program at once put the
// terminal back first, and a stop of the job (SIGTSTP) leaves raw mode
// for its time.
#pragma once

namespace kel {

enum class StopReason { NONE, INPUT_ENDED, HANGUP, TERMINATE, INTERRUPT, QUIT };

// Opens the stop pipe and installs the handlers. Safe to call once at start.
void stop_signals_start();
// Standard output's file status flags as found at start, once a stop
// made its writes non-blocking (the open file may be the shell's too).
void restore_output_flags();

// A stop that came in (a signal from outside, or the end of input), not
// yet handled; a signal comes first.
StopReason pending_stop();
// A stop signal came in: waits (the key wait, the pauses) end at once and
// output no longer waits for the terminal.
bool stop_signal_pending();
// Readable once a stop signal came in (the pipe the key wait sleeps on);
// -1 before stop_signals_start.
int stop_wake_fd();
// Said by the console input: it has reached its end (end of file, hang-up,
// an error; false again when a test scripts new input). The key wait hands
// the end on only once no key is left waiting.
void note_input_end(bool ended);
bool input_has_ended();

// Called by the key wait and the pauses when a stop is pending. The
// default puts the terminal back and ends with exit code 1 (a signal:
// re-raised).
using StopHandler = void (*)(StopReason reason);
void set_stop_handler(StopHandler handler);
void handle_pending_stop();  // runs the handler if a stop is pending

// What the handlers of the signals that end the program or stop the job,
// and the default stop handler, call first to put the output's state back
// on the terminal (its colours, the cursor); safe inside a signal handler.
void set_output_give_back(void (*give_back)());

// sigaction with an empty mask.
void install_signal_handler(int sig, void (*handler)(int), int flags);

}  // namespace kel
