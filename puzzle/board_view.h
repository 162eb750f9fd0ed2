// The board: ten bars with their numerals, the position labels, the move
// markers, the animation of each reversal and the counter line. It draws
// the rows and the play it is given and never changes them.
#pragma once

#include "puzzle/play_state.h"

namespace kel {

void draw_columns(const DigitRow& row, int n);
void draw_column(const DigitRow& row, int p);
void highlight_column(const DigitRow& row, int p);
void highlight_prefix_block(const DigitRow& row, int k);
void animate_reverse(const DigitRow& before, const DigitRow& after, int k);
void draw_position_label(int p);
void draw_move_markers(int p);
void erase_move_markers(int p);
// The counter line; a take-back (forward false) shows the moves even past
// the limit a record may have.
void draw_counter_line(const PlayState& state, bool forward = true);
void draw_history_field(const PlayState& state, bool forward = true);
void redraw_board();  // the ten columns of play.row

// Draws one step of the play: the cursor's labels plain, the old markers
// away, the reversal, the new labels and markers, the banner at each change
// of the standing, the counter line.
void show_move(const MoveReport& report, const PlayState& state);

}  // namespace kel
