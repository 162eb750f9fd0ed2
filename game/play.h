// Playing a problem from the keyboard.
#pragma once

#include "puzzle/play_state.h"

namespace kel {

// How a play ended: the row solved, or the player confirmed stopping.
enum class PlayEnd { SOLVED, STOPPED };

[[nodiscard]] PlayEnd play_problem();
// True once the player confirmed stopping.
bool handle_play_key();
void cursor_right();
void cursor_left();
void move_at_cursor();
[[nodiscard]] bool confirm_quit();  // true: stop the play
// Draws a step of the play in progress and drops the keys typed meanwhile.
void show_step(const MoveReport& report);

}  // namespace kel
