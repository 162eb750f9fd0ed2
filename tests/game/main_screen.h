// Test helper: the whole main screen of the library as it stands, with
// problem `current` current and the list page starting at it.
#pragma once

#include <cstdint>

#include "game/main_loop.h"
#include "library/library.h"
#include "library/records_table.h"
#include "terminal/screen.h"

namespace kel {

inline void draw_main_screen_at(int current) {
    library.current_problem = current;
    menu_cursor_problem = static_cast<std::uint16_t>(current);
    load_current_problem();
    clear_screen();
    draw_board_frame();
    draw_records_frame();
    refresh_library_view();
    draw_status_line();
}

}  // namespace kel
