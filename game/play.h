// Playing a problem from the keyboard.
#pragma once

#include "puzzle/play_state.h"

namespace kel {

extern bool quit_requested;

void play_problem();
void handle_play_key();
void cursor_right();
void cursor_left();
void move_at_cursor();
void confirm_quit();
// Draws a step of the play in progress and drops the keys typed meanwhile.
void show_step(const MoveReport& report);

}  // namespace kel
