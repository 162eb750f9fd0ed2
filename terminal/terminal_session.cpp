#include "terminal/terminal_session.h"

#include <cstdlib>

#include "terminal/console_input.h"
#include "terminal/console_output.h"
#include "terminal/raw_mode.h"
#include "terminal/stop_signals.h"
#include "terminal/window.h"

namespace kel {

void terminal_start() {
    console_input_start();
    stop_signals_start();
    set_output_give_back(console_give_back_in_signal);
    window_start();
    static bool restore_at_exit = std::atexit(terminal_restore) == 0;
    (void)restore_at_exit;
    // Last: every way out that puts the terminal back is in place.
    raw_mode_start();
}

void terminal_restore() {
    console_give_back();
    raw_mode_end();
    restore_output_flags();
}

}  // namespace kel
