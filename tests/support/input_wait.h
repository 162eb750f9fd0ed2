// Test helper: whether a sleeping process sleeps waiting for input (the
// game's key wait) rather than in one of its timed waits. Both show as the
// state S; the system call it is in tells them apart.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

inline bool waits_for_input(pid_t pid) {
#if !defined(__x86_64__)
    (void)pid;
    return true;  // the numbers below are x86-64's: any sleep is taken for the key wait
#else
    const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return true;  // unreadable: the sleep is taken for the key wait
    long number = -1;
    // "running" when it no longer sleeps: no number, no input wait.
    const bool read = std::fscanf(f, "%ld", &number) == 1;
    std::fclose(f);
    // x86-64: read, poll, select, pselect6, ppoll, epoll_wait, epoll_pwait
    constexpr long INPUT_WAITS[] = {0, 7, 23, 270, 271, 232, 281};
    for (const long call : INPUT_WAITS)
        if (read && number == call) return true;
    return false;
#endif
}
