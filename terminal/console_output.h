// Platform output: hands the program's CP932 bytes to the terminal.
//
// A Shift-JIS locale gets the bytes unchanged; every other locale gets
// UTF-8, with East Asian ambiguous-width characters placed so that the
// screen stands column for column whether the terminal shows them one or
// two columns wide. In UTF-8 with colours every cell is drawn on black,
// and each write sends only the cells that changed since the last one.
#pragma once

#include <string>
#include <string_view>

#include "terminal/screen_image.h"

namespace kel {

// Prints CP932 bytes (texts and the program's own escape sequences): they
// go into the screen image (text that would pass column 80 is cut there).
// On black the flush draws what changed; in the Shift-JIS form and under
// NO_COLOR they go, in the current form, into the output gathered since
// the last flush.
void console_write(std::string_view cp932_bytes);

// Hands what was printed since the last flush to the terminal in one
// write(2), retried on EINTR and short writes; on black, the cells that
// changed and the cursor placed where the image has it. Called before
// every key wait, every timed wait, the bell and the end of the program.
void console_flush();

// Shows the cursor where the last print left it, until the next print;
// called by the key wait before it flushes.
void console_show_cursor();
// Before the terminal goes back to the shell: its own colours and its
// own cursor colour again (the UTF-8 form draws on black) and the cursor
// shown; flushed.
void console_give_back();
// The same from a signal handler, straight to standard output.
void console_give_back_in_signal();

// Clears the terminal and draws the whole screen image on it, blank
// cells included on black; flushed.
void console_repaint();
// Clears the terminal and shows the notice that the window is too small
// (rows x columns); flushed. The screen image keeps the game's screen.
void console_show_window_notice(int rows, int columns);

// What the UTF-8 form follows across writes: the attributes, the
// program's and the terminal's. (The cursor's column is the image's.)
struct Utf8Form {
    // Every cell on black, bright colours as their bright codes; false
    // under NO_COLOR, when attributes pass as the program writes them.
    bool on_black = true;
    CellAttr program_attr;  // as the program's own sequences set it
    // What the form last set on the terminal; unknown at the start and
    // after the terminal was given back (SGR numbers, 39/49 its own colours).
    struct Sent {
        int fg = 39;
        int bg = 49;
        bool bold = false;
        bool reverse = false;
        bool operator==(const Sent&) const = default;
    } sent;
    bool sent_known = false;
};

// Converts CP932 bytes to what console_write would send in UTF-8 form,
// applying them to `image` on the way (the characters it drops are not
// sent; the shown bytes are appended to `shown_cp932` when given).
std::string cp932_to_terminal_utf8(std::string_view cp932_bytes, Utf8Form& form, ScreenImage& image);
void append_terminal_utf8(std::string& out, std::string_view cp932_bytes, Utf8Form& form, ScreenImage& image,
                          std::string* shown_cp932 = nullptr);

// Tests: the terminal is taken to know nothing of what the form set and
// to show a blank screen on black with the cursor at home, as a terminal
// model that starts watching here (ScreenCapture::clear).
void forget_terminal_attributes();

// Tests: while set, console_write appends the CP932 bytes to cp932_log at
// once, and the terminal's bytes go to written_log (either may be null)
// instead of standard output: on black at the flushes, as a terminal gets
// them, otherwise at once. Pass nulls to write to standard output again.
// Either way the screen image starts blank.
void capture_console_output(std::string* cp932_log, std::string* written_log);

}  // namespace kel
