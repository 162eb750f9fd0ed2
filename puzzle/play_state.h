// The digit row, the reverse move and everything one play keeps.
//
// The rules here are pure: each step changes the play state it is given
// and reports what changed, and draws nothing. The board view draws a
// report (show_move); play.cpp joins the two for the play in progress.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/banner.h"

namespace kel {

// Cells indexed by position 1..10 (cell[0] unused).
struct DigitRow {
    std::uint16_t cell[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
};

constexpr int MOVE_LIMIT = 30;
constexpr int RECORD_MOVE_LIMIT = 20;
// A record's moves: at most as many as a record may have.
constexpr std::size_t TRACE_CAPACITY = RECORD_MOVE_LIMIT;

struct PlayState {
    DigitRow row;
    int record = 0;  // the problem's record (0 = none), for the standing
    int move_count = 0;
    std::string history;    // position_char of each move in effect
    int last_position = 0;  // 0 or 2..10
    int cursor = 0;         // the play cursor over the labels: 0 or 2..10
    std::string trace;      // the record's moves being followed
    int trace_read_position = 0;
    int off_trace_depth = 0;
    bool moving_forward = true;
    bool within_record = true;
    bool over_limit = false;
};

extern PlayState play;

// What one step did, for the board view to draw.
struct MoveReport {
    bool moved = false;      // false: the step changed nothing on the board
    int k = 0;               // the prefix that was reversed
    bool forward = true;     // a new move, or a take-back
    int cursor_before = 0;   // the play cursor before the step (its labels go plain)
    int markers_before = 0;  // the newest move before the step (its markers go)
    DigitRow row_before;
    // The title banner's states as the standing against the record changed,
    // in order; one step can pass through more than one.
    int banner_changes = 0;
    DisplayStyle banners[4] = {};
};

void reverse_prefix(DigitRow& row, int k);
bool is_solved(const DigitRow& row);
char position_char(int k);     // "2".."9", "0" for 10
int position_of_char(char c);  // "1".."9", "0" for 10

void start_play(PlayState& state, std::string_view solution, int record);

// The steps of a play: a move at k (the newest position again takes it
// back), the take-back, and the next move of the trace.
MoveReport forward_move(PlayState& state, int k);
MoveReport take_back(PlayState& state);
MoveReport trace_forward(PlayState& state);

}  // namespace kel
