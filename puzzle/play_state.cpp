// Stub: does nothing until this module is built.
#include "puzzle/play_state.h"

PlayState play;
void reverse_prefix(DigitRow&, int) {}
bool is_solved(const DigitRow&) { return false; }
char position_char(int k) { return static_cast<char>('0' + k % 10); }
void start_play(std::string_view) {}
void forward_move(int) {}
void take_back() {}
void trace_forward() {}
void apply_move(int) {}
void take_trace_step() {}
void put_back_trace_step(int) {}
