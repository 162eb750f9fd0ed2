// A self-pipe: a byte written to it wakes a poll(2) on its read end, from
// normal code or from a signal handler.
#pragma once

namespace kel {

struct WakePipe {
    int read_end = -1;
    int write_end = -1;
};

// Opens the pipe (non-blocking, closed on exec) unless it is open; left
// closed (-1) when the system cannot.
void open_wake_pipe(WakePipe& pipe);
// Makes the read end readable. Safe inside a signal handler.
void wake(const WakePipe& pipe);
// Empties a wake pipe's read end (-1: nothing to do).
void drain_wake_pipe(int read_end);

}  // namespace kel
