/*
 * Takes keys from three places and edits one line of input with them. poll_key looks in the
 * push-back slot first, then in the typed-ahead bytes, then at the console or the test source, and
 * leaves the code in last_key, 0 when nothing waits. read_key repeats the poll until a key comes,
 * and next_key also turns arrows and function keys into the codes a screen acts on. read_line
 * hands codes straight from read_key to edit_key, which changes a LineEdit and writes the matching
 * bytes at once, so text and screen stay in step.
 */
#include "terminal/keyboard.h"

#include <string>

#include "terminal/console_input.h"
#include "terminal/console_output.h"
#include "terminal/fatal.h"
#include "terminal/screen.h"
#include "terminal/settings.h"
#include "terminal/sjis.h"
#include "terminal/stop_signals.h"
#include "terminal/texts.h"
#include "terminal/timing.h"
#include "terminal/window.h"

namespace kel {

KeyCode last_key = 0;

namespace {

// One slot, 0 when empty: a second push-back before the next poll replaces the first.
KeyCode pushed_back = 0;
std::string typed_ahead;
bool newline_suppressed = false;
const TestKeySource* test_key_source = nullptr;

constexpr KeyCode CTRL_A = 1;
constexpr KeyCode CTRL_D = 4;
constexpr KeyCode CTRL_E = 5;
constexpr KeyCode CTRL_F = 6;
constexpr KeyCode CTRL_G = 7;
constexpr KeyCode CTRL_O = 15;
constexpr KeyCode CTRL_S = 19;
constexpr KeyCode CTRL_U = 21;
constexpr KeyCode CTRL_X = 24;
constexpr KeyCode CTRL_Z = 26;

constexpr KeyCode IBM_UP = extended_key(SCAN_UP);
constexpr KeyCode IBM_LEFT = extended_key(SCAN_LEFT);
constexpr KeyCode IBM_RIGHT = extended_key(SCAN_RIGHT);
constexpr KeyCode IBM_DOWN = extended_key(SCAN_DOWN);
constexpr KeyCode IBM_INSERT = extended_key(SCAN_INSERT);
constexpr KeyCode IBM_DELETE = extended_key(SCAN_DELETE);

}  // namespace

bool poll_key() {
    if (pushed_back != 0) {
        last_key = pushed_back;
        pushed_back = 0;
        return true;
    }
    if (!typed_ahead.empty()) {
        CharCode c = char_code_at(typed_ahead, 0);
        last_key = c.code;
        typed_ahead.erase(0, c.length);
        return true;
    }
    last_key = test_key_source ? test_key_source->take() : console_take_key();
    return last_key != 0;
}

KeyCode read_key() {
    // Sleeps in the kernel between polls; a stop (end of input, a signal)
    // goes to the stop handler instead of being waited on for ever.
    while (!poll_key()) {
        console_show_cursor();
        if (test_key_source) {
            test_key_source->wait();
            continue;
        }
        if (pending_stop() != StopReason::NONE) handle_pending_stop();
        keep_window_usable();
        console_wait_for_input();
    }
    return last_key;
}

KeyCode next_key() {
    read_key();
    normalise_key();
    return last_key;
}

void push_back_key(KeyCode key) { pushed_back = key; }

void queue_keys(std::string_view text) { assign_text(typed_ahead, text, TYPE_AHEAD_CAPACITY); }

void normalise_key() {
    // A high byte: an IBM extended key, or a double-byte character, which
    // matches no scan code.
    if (last_key & 0xFF00) {
        const KeyCode scan = scan_code_of(last_key);
        if (scan == SCAN_UP) last_key = KEY_UP;
        else if (scan == SCAN_DOWN) last_key = KEY_DOWN;
        else if (scan == SCAN_LEFT) last_key = KEY_LEFT;
        else if (scan == SCAN_RIGHT) last_key = KEY_RIGHT;
        else if (scan >= SCAN_F1 && scan <= SCAN_F5) last_key = static_cast<KeyCode>('1' + (scan - SCAN_F1));
        // Every other extended key, and every double-byte character, is "0": reverse position 10.
        else last_key = '0';
    } else if (last_key == KEY_ESC) {
        // A poll, not a wait, so a bare Esc is answered at once. The poll overwrites last_key,
        // with 0 when nothing waits, which is why the Esc is stored again.
        if (!poll_key()) {
            last_key = KEY_ESC;
        } else if (last_key >= 'S' && last_key <= 'W') {
            // 'U' is two past 'S' and becomes "3"; in the range below, '=' does the same.
            last_key = static_cast<KeyCode>('1' + (last_key - 'S'));
        } else if (last_key >= ';' && last_key <= '?') {
            last_key = static_cast<KeyCode>('1' + (last_key - ';'));
        } else {
            last_key = KEY_ESC;
        }
    }
}

// Goes through poll_key, so the push-back slot and the typed-ahead bytes are emptied too; last_key
// ends as 0.
void discard_keys() {
    while (poll_key()) {}
}

void drain_keys() {
    for (;;) {
        discard_keys();
        if (!settings.settle_wait) return;
        // The drawing is done: the cursor stands where the key wait that
        // follows shows it, and goes out with the drawing's last write.
        console_show_cursor();
        pause_tenth();
        // The poll has already taken the key it finds; another round drops what came with it,
        // until one pause brings none.
        if (!poll_key()) return;
    }
}

namespace {

// The line being edited: the text left and right of the edit position,
// which is where the cursor stands.
struct LineEdit {
    // In bytes, which are columns too: a double-byte character fills two. insert_tab and type_char
    // keep left and right together within it, so subtracting both sizes from it cannot wrap round.
    std::size_t width = 0;
    std::string left;
    std::string right;
    bool overwrite = false;
};

std::string backspaces(std::size_t n) { return std::string(n, '\b'); }

// Walks from the start because a trail byte can have the value of a one-byte character, so the end
// of the text alone does not show where its last character begins. Empty text gives 0.
std::size_t last_char_length(const std::string& text) {
    std::size_t i = 0, length = 0;
    while (i < text.size()) {
        length = char_length(text, i);
        i += length;
    }
    return length;
}

// After `before` (bytes that end at the edit position), writes the right
// part and blanks over what was deleted, then goes back to the edit position.
void redraw_right(const LineEdit& e, std::size_t blanks, std::string before = {}) {
    // With "cd" on the right and one blank, "cd " goes out and then three backspaces.
    put_text(before + e.right + std::string(blanks, ' ') + backspaces(e.right.size() + blanks));
}

void insert_text(LineEdit& e, const std::string& bytes) {
    e.left += bytes;
    redraw_right(e, 0, bytes);
}

void delete_under(LineEdit& e) {
    if (e.right.empty()) return;
    std::size_t length = char_length(e.right, 0);
    e.right.erase(0, length);
    redraw_right(e, length);
}

void delete_left(LineEdit& e) {
    if (e.left.empty()) return;
    std::size_t length = last_char_length(e.left);
    e.left.resize(e.left.size() - length);
    // Steps back first, so that the right part covers the deleted character and the blanks cover
    // what it leaves at the end.
    redraw_right(e, length, backspaces(length));
}

void move_left(LineEdit& e) {
    if (e.left.empty()) return;
    std::size_t length = last_char_length(e.left);
    e.right.insert(0, e.left, e.left.size() - length, length);
    e.left.resize(e.left.size() - length);
    put_text(backspaces(length));
}

void move_right(LineEdit& e) {
    if (e.right.empty()) return;
    std::size_t length = char_length(e.right, 0);
    put_text(e.right.substr(0, length));
    e.left += e.right.substr(0, length);
    e.right.erase(0, length);
}

void move_to_start(LineEdit& e) {
    put_text(backspaces(e.left.size()));
    e.right.insert(0, e.left);
    e.left.clear();
}

void move_to_end(LineEdit& e) {
    put_text(e.right);
    e.left += e.right;
    e.right.clear();
}

void delete_to_end(LineEdit& e) {
    std::size_t blanks = e.right.size();
    e.right.clear();
    redraw_right(e, blanks);
}

void delete_to_start(LineEdit& e) {
    std::size_t blanks = e.left.size();
    e.left.clear();
    redraw_right(e, blanks, backspaces(blanks));
}

void delete_all(LineEdit& e) {
    std::size_t blanks = e.left.size() + e.right.size();
    // Taken before left is cleared. With 3 bytes left and 2 right, 3 backspaces, 5 blanks and 5
    // backspaces go out.
    std::string back = backspaces(e.left.size());
    e.left.clear();
    e.right.clear();
    redraw_right(e, blanks, back);
}

void insert_tab(LineEdit& e) {
    // Up to the next multiple of 8 from the field's start: 5 bytes on the left give 3 spaces, 8
    // give 8.
    std::size_t spaces = 8 - e.left.size() % 8;
    std::size_t room = e.width - e.left.size() - e.right.size();
    if (spaces > room) spaces = room;
    if (spaces > 0) insert_text(e, std::string(spaces, ' '));
}

void type_char(LineEdit& e, KeyCode key) {
    // Done before the room is measured, so a full line can still take a character of the same
    // length.
    if (e.overwrite) delete_under(e);
    std::size_t length = key > 0xFF ? 2 : 1;
    if (e.width - e.left.size() - e.right.size() < length) return;
    std::string bytes;
    if (length == 2) bytes.push_back(static_cast<char>(key >> 8));
    bytes.push_back(static_cast<char>(key & 0xFF));
    insert_text(e, bytes);
}

// The key after an Esc that came with one; true when it ends the input.
bool escaped_key(LineEdit& e) {
    // A bare Esc empties the line before it ends the input, so read_line returns an empty string.
    if (!poll_key()) {
        delete_all(e);
        return true;
    }
    switch (last_key) {
        case 'D':
        case 'V': delete_under(e); break;
        case 'P': e.overwrite = !e.overwrite; break;
        case '<': move_left(e); break;
        case '>': move_right(e); break;
        default: break;  // "^", "_" and every other key: used up, nothing
    }
    return false;
}

// Acts on one key; true when it ends the input.
bool edit_key(LineEdit& e, KeyCode key) {
    switch (key) {
        // The cursor passes the text on the right first, so that later output does not start in
        // the middle of it.
        case KEY_ENTER: move_to_end(e); return true;
        case KEY_ESC: return escaped_key(e);
        case KEY_BS: delete_left(e); break;
        case CTRL_G:
        case IBM_DELETE: delete_under(e); break;
        case CTRL_O:
        case IBM_INSERT: e.overwrite = !e.overwrite; break;
        case CTRL_S:
        case KEY_LEFT:
        case IBM_LEFT: move_left(e); break;
        case CTRL_D:
        case KEY_RIGHT:
        case IBM_RIGHT: move_right(e); break;
        case CTRL_A: move_to_start(e); break;
        case CTRL_F: move_to_end(e); break;
        case KEY_CTRL_K: delete_to_end(e); break;
        case CTRL_U: delete_to_start(e); break;
        case CTRL_Z: delete_all(e); break;
        case KEY_TAB: insert_tab(e); break;
        case CTRL_E:
        case CTRL_X:
        case KEY_CTRL_J:
        case KEY_UP:
        case KEY_DOWN:
        case IBM_UP:
        case IBM_DOWN: break;
        default:
            // An extended key also has a high byte; type_char would store it as a double-byte
            // character.
            if (key >= 32 && !is_extended_key(key)) type_char(e, key);
            break;
    }
    return false;
}

}  // namespace

std::string read_line(int width) {
    // A negative width would become a huge std::size_t in the cast below.
    if (width <= 0) raise_fatal(shown(TEXT_LINE_WIDTH_ZERO));
    LineEdit e;
    e.width = static_cast<std::size_t>(width);
    // Blanks the field from the cursor on, so the caller places the cursor first.
    put_text(std::string(e.width, ' ') + backspaces(e.width));
    while (!edit_key(e, read_key())) {}
    if (newline_suppressed) newline_suppressed = false;
    else new_line();
    return e.left + e.right;
}

void suppress_next_newline() { newline_suppressed = true; }

// Keeps the pointer, so the struct has to outlive its use.
void set_key_source_for_test(const TestKeySource* source) { test_key_source = source; }

void reset_keyboard() {
    last_key = 0;
    pushed_back = 0;
    typed_ahead.clear();
    newline_suppressed = false;
}

}  // namespace kel
