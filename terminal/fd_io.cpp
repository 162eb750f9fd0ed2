/*
 * Loops on write(2) until nothing is left, sleeping in poll while the descriptor would block.
 */
#include "terminal/fd_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace kel {

bool write_all(int fd, std::string_view bytes, int wake_fd, bool (*give_up)()) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        // Saved because give_up may change errno, which the caller reads on failure.
        const int error = errno;
        if (error != EINTR && error != EAGAIN && error != EWOULDBLOCK) return false;
        if (give_up && give_up()) {
            errno = error;
            return false;
        }
        if (error == EINTR) continue;
        pollfd fds[2] = {{fd, POLLOUT, 0}, {wake_fd, POLLIN, 0}};
        // A readable wake_fd only ends the wait: write is tried again, and give_up is asked if
        // that fails too.
        if (poll(fds, wake_fd >= 0 ? 2 : 1, -1) < 0 && errno != EINTR) return false;
    }
    return true;
}

}  // namespace kel
