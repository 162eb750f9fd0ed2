// Test support: catches what the program writes.
#pragma once

#include <string>

#include "terminal/charset.h"
#include "terminal/console_output.h"
#include "terminal/settings.h"
#include "tests/support/terminal_model.h"
#include "tests/support/test_state.h"

namespace kel {

// While alive, console output goes into `written` (as the terminal would
// get it, UTF-8) and `cp932` (the program's own bytes) instead of stdout.
// Captures nest: when one ends, the one it interrupted takes the output again.
struct ScreenCapture {
    std::string written;
    std::string cp932;
    ScreenCapture() : outer(innermost) {
        innermost = this;
        capture_console_output(&cp932, &written);
    }
    ~ScreenCapture() {
        innermost = outer;
        if (outer) capture_console_output(&outer->cp932, &outer->written);
        else capture_console_output(nullptr, nullptr);
    }
    ScreenCapture(const ScreenCapture&) = delete;
    ScreenCapture& operator=(const ScreenCapture&) = delete;

    // The screen after everything written so far, on a terminal that the
    // program cleared at its start (on black, in the UTF-8 form).
    TerminalModel screen(AmbiguousWidth width = AmbiguousWidth::NARROW) const {
        console_flush();  // what was drawn since the last wait
        TerminalModel model;
        model.ambiguous = width;
        model_feed(model, cleared_by_the_program());
        model_feed(model, written);
        return model;
    }
    static std::string cleared_by_the_program() {
        if (output_form() != OutputForm::UTF8) return "\x1b[2J";
        Utf8Form form;
        form.on_black = !settings.without_colours;
        ScreenImage image;
        return cp932_to_terminal_utf8("\x1b[2J", form, image);
    }
    // Starts anew, as a terminal that sees only what comes from here on.
    void clear() {
        written.clear();
        cp932.clear();
        forget_terminal_attributes();
    }

private:
    ScreenCapture* outer;
    static inline ScreenCapture* innermost = nullptr;
};

}  // namespace kel
