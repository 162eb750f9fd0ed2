/*
 * Turns wake-ups into bytes in a non-blocking pipe: a full pipe drops one without harm, being
 * readable already, and draining ends at the first read that yields nothing.
 */
#include "terminal/wake_pipe.h"

#include <fcntl.h>
#include <unistd.h>

namespace kel {

void open_wake_pipe(WakePipe& pipe) {
    int fds[2];
    if (pipe.read_end < 0 && pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        pipe.read_end = fds[0];
        pipe.write_end = fds[1];
    }
}

void wake(const WakePipe& pipe) {
    if (pipe.write_end >= 0) {
        char byte = 1;
        [[maybe_unused]] ssize_t n = write(pipe.write_end, &byte, 1);
    }
}

void drain_wake_pipe(int read_end) {
    char bytes[16];
    while (read_end >= 0 && read(read_end, bytes, sizeof bytes) > 0) {}
}

}  // namespace kel
