// The key vocabulary every layer speaks: the unified key codes that the
// keyboard layer delivers and the screens act on, and the raw codes of the
// IBM console's extended keys that the terminal's sequences are turned
// into before they are normalised.
#pragma once

#include <cstdint>

namespace kel {

using KeyCode = std::uint16_t;

// Unified key codes (after normalise_key).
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

// The direction a key stands for in the menus and in play: the arrows and
// their control-key aliases (Ctrl-K up, Ctrl-J down, BS left, Ctrl-L right).
enum class Direction { NONE, UP, DOWN, LEFT, RIGHT };

constexpr Direction direction_of(KeyCode key) {
    switch (key) {
        case KEY_UP:
        case KEY_CTRL_K: return Direction::UP;
        case KEY_DOWN:
        case KEY_CTRL_J: return Direction::DOWN;
        case KEY_LEFT:
        case KEY_BS: return Direction::LEFT;
        case KEY_RIGHT:
        case KEY_CTRL_L: return Direction::RIGHT;
        default: return Direction::NONE;
    }
}

// An IBM extended key: EXTENDED_KEY + its scan code.
constexpr KeyCode EXTENDED_KEY = 0xFF00;
constexpr bool is_extended_key(KeyCode key) { return (key & 0xFF00) == EXTENDED_KEY; }
constexpr KeyCode scan_code_of(KeyCode key) { return static_cast<KeyCode>(key - EXTENDED_KEY); }

// The scan codes the terminal's keys are given.
constexpr KeyCode SCAN_SHIFT_TAB = 15;
constexpr KeyCode SCAN_F1 = 59;  // F1 to F5: 59 to 63
constexpr KeyCode SCAN_F5 = 63;
constexpr KeyCode SCAN_F6 = 64;  // F6 to F10: 64 to 68
constexpr KeyCode SCAN_HOME = 71;
constexpr KeyCode SCAN_UP = 72;
constexpr KeyCode SCAN_PAGE_UP = 73;
constexpr KeyCode SCAN_LEFT = 75;
constexpr KeyCode SCAN_CENTRE = 76;  // keypad 5 without Num Lock
constexpr KeyCode SCAN_RIGHT = 77;
constexpr KeyCode SCAN_END = 79;
constexpr KeyCode SCAN_DOWN = 80;
constexpr KeyCode SCAN_PAGE_DOWN = 81;
constexpr KeyCode SCAN_INSERT = 82;
constexpr KeyCode SCAN_DELETE = 83;
constexpr KeyCode SCAN_SHIFT_F1 = 84;  // Shift-F1 to Shift-F10: 84 to 93
constexpr KeyCode SCAN_CTRL_F1 = 94;   // Ctrl-F1 to Ctrl-F10: 94 to 103
constexpr KeyCode SCAN_ALT_F1 = 104;   // Alt-F1 to Alt-F10: 104 to 113
constexpr KeyCode SCAN_F11 = 133;
constexpr KeyCode SCAN_F12 = 134;

constexpr KeyCode extended_key(KeyCode scan) { return static_cast<KeyCode>(EXTENDED_KEY + scan); }

}  // namespace kel
