// Test helper for child processes (death tests): standard input becomes a
// pipe that holds `bytes`. Returns the pipe's write end, or -1 when it was
// closed at once (the input has ended after the bytes).
#pragma once

#include <unistd.h>

#include <string_view>

inline int pipe_as_stdin(std::string_view bytes, bool keep_open) {
    int fds[2];
    if (pipe(fds) != 0) _exit(90);
    if (write(fds[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) _exit(91);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    if (!keep_open) {
        close(fds[1]);
        return -1;
    }
    return fds[1];
}
