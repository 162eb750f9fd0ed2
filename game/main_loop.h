// Start-up, the main loop, the exit, and the screens they draw.
#pragma once

#include <cstdint>

namespace kel {

// The program. Returns only after --help, --version or a terminal it
// cannot use; every other way out ends in end_program.
int run_game(int argc, char** argv);
void title_sequence();
void draw_board_frame();
void draw_exit_screen();  // the leave-taking on the cleared screen
[[noreturn]] void exit_program();
[[noreturn]] void end_program(int exit_code);  // terminal restored, then exit

}  // namespace kel
