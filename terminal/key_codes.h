// The key vocabulary every layer speaks: the unified key codes that the
// keyboard layer delivers and the screens act on.
#pragma once

#include <cstdint>

namespace kel {

using KeyCode = std::uint16_t;

constexpr KeyCode KEY_BS = 8;
constexpr KeyCode KEY_TAB = 9;
constexpr KeyCode KEY_CTRL_J = 10;
constexpr KeyCode KEY_CTRL_K = 11;
constexpr KeyCode KEY_CTRL_L = 12;
constexpr KeyCode KEY_ENTER = 13;
constexpr KeyCode KEY_ESC = 27;
constexpr KeyCode KEY_RIGHT = 28;
constexpr KeyCode KEY_LEFT = 29;
constexpr KeyCode KEY_UP = 30;
constexpr KeyCode KEY_DOWN = 31;
constexpr KeyCode KEY_SPACE = 32;

constexpr KeyCode EXTENDED_KEY = 0xFF00;  // + scan code

}  // namespace kel
