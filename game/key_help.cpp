/*
 * Draws a list of keys over the whole screen, waits for one key and then restores what was there.
 * page_of picks the heading and lines, draw_help lays them out, and show_key_help brackets the
 * drawing with a copy of the shared screen_image, so its callers redraw nothing themselves.
 */
#include "game/key_help.h"

#include <span>

#include "terminal/console_output.h"
#include "terminal/keyboard.h"
#include "terminal/screen.h"
#include "terminal/screen_image.h"
#include "terminal/screen_layout.h"
#include "terminal/texts.h"

namespace kel {

namespace {

constexpr int KEY_COLUMN = LEFT_COLUMN;
constexpr int JAPANESE_COLUMN = 18;
constexpr int ENGLISH_COLUMN = 47;
constexpr int TITLE_ROW = 3;
constexpr int FIRST_LINE_ROW = 6;

// Holds views only: the key lines stay in their own table and are not copied.
struct HelpPage {
    std::string_view heading;
    std::span<const KeyHelpLine> lines;
};

HelpPage page_of(HelpScreen screen) {
    switch (screen) {
        case HelpScreen::MAIN_MENU: return {shown(TEXT_HELP_MAIN_MENU), HELP_MAIN_MENU};
        case HelpScreen::PROBLEM_MENU: return {shown(TEXT_HELP_PROBLEM_MENU), HELP_PROBLEM_MENU};
        case HelpScreen::PLAY: break;
    }
    // PLAY is answered outside the switch, so that every path returns a page.
    return {shown(TEXT_HELP_PLAY), HELP_PLAY};
}

void draw_help(const HelpPage& page) {
    clear_screen();
    locate(TITLE_ROW, KEY_COLUMN);
    put_bright_yellow(shown(TEXT_HELP_TITLE));
    put_text("  ");
    put_bright_cyan(page.heading);
    int row = FIRST_LINE_ROW;
    const bool english = settings.language == Language::ENGLISH;
    for (const KeyHelpLine& line : page.lines) {
        locate(row, KEY_COLUMN);
        put_bright_cyan(english ? line.english_key : line.key);
        // The English screen has no Japanese column: the English takes its place.
        if (!english) {
            locate(row, JAPANESE_COLUMN);
            put_text(line.japanese);
        }
        locate(row, english ? JAPANESE_COLUMN : ENGLISH_COLUMN);
        put_green(line.english);
        row += 2;
    }
    // row is already two past the last line, so this stands three rows below it: with three lines
    // on rows 6, 8 and 10, on row 13.
    locate(row + 1, KEY_COLUMN);
    put_bright_green(shown(TEXT_HELP_BACK));
}

}  // namespace

void show_key_help(HelpScreen screen) {
    // Must be taken before draw_help, which overwrites the screen.
    const ScreenImage before = screen_image;
    draw_help(page_of(screen));
    next_key();
    screen_image = before;
    console_repaint();
}

}  // namespace kel
