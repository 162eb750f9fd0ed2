// Start-up, the main loop, the exit, and the screens they draw.
#pragma once

#include <cstdint>

namespace kel {

// Selector for banner colours and position-label highlighting, 0..5.
extern std::uint16_t display_style;

// The program. Returns only after --help, --version or a terminal it
// cannot use; every other way out ends in end_program.
int run_game(int argc, char** argv);
void title_sequence();
void draw_mirror_banner();
void draw_title_banner();
void draw_board_frame();
void draw_status_line();
void draw_title_line();
void refresh_library_view();
void redraw_board();
void draw_exit_screen();              // the leave-taking on the cleared screen
[[noreturn]] void exit_program();
[[noreturn]] void end_program(int exit_code);  // terminal restored, then exit

}  // namespace kel
