// Test support: standard output as a packet socket, so that every write(2)
// the program makes arrives as one packet of its own and the writes can be
// counted and compared byte for byte.
#pragma once

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "terminal/console_output.h"

namespace kel {

struct WriteRecorder {
    int reader = -1;
    int saved_stdout = -1;

    WriteRecorder() {
        capture_console_output(nullptr, nullptr);
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds) != 0) return;
        int size = 1 << 20;
        setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        std::fflush(stdout);
        saved_stdout = dup(STDOUT_FILENO);
        dup2(fds[1], STDOUT_FILENO);
        close(fds[1]);
        reader = fds[0];
        fcntl(reader, F_SETFL, fcntl(reader, F_GETFL) | O_NONBLOCK);
    }
    ~WriteRecorder() {
        console_flush();
        if (saved_stdout >= 0) {
            dup2(saved_stdout, STDOUT_FILENO);
            close(saved_stdout);
        }
        if (reader >= 0) close(reader);
    }
    WriteRecorder(const WriteRecorder&) = delete;
    WriteRecorder& operator=(const WriteRecorder&) = delete;

    // The writes made since the last call, one string each.
    std::vector<std::string> writes() {
        std::vector<std::string> packets;
        std::vector<char> buffer(1 << 20);
        for (;;) {
            ssize_t n = recv(reader, buffer.data(), buffer.size(), 0);
            if (n < 0) break;
            packets.emplace_back(buffer.data(), static_cast<std::size_t>(n));
        }
        return packets;
    }
};

}  // namespace kel
