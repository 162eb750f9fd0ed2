// Test helper: waits until a child game process shows what a test expects
// on its screen and sleeps in its key wait again, so the next key is typed
// neither too early (lost to a drain, or read with an Esc) nor too late.
#pragma once

#include <unistd.h>

#include <ctime>
#include <functional>

#include "tests/game/key_session.h"

// `read_screen` takes in the child's output so far; `shown` tells whether
// the screen reads as expected. `sleeps` is the child's count of sleeps at
// the last key wait met. False when the child ended or `seconds` went by.
inline bool wait_for_screen_and_key_wait(pid_t pid, long& sleeps, const std::function<void()>& read_screen,
                                         const std::function<bool()>& shown, int seconds) {
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        read_screen();
        char state;
        long now;
        if (!key_session_detail::child_status(pid, state, now) || state == 'Z') return false;
        if (state == 'S' && now > sleeps && shown()) {
            sleeps = now;
            return true;
        }
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        if (t.tv_sec - start.tv_sec > seconds) return false;
        usleep(200);
    }
}
