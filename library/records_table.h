// The records table on the right of the screen and the statistics line.
#pragma once

#include <cstdint>
#include <string>

namespace kel {

void draw_records_frame();
void draw_current_line();
void draw_list_line();
void draw_cursor_line();
void draw_list_page();
void draw_statistics();
void draw_title_line();   // the program's title on row 24
void draw_status_line();  // row 24: the key hint, the title, the statistics
// The current problem's line, the list page and the board, after the
// library or the current problem changed.
void refresh_library_view();

// The two parts of the statistics line after "ave.": the average and a
// space (7 columns), then the total and "/" n (at most 9). Averages of
// 100 and more (records above 99, from a hand-edited file) show their
// whole part only; totals above 99999 show in thousands ("k") or
// millions ("M"), so the line never passes its 20 columns.
struct StatisticsFields {
    std::string average;
    std::string totals;
};
StatisticsFields statistics_fields(std::int32_t total, int n);

}  // namespace kel
