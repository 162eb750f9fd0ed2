// The title banner and its mirror image, and the display style that picks
// their colours and the highlighting of the position labels.
#pragma once

#include <cstdint>

namespace kel {

// Set by each caller just before it draws a banner or a position label.
enum class DisplayStyle : std::uint16_t {
    HIGHLIGHT = 0,    // rainbow banner, mirror on red, labels highlighted
    PLAIN = 1,        // bright green banner, white mirror, labels plain
    FEW_MOVES = 2,    // play: green, within ten moves
    MANY_MOVES = 3,   // play: bright blue, more than ten, within the record
    OVER_RECORD = 4,  // play: yellow, more moves than the record
    OVER_LIMIT = 5,   // play: bright red, past the moves a record may have
};

extern DisplayStyle display_style;

void draw_mirror_banner();
void draw_title_banner();

}  // namespace kel
