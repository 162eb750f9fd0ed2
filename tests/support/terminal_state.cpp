/*
 * Puts the terminal layer's globals back to fresh values and installs a stop handler that aborts
 * with a message on stderr, whatever the stop reason.
 */
#include <cstdio>
#include <cstdlib>

#include "terminal/banner.h"
#include "terminal/charset.h"
#include "terminal/console_input.h"
#include "terminal/console_output.h"
#include "terminal/keyboard.h"
#include "terminal/screen_image.h"
#include "terminal/settings.h"
#include "terminal/stop_signals.h"
#include "tests/support/test_state.h"

namespace kel {

namespace {
void script_ran_out(StopReason) {
    std::fputs("\nthe test's key script ran out while the program waited for a key\n", stderr);
    std::abort();
}
}  // namespace

void reset_terminal_state() {
    set_output_form(OutputForm::UTF8);
    image_clear(screen_image);
    settings = Settings{};
    display_style = DisplayStyle::PLAIN;
    reset_keyboard();
    set_key_source_for_test(nullptr);
    script_console_input("");
    // Replaces the handler a test set earlier, so a test wanting another one sets it after this
    // reset.
    set_stop_handler(script_ran_out);
}

}  // namespace kel
