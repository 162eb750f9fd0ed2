// The kel-solve command: arrangements (and "-" for rows from standard
// input, --echo to repeat each one), --census, --library [FILE], --help,
// --version.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/charset.h"

namespace kel {

constexpr int EXIT_BAD_INPUT = 2;
constexpr int EXIT_WRONG_RECORD = 1;  // --library: a record that cannot be right

// `args` are the words after the program's name; `form` is the locale's
// encoding, of the arguments and rows as of the holders and texts shown.
// Answers go to `out`, error lines to `err`; "-" reads its rows from the
// file descriptor `in`, and `out` is flushed whenever no more of them are
// waiting there. Returns the exit code (0, EXIT_BAD_INPUT after any
// bad input, EXIT_WRONG_RECORD); a failed write is left for the caller to
// find on `out`.
int run_kel_solve(const std::vector<std::string_view>& args, OutputForm form, int in, std::FILE* out, std::FILE* err);

}  // namespace kel
