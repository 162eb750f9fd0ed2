// The board: ten bars with their numerals, the position labels, the move
// markers, the animation of each reversal and the counter line.
#pragma once

namespace kel {

// Block form of the animation ("/O"): one text per screen row, no wait.
extern bool block_redraw;

void draw_columns(int n);
void draw_column(int p);
void highlight_column(int p);
void highlight_prefix_block(int k);
void animate_reverse(int k);
void draw_position_label(int p);
void draw_move_markers(int p);
void erase_move_markers(int p);
void draw_counter_line();
void draw_history_field();

}  // namespace kel
