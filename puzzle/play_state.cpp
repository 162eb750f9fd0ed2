#include "puzzle/play_state.h"

#include "game/main_loop.h"
#include "game/play.h"
#include "puzzle/board_view.h"
#include "terminal/keyboard.h"
#include "terminal/sjis.h"

namespace kel {

PlayState play;

namespace {

// Byte offset of character n of a Shift-JIS text (its length when n is past the end).
std::size_t char_offset(const std::string& text, int n) {
    std::size_t at = 0;
    for (int i = 0; i < n && at < text.size(); ++i) at += char_length(text, at);
    return at;
}

// The position a move character stands for: "1".."9", "0" for 10.
int position_of_char(char c) { return c == '0' ? 10 : c - '0'; }

void set_banner_state(std::uint16_t state) {
    display_style = state;
    draw_title_banner();
}

// The title banner's colour follows the play's standing against the record.
void update_record_status() {
    const int c = play.move_count;
    const int r = record_count();
    const bool take_back_move = !play.moving_forward;
    if (r != 0 && c == r && take_back_move) {
        set_banner_state(c <= 10 ? 2 : 3);
        play.within_record = true;
    }
    if (r != 0 && c == r + 1) {
        set_banner_state(4);
        play.within_record = false;
    }
    if (c == 10 && take_back_move && play.within_record) set_banner_state(2);
    if (c == 11 && play.within_record) set_banner_state(3);
    if (c == RECORD_MOVE_LIMIT) {
        set_banner_state(play.within_record ? 3 : 4);
        play.over_limit = false;
    }
    if (c == RECORD_MOVE_LIMIT + 1) {
        set_banner_state(5);
        play.over_limit = true;
    }
}

}  // namespace

void reverse_prefix(DigitRow& row, int k) {
    for (int i = 1; i <= k; ++i) play.work_row.cell[i] = row.cell[k + 1 - i];
    for (int i = 1; i <= k; ++i) row.cell[i] = play.work_row.cell[i];
}

bool is_solved(const DigitRow& row) {
    for (int i = 1; i <= 10; ++i)
        if (row.cell[i] != i) return false;
    return true;
}

char position_char(int k) { return static_cast<char>('0' + k % 10); }

void start_play(std::string_view solution) {
    play.move_count = 0;
    play.history.clear();
    play.last_position = 0;
    play.trace.clear();
    assign_text(play.trace, solution, TRACE_CAPACITY);
    play.trace_read_position = 0;
    play.off_trace_depth = 0;
    play.moving_forward = true;
    play.within_record = true;
    play.over_limit = false;
}

void forward_move(int k) {
    if (k == play.last_position) {
        take_back();
        return;
    }
    if (play.move_count == MOVE_LIMIT) return;
    if (play.off_trace_depth > 0) {
        ++play.off_trace_depth;
    } else {
        const int read_before = play.trace_read_position;
        take_trace_step();
        if (play.trace_step != k) {
            // Only a step really taken goes back; at the end of the trace
            // there is none, and stepping back would overwrite the last one.
            if (play.trace_read_position != read_before) put_back_trace_step(play.trace_step);
            play.off_trace_depth = 1;
        }
    }
    apply_move(k);
}

void take_back() {
    if (play.last_position != 0) {
        --play.move_count;
        play.moving_forward = false;
        const int k = play.last_position;
        if (play.off_trace_depth > 0) --play.off_trace_depth;
        else put_back_trace_step(k);
        apply_move(k);
    }
    play.moving_forward = true;
}

void trace_forward() {
    if (play.off_trace_depth > 0) return;
    take_trace_step();
    if (play.trace_step == 0) return;
    apply_move(play.trace_step);
}

void take_trace_step() {
    const std::size_t at = char_offset(play.trace, play.trace_read_position);
    if (at >= play.trace.size()) {
        play.off_trace_depth = 1;
        play.trace_step = 0;
        return;
    }
    const int value = digit_value(char_code_at(play.trace, at).code);
    ++play.trace_read_position;
    if (value < 0) {
        play.off_trace_depth = 1;
        play.trace_step = 0;
        return;
    }
    play.trace_step = value == 0 ? 10 : value;
}

void put_back_trace_step(int) {
    // The character stepped back over is the one taken from there, so it
    // stays as it is (a full-width digit keeps its two bytes).
    if (play.trace_read_position > 0) --play.trace_read_position;
}

void apply_move(int k) {
    if (play.move_count == MOVE_LIMIT) return;
    if (cursor != 0) {
        display_style = 1;
        draw_position_label(cursor);
    }
    if (play.last_position != 0) erase_move_markers(play.last_position);
    animate_reverse(k);
    if (play.moving_forward) {
        play.last_position = k;
        ++play.move_count;
        display_style = 0;
        draw_position_label(k);
        draw_move_markers(k);
        play.history.push_back(position_char(k));
    } else {
        play.history.pop_back();
        play.last_position = play.history.empty() ? 0 : position_of_char(play.history.back());
        if (play.last_position != 0) {
            draw_move_markers(play.last_position);
            display_style = 0;
            draw_position_label(play.last_position);
        }
    }
    update_record_status();
    draw_counter_line();
    cursor = play.last_position;
    drain_keys();
}

}  // namespace kel
