// The ways out of the program: leaving through the main menu (the save
// and the leave-taking), a stop from outside (the save, then the signal's
// status), a failed save and a fatal error. Every end of the program
// passes through end_program.
#pragma once

#include <string_view>

namespace kel {

// Installs the stop handler, the save's wait notice and the fatal error's
// handler.
void install_way_out();
// The library has been read: a stop from now on saves it.
void note_library_loaded();

void draw_exit_screen();  // the leave-taking on the cleared screen
[[noreturn]] void exit_program();
[[noreturn]] void end_program(int exit_code);  // terminal restored, then exit
[[noreturn]] void out_of_memory();

}  // namespace kel
