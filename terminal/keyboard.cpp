// Stub: does nothing until this module is built.
#include "terminal/keyboard.h"

KeyCode last_key = 0;
bool poll_key() { return false; }
KeyCode read_key() { return 0; }
void push_back_key(KeyCode) {}
void queue_keys(std::string_view) {}
void normalise_key() {}
void discard_keys() {}
void drain_keys() {}
std::string read_line(int) { return {}; }
void suppress_next_newline() {}
void reset_keyboard() {}
