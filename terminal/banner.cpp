/*
 * Draws both banners row by row at a fixed place on the screen. Each row is positioned first and
 * then written in a colour chosen from display_style, so the style must be set before the call.
 * Both banners start at the same place, so the later one is drawn over the earlier.
 */
#include "terminal/banner.h"

#include <string_view>

#include "terminal/screen.h"

namespace kel {

DisplayStyle display_style = DisplayStyle::PLAIN;

namespace {

constexpr int BANNER_TOP_ROW = 2;
constexpr int BANNER_COLUMN = 6;

void put_banner_row(int r, std::string_view text) {
    locate(BANNER_TOP_ROW + r - 1, BANNER_COLUMN);
    switch (display_style) {
        case DisplayStyle::HIGHLIGHT:
            // Rainbow rows for a new record.
            switch (r) {
                // Rows 1 to 5 run white, yellow, red, yellow, white.
                case 1:
                case 5: put_bright_white(text); break;
                case 2:
                case 4: put_bright_yellow(text); break;
                default: put_bright_red(text); break;
            }
            break;
        case DisplayStyle::PLAIN: put_bright_green(text); break;
        case DisplayStyle::FEW_MOVES: put_green(text); break;
        case DisplayStyle::MANY_MOVES: put_bright_blue(text); break;
        case DisplayStyle::OVER_RECORD: put_yellow(text); break;
        // OVER_LIMIT arrives here, as would a value outside the enum.
        default: put_bright_red(text); break;
    }
}

}  // namespace

void draw_mirror_banner() {
    for (int r = 1; r <= BANNER_ROWS; ++r) {
        locate(BANNER_TOP_ROW + r - 1, BANNER_COLUMN);
        if (display_style != DisplayStyle::HIGHLIGHT) put_bright_white(mirror_banner_row(r));
        else put_bright_on_red(mirror_banner_row(r));
    }
}

void draw_title_banner() {
    for (int r = 1; r <= BANNER_ROWS; ++r) put_banner_row(r, title_banner_row(r));
}

}  // namespace kel
