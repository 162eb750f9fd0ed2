// Stub: does nothing until this module is built.
#include "game/play.h"

int cursor = 0;
bool quit_requested = false;
PlayPhase play_phase = PlayPhase::PLAYING;
void play_problem() {}
void handle_play_key() {}
void cursor_right() {}
void cursor_left() {}
void move_at_cursor() {}
void confirm_quit() {}
