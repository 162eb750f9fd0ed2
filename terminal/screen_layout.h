// The game screen's layout: the rows and columns that several screens
// share (rows 1..24, columns 1..80). A place only one screen uses stays
// in that screen's file, named there.
#pragma once

namespace kel {

// The left margin of the prompts and of row 24's texts.
constexpr int LEFT_COLUMN = 5;

// Row 8: the prompt of the menus, of play, of the record's name and the
// again prompt; row 9 under it (the name field's overline, the move
// markers above the board).
constexpr int PROMPT_ROW = 8;
constexpr int UNDER_PROMPT_ROW = 9;

// The board: its frame from row 10 to row 22 between columns 3 and 47,
// the bars in the rows between (bar row i is row BOARD_TOP_ROW + i), the
// numerals in row 21, the position labels on the frame's rows, the move
// markers in the rows outside it.
constexpr int BOARD_TOP_ROW = 10;
constexpr int BOARD_BOTTOM_ROW = 22;
constexpr int BOARD_LEFT_COLUMN = 3;
constexpr int BOARD_RIGHT_COLUMN = 47;
constexpr int NUMERAL_ROW = 21;
constexpr int MARKER_TOP_ROW = UNDER_PROMPT_ROW;
constexpr int MARKER_BOTTOM_ROW = 23;

// The records table on the right, level with the board: the current
// problem's line and the list's page of seven rows.
constexpr int TABLE_TOP_ROW = BOARD_TOP_ROW;
constexpr int TABLE_COLUMN = 55;
constexpr int CURRENT_ROW = 13;
constexpr int LIST_FIRST_ROW = 15;
constexpr int PAGE_ROWS = 7;
constexpr int LIST_LAST_ROW = LIST_FIRST_ROW + PAGE_ROWS - 1;

// Row 24, the status line: the counter, the questions and the entry from
// LEFT_COLUMN, the title from column 26, the statistics from column 58;
// during play the cursor rests in column 48.
constexpr int STATUS_ROW = 24;
constexpr int TITLE_COLUMN = 26;
constexpr int STATISTICS_COLUMN = 58;
constexpr int PLAY_CURSOR_COLUMN = 48;

}  // namespace kel
