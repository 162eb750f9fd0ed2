// Start-up and the main loop, and the screens they draw.
#pragma once

#include <cstdint>

namespace kel {

// The program. Returns only after --help, --version or a terminal it
// cannot use; every other way out ends in end_program.
int run_game(int argc, char** argv);
void title_sequence();
void draw_board_frame();

}  // namespace kel
