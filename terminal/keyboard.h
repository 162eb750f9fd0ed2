// Keyboard input: polling, push-back, typed-ahead keys, key-code
// normalisation and the edited line input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/key_codes.h"

namespace kel {

constexpr std::size_t TYPE_AHEAD_CAPACITY = 160;

extern KeyCode last_key;

bool poll_key();     // never waits
KeyCode read_key();  // waits in the kernel until a key comes
KeyCode next_key();  // read_key and normalise_key: the key a screen acts on
void push_back_key(KeyCode key);
void queue_keys(std::string_view text);  // ignored when longer than 160 bytes
void normalise_key();
void discard_keys();
void drain_keys();
std::string read_line(int width);  // width 0 is fatal
void suppress_next_newline();

// Tests: empties the push-back slot, the queue and the newline request.
void reset_keyboard();

// Test seam: keys from a script instead of the console. `take` gives a key
// the script has handed over (0: none is waiting); `wait` stands where the
// program would sleep until a key comes, and hands over the next keys.
// nullptr gives the console back.
struct TestKeySource {
    KeyCode (*take)();
    void (*wait)();
};
void set_key_source_for_test(const TestKeySource* source);

}  // namespace kel
