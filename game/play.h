// Playing a problem from the keyboard.
#pragma once

namespace kel {

enum class PlayPhase { PLAYING, ASKING, SOLVED, STOPPED };

extern int cursor;             // play cursor: 0 or 2..10
extern bool quit_requested;
extern PlayPhase play_phase;

void play_problem();
void handle_play_key();
void cursor_right();
void cursor_left();
void move_at_cursor();
void confirm_quit();

}  // namespace kel
