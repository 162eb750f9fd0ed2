// Test support: the globals of each layer back to their values at program
// start, with UTF-8 output, no waits (units_per_second 0) and a fixed
// random seed. Each layer's reset includes the ones below it. Keys the
// test scripts with script_console_input() (all waiting at once) or
// run_with_keys() (key_script.h, step by step); a test whose script runs
// out while the program waits for a key fails at once.
#pragma once

namespace kel {

void reset_terminal_state();
void reset_puzzle_state();
void reset_library_state();
void reset_game_state();

}  // namespace kel
