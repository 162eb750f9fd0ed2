/*
 * Resets the terminal state, then gives play a default PlayState.
 */
#include "puzzle/play_state.h"
#include "tests/support/test_state.h"

namespace kel {

void reset_puzzle_state() {
    reset_terminal_state();
    play = PlayState{};
}

}  // namespace kel
