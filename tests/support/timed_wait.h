// Test helper: whether a process sleeps in one of the game's timed waits
// (clock_nanosleep or nanosleep) rather than in its key wait. Both show as
// the state S; the system call it sleeps in tells them apart.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

inline bool in_timed_wait(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/syscall";
    std::FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return false;  // unreadable: taken for the key wait, as before
    long number = -1;
    const bool read = std::fscanf(f, "%ld", &number) == 1;
    std::fclose(f);
    constexpr long NANOSLEEP = 35, CLOCK_NANOSLEEP = 230;  // x86-64
    return read && (number == NANOSLEEP || number == CLOCK_NANOSLEEP);
}
