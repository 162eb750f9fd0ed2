/*
 * Resets the library state, then empties the last record name.
 */
#include "game/completion.h"
#include "game/play.h"
#include "tests/support/test_state.h"

namespace kel {

void reset_game_state() {
    reset_library_state();
    last_record_name.clear();
}

}  // namespace kel
