#include <cstdio>
#include <cstdlib>

#include "game/completion.h"
#include "game/main_loop.h"
#include "game/play.h"
#include "library/data_file.h"
#include "library/library.h"
#include "puzzle/board_view.h"
#include "puzzle/play_state.h"
#include "terminal/console_input.h"
#include "terminal/keyboard.h"
#include "terminal/screen.h"
#include "terminal/timing.h"
#include "tests/support/screen_capture.h"

namespace kel {

namespace {
void script_ran_out(StopReason) {
    std::fputs("\nthe test's key script ran out while the program waited for a key\n", stderr);
    std::abort();
}
}  // namespace

void reset_game_state() {
    set_output_form(OutputForm::UTF8);
    colour_backgrounds = true;
    block_redraw = false;
    units_per_second = 0;
    display_style = 1;
    play = PlayState{};
    cursor = 0;
    quit_requested = false;
    play_phase = PlayPhase::PLAYING;
    last_record_name.clear();
    reset_library();
    forget_loaded_file();
    seed_random(12345);
    reset_keyboard();
    script_console_input("");
    set_stop_handler(script_ran_out);
}

}  // namespace kel
