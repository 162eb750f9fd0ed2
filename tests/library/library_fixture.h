// Test helpers: libraries built by hand, problem by problem.
#pragma once

#include <string>
#include <string_view>

#include "library/library.h"

using namespace kel;

// Appends a problem with the given record, holder and solution; keeps
// records_total right. Returns its number.
inline int add_problem(std::string_view digits, int record = 0, std::string_view holder = "",
                       std::string_view solution = "") {
    int n = ++library.problem_count;
    Problem& p = library.problems[n];
    p.digits = std::string(digits);
    p.record = static_cast<std::uint16_t>(record);
    p.holder = std::string(holder);
    p.solution = std::string(solution);
    library.records_total += record;
    return n;
}

// A library of `count` problems, every one solved in `record` moves
// except, when `open_last`, the last one.
inline void fill_library(int count, int record, bool open_last) {
    for (int n = 1; n <= count; ++n) add_problem("6482019375", open_last && n == count ? 0 : record);
}

inline bool is_playable_problem(const std::string& digits) {
    if (digits.size() != 10 || digits.front() == '0' || digits.back() == '0') return false;
    for (char c = '0'; c <= '9'; ++c)
        if (digits.find(c) == std::string::npos) return false;
    return true;
}
