// The switches of one run, set from the command line before anything is
// drawn and read by the layers that they change.
#pragma once

#include <cstdint>

namespace kel {

// The language of the screens' texts.
enum class Language { JAPANESE, ENGLISH };

struct Settings {
    // Highlights in background colours; false ("/F"): in reverse video.
    bool colour_backgrounds = true;
    // After each move, wait a tenth of a second and drop the keys typed
    // meanwhile, until the keyboard stays quiet; "/F" turns it off.
    bool settle_wait = true;
    // A reversal drawn as whole rows at once, without its pause ("/O").
    bool block_redraw = false;
    // After a solve, the fewest moves possible for the problem ("/S").
    bool show_fewest = false;
    // Wait units per second; 0 until "/L" or the calibration sets it.
    std::int32_t units_per_second = 0;
    // No colours at all (NO_COLOR in the environment): attribute sequences
    // keep only bold and reverse video, highlights take the reverse form.
    bool without_colours = false;
    // Running in a window of GNU screen, which keeps the cursor's colour
    // from the terminal unless it is passed through (STY set).
    bool inside_gnu_screen = false;
    // English texts on every screen ("/E", or a locale whose messages are
    // English); Japanese otherwise.
    Language language = Language::JAPANESE;
};

extern Settings settings;

}  // namespace kel
