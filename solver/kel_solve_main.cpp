// kel-solve: the fewest moves for any problem of the game.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "solver/command_line.h"

int main(int argc, char** argv) {
    using namespace kel;
    std::vector<std::string_view> args(argv + 1, argv + argc);
    const int exit_code = run_kel_solve(args, output_form_from_locale(), stdin, stdout, stderr);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "kel-solve: cannot write the output: %s\n", std::strerror(errno));
        return 1;
    }
    return exit_code;
}
