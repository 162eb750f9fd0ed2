// The kel-solve command: arrangements (and "-" for rows from standard
// input), --census, --library [FILE], --help, --version.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/console_output.h"

namespace kel {

constexpr int EXIT_BAD_INPUT = 2;

// `args` are the words after the program's name; holders of --library are
// shown in `form`. Answers go to `out` as they are found, error lines to
// `err`; "-" reads its rows from `in`. Returns the exit code (0, or
// EXIT_BAD_INPUT after any bad input); a failed write is left for the
// caller to find on `out`.
int run_kel_solve(const std::vector<std::string_view>& args, OutputForm form, std::FILE* in, std::FILE* out,
                  std::FILE* err);

}  // namespace kel
