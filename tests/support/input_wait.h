// Test helper: whether a sleeping process sleeps waiting for input (the
// game's key wait) rather than in one of its timed waits. Both show as the
// state S; the system call it is in tells them apart.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>

#include <cstdio>
#include <string>

// The calls a wait for input sleeps in, by this machine's numbers (each
// only where the machine has it).
inline constexpr long INPUT_WAIT_CALLS[] = {
    SYS_read,
#ifdef SYS_poll
    SYS_poll,
#endif
#ifdef SYS_select
    SYS_select,
#endif
#ifdef SYS_pselect6
    SYS_pselect6,
#endif
#ifdef SYS_ppoll
    SYS_ppoll,
#endif
#ifdef SYS_epoll_wait
    SYS_epoll_wait,
#endif
#ifdef SYS_epoll_pwait
    SYS_epoll_pwait,
#endif
};

inline bool waits_for_input(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return true;  // unreadable: the sleep is taken for the key wait
    long number = -1;
    // "running" when it no longer sleeps: no number, no input wait.
    const bool read = std::fscanf(f, "%ld", &number) == 1;
    std::fclose(f);
    for (const long call : INPUT_WAIT_CALLS)
        if (read && number == call) return true;
    return false;
}
