#include <cstdio>

#include "game/main_loop.h"
#include "library/shared_data_file.h"

// The shared library the build names (empty: none).
#ifndef KEL_SHARED_DATA_FILE
#define KEL_SHARED_DATA_FILE ""
#endif

int main(int argc, char** argv) {
    // First of all, before the locale, the terminal or the command line is
    // looked at: the one use of a group the program was installed with.
    if (!kel::open_shared_data_file(KEL_SHARED_DATA_FILE)) {
        std::fputs("kel: the group it was installed with cannot be given up; not starting\n", stderr);
        return 1;
    }
    return kel::run_game(argc, argv);
}
