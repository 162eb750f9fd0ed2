// The key help that "?" shows at the main menu, in the problem menu and in
// play: the screen's keys in Japanese and English, until any key.
#pragma once

namespace kel {

enum class HelpScreen { MAIN_MENU, PROBLEM_MENU, PLAY };

// Draws the help over the whole screen, waits for a key and puts the
// screen back exactly as it was; the key does nothing else.
void show_key_help(HelpScreen screen);

}  // namespace kel
