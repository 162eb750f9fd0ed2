// The terminal's window: its size, the notice shown while it is smaller
// than the 80x24 screen, and the repaint after a resize or a resume.
#pragma once

namespace kel {

// Installs the handlers of SIGWINCH and SIGCONT (raw mode back, then a
// repaint) and notes the size the screen is drawn for. Safe to call once
// at start.
void window_start();

// The window's size (TIOCGWINSZ); 80x24 when standard output is not a
// terminal.
struct WindowSize {
    int rows;
    int columns;
};
WindowSize window_size();

// After a resize or a resume (SIGWINCH, SIGCONT, or a size found changed):
// repaints the screen image. While the window is smaller than 80x24 it
// shows the notice instead and waits, dropping typed keys, until the
// window is large enough (then repaints) or a stop comes in. Called by
// the key wait, and once at start-up before the first screen.
void keep_window_usable();

}  // namespace kel
