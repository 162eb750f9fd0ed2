// Stub: does nothing until this module is built.
#include "puzzle/board_view.h"

bool block_redraw = false;
void draw_columns(int) {}
void draw_column(int) {}
void highlight_column(int) {}
void highlight_prefix_block(int) {}
void animate_reverse(int) {}
void draw_position_label(int) {}
void draw_move_markers(int) {}
void erase_move_markers(int) {}
void draw_counter_line() {}
void draw_history_field() {}
