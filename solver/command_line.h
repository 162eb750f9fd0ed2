// The kel-solve command: arrangements, --census, --library [FILE], --help.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "terminal/console_output.h"

namespace kel {

constexpr int EXIT_BAD_INPUT = 2;

struct CommandResult {
    int exit_code = 0;
    std::string out;  // for standard output; empty after bad input
    std::string err;  // one line for standard error after bad input
};

// `args` are the words after the program's name; holders of --library are
// shown in `form`.
CommandResult run_kel_solve(const std::vector<std::string_view>& args, OutputForm form);

}  // namespace kel
