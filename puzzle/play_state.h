// The digit row, the reverse move and everything one play keeps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kel {

// Cells indexed by position 1..10 (cell[0] unused).
struct DigitRow {
    std::uint16_t cell[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
};

constexpr int MOVE_LIMIT = 30;
constexpr int RECORD_MOVE_LIMIT = 20;
constexpr std::size_t HISTORY_CAPACITY = 30;
constexpr std::size_t TRACE_CAPACITY = 20;

struct PlayState {
    DigitRow row;
    DigitRow work_row;
    int move_count = 0;
    std::string history;       // position_char of each move in effect
    int last_position = 0;     // 0 or 2..10
    std::string trace;         // the record's moves being followed
    int trace_read_position = 0;
    int off_trace_depth = 0;
    int trace_step = 0;
    bool moving_forward = true;
    bool within_record = true;
    bool over_limit = false;
};

extern PlayState play;

// The record of the current problem (0 = none); read by every move.
int record_count();

void reverse_prefix(DigitRow& row, int k);   // through play.work_row
bool is_solved(const DigitRow& row);
char position_char(int k);                   // "2".."9", "0" for 10

void start_play(std::string_view solution);
void forward_move(int k);
void take_back();
void trace_forward();
void apply_move(int k);
void take_trace_step();
void put_back_trace_step(int p);

}  // namespace kel
