// kel-solve: the fewest moves for any problem of the game.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "solver/command_line.h"

int main(int argc, char** argv) {
    using namespace kel;
    std::vector<std::string_view> args(argv + 1, argv + argc);
    const CommandResult result = run_kel_solve(args, output_form_from_locale());
    std::fwrite(result.err.data(), 1, result.err.size(), stderr);
    std::fwrite(result.out.data(), 1, result.out.size(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "kel-solve: cannot write the output: %s\n", std::strerror(errno));
        return 1;
    }
    return result.exit_code;
}
