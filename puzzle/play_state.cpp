#include "puzzle/play_state.h"

#include <algorithm>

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

void note_banner(MoveReport& report, DisplayStyle style) {
    if (report.banner_changes < static_cast<int>(std::size(report.banners)))
        report.banners[report.banner_changes++] = style;
}

// The title banner's colour follows the play's standing against the record.
void update_record_status(PlayState& s, MoveReport& report) {
    const int c = s.move_count;
    const int r = s.record;
    const bool take_back_move = !s.moving_forward;
    if (r != 0 && c == r && take_back_move) {
        note_banner(report, c <= 10 ? DisplayStyle::FEW_MOVES : DisplayStyle::MANY_MOVES);
        s.within_record = true;
    }
    if (r != 0 && c == r + 1) {
        note_banner(report, DisplayStyle::OVER_RECORD);
        s.within_record = false;
    }
    if (c == 10 && take_back_move && s.within_record) note_banner(report, DisplayStyle::FEW_MOVES);
    if (c == 11 && s.within_record) note_banner(report, DisplayStyle::MANY_MOVES);
    if (c == RECORD_MOVE_LIMIT) {
        note_banner(report, s.within_record ? DisplayStyle::MANY_MOVES : DisplayStyle::OVER_RECORD);
        s.over_limit = false;
    }
    if (c == RECORD_MOVE_LIMIT + 1) {
        note_banner(report, DisplayStyle::OVER_LIMIT);
        s.over_limit = true;
    }
}

// The next step of the trace as a position 2..10, or 0 when there is none
// (the trace has ended, or its step is not a digit): the play is then off
// the trace. A step taken moves the read position on.
int take_trace_step(PlayState& s) {
    const std::size_t at = char_offset(s.trace, s.trace_read_position);
    if (at >= s.trace.size()) {
        s.off_trace_depth = 1;
        return 0;
    }
    const int value = digit_value(char_code_at(s.trace, at).code);
    ++s.trace_read_position;
    if (value < 0) {
        s.off_trace_depth = 1;
        return 0;
    }
    return value == 0 ? 10 : value;
}

// The character stepped back over is the one taken from there, so it stays
// as it is (a full-width digit keeps its two bytes).
void put_back_trace_step(PlayState& s) {
    if (s.trace_read_position > 0) --s.trace_read_position;
}

// The reversal itself with its history, markers and standing.
MoveReport apply_move(PlayState& s, int k) {
    MoveReport report;
    if (s.move_count == MOVE_LIMIT) return report;
    report.moved = true;
    report.k = k;
    report.forward = s.moving_forward;
    report.cursor_before = s.cursor;
    report.markers_before = s.last_position;
    report.row_before = s.row;
    reverse_prefix(s.row, k);
    if (s.moving_forward) {
        s.last_position = k;
        ++s.move_count;
        s.history.push_back(position_char(k));
    } else {
        s.history.pop_back();
        s.last_position = s.history.empty() ? 0 : position_of_char(s.history.back());
    }
    update_record_status(s, report);
    s.cursor = s.last_position;
    return report;
}

}  // namespace

void reverse_prefix(DigitRow& row, int k) { std::reverse(row.cell + 1, row.cell + 1 + k); }

bool is_solved(const DigitRow& row) {
    for (int i = 1; i <= 10; ++i)
        if (row.cell[i] != i) return false;
    return true;
}

char position_char(int k) { return static_cast<char>('0' + k % 10); }

int position_of_char(char c) { return c == '0' ? 10 : c - '0'; }

void start_play(PlayState& s, std::string_view solution, int record) {
    s.record = record;
    s.move_count = 0;
    s.history.clear();
    s.last_position = 0;
    s.cursor = 0;
    s.trace.clear();
    assign_text(s.trace, solution, TRACE_CAPACITY);
    s.trace_read_position = 0;
    s.off_trace_depth = 0;
    s.moving_forward = true;
    s.within_record = true;
    s.over_limit = false;
}

MoveReport forward_move(PlayState& s, int k) {
    if (k == s.last_position) return take_back(s);
    if (s.move_count == MOVE_LIMIT) return {};
    if (s.off_trace_depth > 0) {
        ++s.off_trace_depth;
    } else {
        const int read_before = s.trace_read_position;
        const int step = take_trace_step(s);
        if (step != k) {
            // Only a step really taken goes back; at the end of the trace
            // there is none, and stepping back would overwrite the last one.
            if (s.trace_read_position != read_before) put_back_trace_step(s);
            s.off_trace_depth = 1;
        }
    }
    return apply_move(s, k);
}

MoveReport take_back(PlayState& s) {
    MoveReport report;
    if (s.last_position != 0) {
        --s.move_count;
        s.moving_forward = false;
        const int k = s.last_position;
        if (s.off_trace_depth > 0) --s.off_trace_depth;
        else put_back_trace_step(s);
        report = apply_move(s, k);
    }
    s.moving_forward = true;
    return report;
}

MoveReport trace_forward(PlayState& s) {
    if (s.off_trace_depth > 0) return {};
    const int step = take_trace_step(s);
    if (step == 0) return {};
    return apply_move(s, step);
}

}  // namespace kel
