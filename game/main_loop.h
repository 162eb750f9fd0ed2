// Start-up, the main loop, the exit, and the screens they draw.
#pragma once

#include <cstdint>

namespace kel {

int run_game(int argc, char** argv);   // the program; never returns
void title_sequence();
void draw_board_frame();
void draw_exit_screen();              // the leave-taking on the cleared screen
[[noreturn]] void exit_program();
[[noreturn]] void end_program(int exit_code);  // terminal restored, then exit

}  // namespace kel
