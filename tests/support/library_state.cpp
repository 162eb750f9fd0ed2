/*
 * Resets the puzzle state, then the library and its files, and fixes the random seed so runs
 * repeat.
 */
#include "library/data_file.h"
#include "library/library.h"
#include "library/shared_data_file.h"
#include "tests/support/test_state.h"

namespace kel {

void reset_library_state() {
    reset_puzzle_state();
    reset_library();
    forget_loaded_file();
    close_shared_data_file();
    shared_data_file = SharedDataFile{};
    seed_random(12345);
}

}  // namespace kel
