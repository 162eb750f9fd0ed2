// Stops from outside, as far as the output needs them: whether a stop
// signal came in, and the pipe it makes readable, so that a write the
// terminal does not take gives way to the stop instead of waiting for ever.
#pragma once

namespace kel {

// A stop signal came in: waits (the key wait, the pauses) end at once and
// output no longer waits for the terminal.
bool stop_signal_pending();
// Readable once a stop signal came in (the pipe the key wait sleeps on);
// -1 before terminal_start.
int stop_wake_fd();

}  // namespace kel
