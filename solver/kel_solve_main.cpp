// kel-solve: the fewest moves for any problem of the game.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "solver/command_line.h"

int main(int argc, char** argv) {
    using namespace kel;
    std::vector<std::string_view> args(argv + 1, argv + argc);
    // Answers go out in large writes: before the input waits, and at the end.
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    const int exit_code = run_kel_solve(args, output_form_from_locale(), STDIN_FILENO, stdout, stderr);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "kel-solve: cannot write the output: %s\n", std::strerror(errno));
        return 1;
    }
    return exit_code;
}
