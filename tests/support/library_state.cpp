#include "library/library.h"
#include "tests/support/test_state.h"

namespace kel {

void reset_library_state() {
    reset_puzzle_state();
    reset_library();
    seed_random(12345);
}

}  // namespace kel
