// Benchmark helpers: the real `kel` in a pseudo-terminal, its path in the
// environment variable KEL_BINARY (as bench/run.sh sets it), started in a
// folder of its own.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/e2e/pty_session.h"

namespace game_session {

using Clock = std::chrono::steady_clock;

// Absolute, since the game starts in a folder of its own.
inline std::string kel_binary() {
    const char* path = std::getenv("KEL_BINARY");
    char* absolute = realpath(path != nullptr ? path : "build/kel", nullptr);
    std::string result = absolute != nullptr ? absolute : "";
    std::free(absolute);
    return result;
}

struct Folder : TempFolder {
    Folder() : TempFolder("kel-bench") {}
};

inline bool start_game(PtySession& session, const std::string& folder, std::vector<std::string> args) {
    PtyLaunch launch;
    launch.binary = kel_binary();
    launch.args = std::move(args);
    launch.environment = {"LANG=C.UTF-8", "TERM=xterm", "PATH=/usr/bin:/bin"};
    launch.directory = folder;
    return pty_launch(session, launch);
}

// Reads until the output holds `marker` (false after 10 s without it).
// Waiting for a text rather than for a quiet spell keeps keys from
// arriving before the game is ready for them on a busy machine.
inline bool read_until(PtySession& session, std::string_view marker) {
    std::string got;
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline && !session.output_ended) {
        got += pty_read(session, 100);
        if (got.find(marker) != std::string::npos) return true;
    }
    return false;
}

// Reads until the output ends with `tail`; the number of bytes read, 0
// after 10 s without it.
inline std::size_t read_until_tail(PtySession& session, std::string_view tail) {
    std::string got;
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline && !session.output_ended) {
        got += pty_read(session, 100);
        if (got.size() >= tail.size() && got.compare(got.size() - tail.size(), tail.size(), tail) == 0)
            return got.size();
    }
    return 0;
}

// The main menu's prompt, as the terminal gets it in UTF-8.
inline constexpr std::string_view MAIN_MENU = "\xe3\x83\xa1\xe3\x83\x8b\xe3\x83\xa5\xe3\x83\xbc";  // "メニュー"
// The end of every move's output, and of the start of play: the cursor
// shown for the key wait (at row 24, column 48, after the counter line).
inline constexpr std::string_view COUNTER_LINE_END = "\x1b[?25h";

// Waits until the game sleeps in its key wait: a key sent while it still
// finishes a move would be dropped with the keys typed ahead.
inline bool wait_for_key_wait(PtySession& session) {
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!pty_sleeping(session)) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return true;
}

}  // namespace game_session
