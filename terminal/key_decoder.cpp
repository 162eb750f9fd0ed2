#include "terminal/key_decoder.h"

#include "terminal/charset.h"
#include "terminal/key_codes.h"
#include "terminal/sjis.h"
#include "terminal/utf8.h"

namespace kel {

namespace {

constexpr std::uint16_t ESC = 27;
constexpr std::uint16_t extended(std::uint16_t scan) { return extended_key(scan); }
constexpr std::uint16_t SCAN_SHIFT_F3 = SCAN_SHIFT_F1 + 2;

// Modifier keys as the terminals number them: 1 + Shift 1, Alt 2, Ctrl 4.
bool with_shift(int modifiers) { return modifiers > 1 && ((modifiers - 1) & 1) != 0; }
bool with_alt(int modifiers) { return modifiers > 1 && ((modifiers - 1) & 2) != 0; }
bool with_ctrl(int modifiers) { return modifiers > 1 && ((modifiers - 1) & 4) != 0; }

// F1 to F5; with Shift, Ctrl or Alt (xterm's F13 to F17 for Shift) they
// are other keys, with scan codes of their own.
std::uint16_t function_key(int n, int modifiers) {
    const std::uint16_t first = with_ctrl(modifiers) ? SCAN_CTRL_F1
        : with_alt(modifiers)                        ? SCAN_ALT_F1
        : with_shift(modifiers)                      ? SCAN_SHIFT_F1
                                                     : SCAN_F1;
    return extended(static_cast<std::uint16_t>(first + n - 1));
}

// The key of a final byte that names it by letter (arrows, Home, End,
// keypad 5, Shift-Tab and, after SS3 or with modifiers, F1 to F4); 0 for
// any other letter.
std::uint16_t letter_key(unsigned char final, int modifiers) {
    switch (final) {
        case 'A': return extended(SCAN_UP);
        case 'B': return extended(SCAN_DOWN);
        case 'C': return extended(SCAN_RIGHT);
        case 'D': return extended(SCAN_LEFT);
        case 'H': return extended(SCAN_HOME);
        case 'F': return extended(SCAN_END);
        case 'E':
        case 'G': return extended(SCAN_CENTRE);
        case 'Z': return extended(SCAN_SHIFT_TAB);
        case 'P':
        case 'Q':
        case 'R':
        case 'S': return function_key(final - 'P' + 1, modifiers);
        default: return 0;
    }
}

// The key of "ESC [ n ~"; 0 for an unknown n. F13 to F20 (25..34, with
// gaps) are the Shift-F3 to Shift-F10 of terminals that number them so.
std::uint16_t tilde_key(int n, int modifiers) {
    switch (n) {
        case 1:
        case 7: return extended(SCAN_HOME);
        case 2: return extended(SCAN_INSERT);
        case 3: return extended(SCAN_DELETE);
        case 4:
        case 8: return extended(SCAN_END);
        case 5: return extended(SCAN_PAGE_UP);
        case 6: return extended(SCAN_PAGE_DOWN);
        case 11:
        case 12:
        case 13:
        case 14:
        case 15: return function_key(n - 10, modifiers);
        case 17:
        case 18:
        case 19:
        case 20:
        case 21: return extended(static_cast<std::uint16_t>(SCAN_F6 + (n - 17)));
        case 23: return extended(SCAN_F11);
        case 24: return extended(SCAN_F12);
        case 25:
        case 26: return extended(static_cast<std::uint16_t>(SCAN_SHIFT_F3 + (n - 25)));
        case 28:
        case 29: return extended(static_cast<std::uint16_t>(SCAN_SHIFT_F3 + 2 + (n - 28)));
        case 31:
        case 32:
        case 33:
        case 34: return extended(static_cast<std::uint16_t>(SCAN_SHIFT_F3 + 4 + (n - 31)));
        default: return 0;
    }
}

// The keypad in application mode, "ESC O" and a letter: the digits, Enter
// and the other keys of the keypad as the keys they are printed with.
std::uint16_t keypad_key(unsigned char final) {
    if (final >= 'p' && final <= 'y') return static_cast<std::uint16_t>('0' + (final - 'p'));
    switch (final) {
        case 'M': return KEY_ENTER;
        case 'I': return KEY_TAB;
        case 'j': return '*';
        case 'k': return '+';
        case 'l': return ',';
        case 'm': return '-';
        case 'n': return '.';
        case 'o': return '/';
        case 'X': return '=';
        default: return 0;
    }
}

// Up to three numeric fields separated by ";" ("", "n", "n;m", "n;m;c");
// an empty field is -1. Anything else is not a key's sequence.
struct Parameters {
    int field[3] = {-1, -1, -1};
    int count = 1;
};

bool read_parameters(const std::string& params, Parameters& p) {
    for (char c : params) {
        int& value = p.field[p.count - 1];
        if (c == ';') {
            if (++p.count > 3) return false;
        } else if (c >= '0' && c <= '9') {
            // Numbers past any key's stay large instead of overflowing.
            value = (value < 0 ? 0 : value > 999999 ? 9999999 : value * 10) + (c - '0');
        } else {
            return false;
        }
    }
    return true;
}

std::uint16_t character_key(std::uint32_t code_point);

// An ordinary key sent as its code with the modifiers, "ESC [ code u" or
// "ESC [ 27 ; modifiers ; code ~": the key a terminal without those modes
// would have sent. Ctrl with a letter gives its control code; the
// modifiers change nothing else. Keypad keys in the private-use codes
// count as their plain keys; other such codes are no key.
std::uint16_t coded_key(int code, int modifiers) {
    constexpr int KEYPAD_0 = 57399;
    constexpr int KEYPAD_ENTER = 57414;
    if (code <= 0) return 0;
    if (code == 127 || code == 8) return KEY_BS;
    if (code == KEY_TAB && with_shift(modifiers)) return extended(SCAN_SHIFT_TAB);
    if (code < 32) return static_cast<std::uint16_t>(code);
    if (code < 127) {
        const bool letter = (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
        if (with_ctrl(modifiers) && (letter || (code >= '@' && code <= '_')))
            return static_cast<std::uint16_t>(code & 0x1F);
        if (with_shift(modifiers) && code >= 'a' && code <= 'z') return static_cast<std::uint16_t>(code - 'a' + 'A');
        return static_cast<std::uint16_t>(code);
    }
    if (code >= KEYPAD_0 && code <= KEYPAD_0 + 9) return static_cast<std::uint16_t>('0' + (code - KEYPAD_0));
    switch (code) {
        case KEYPAD_ENTER: return KEY_ENTER;
        case KEYPAD_0 + 10: return '.';
        case KEYPAD_0 + 11: return '/';
        case KEYPAD_0 + 12: return '*';
        case KEYPAD_0 + 13: return '-';
        case KEYPAD_0 + 14: return '+';
        case KEYPAD_0 + 16: return '=';
        case KEYPAD_0 + 17: return ',';
        default: break;
    }
    if (code < 0xA0 || (code >= 0xE000 && code <= 0xF8FF) || code > 0x10FFFF) return 0;
    return character_key(static_cast<std::uint32_t>(code));
}

std::uint16_t csi_key(const KeyDecoder& d, unsigned char final) {
    Parameters p;
    if (d.overlong || !read_parameters(d.sequence, p)) return 0;
    if (final == 'u' && p.count <= 2) return coded_key(p.field[0], p.field[1]);
    if (final == '~' && p.count == 3) return p.field[0] == 27 ? coded_key(p.field[2], p.field[1]) : 0;
    if (p.count == 3) return 0;
    if (final == '~') return tilde_key(p.field[0], p.field[1]);
    // st's Delete and Insert, which other terminals send as "ESC [ 3 ~"
    // and "ESC [ 2 ~".
    if (final == 'P' && d.sequence.empty()) return extended(SCAN_DELETE);
    if (final == 'h' && d.sequence == "4") return extended(SCAN_INSERT);
    // A letter key carries no number of its own, or 1 before the modifier.
    if (p.field[0] != -1 && p.field[0] != 1) return 0;
    return letter_key(final, p.field[1]);
}

// "ESC O" a letter, with the modifier as a number between them in some
// terminals ("ESC O 2 P": Shift-F1).
std::uint16_t ss3_key(const KeyDecoder& d, unsigned char final) {
    int modifiers = 0;
    for (char c : d.sequence) {
        if (c < '0' || c > '9') return 0;
        if (modifiers < 1000) modifiers = modifiers * 10 + (c - '0');
    }
    if (d.overlong) return 0;
    std::uint16_t keypad = keypad_key(final);
    return keypad ? keypad : letter_key(final, modifiers);
}

// The CP932 code of one UTF-8 character (a single byte, or lead * 256 +
// trail); 0 when CP932 has no form for it.
std::uint16_t cp932_code(const std::string& utf8) {
    const std::string cp932 = cp932_of_utf8_char(utf8);
    const auto first = cp932.empty() ? 0u : static_cast<unsigned char>(cp932[0]);
    switch (cp932.size()) {
        case 1: return static_cast<std::uint16_t>(first);
        case 2: return static_cast<std::uint16_t>(first * 256 + static_cast<unsigned char>(cp932[1]));
        default: return 0;
    }
}

// A character named by its code point, as typed: its CP932 code, or 0.
std::uint16_t character_key(std::uint32_t cp) {
    std::string utf8;
    return append_utf8(utf8, cp) ? cp932_code(utf8) : 0;
}

void start_byte(KeyDecoder& d, unsigned char b, KeyCodes& keys);

void to_text(KeyDecoder& d) {
    d.state = DecodeState::TEXT;
    d.sequence.clear();
    d.overlong = false;
    d.utf8_missing = 0;
}

void begin_sequence(KeyDecoder& d, DecodeState state) {
    to_text(d);
    d.state = state;
}

void keep_parameter(KeyDecoder& d, unsigned char b) {
    if (d.sequence.size() < SEQUENCE_CAPACITY) d.sequence.push_back(static_cast<char>(b));
    else d.overlong = true;
}

// A sequence cut short by a byte that cannot belong to it is dropped;
// the byte then counts on its own.
void break_sequence(KeyDecoder& d, unsigned char b, KeyCodes& keys) {
    to_text(d);
    start_byte(d, b, keys);
}

void start_byte(KeyDecoder& d, unsigned char b, KeyCodes& keys) {
    if (b == ESC) {
        begin_sequence(d, DecodeState::ESC);
    } else if (b == 127 || b == 8) {
        keys.push_back(KEY_BS);
    } else if (b == 0) {
        // Ctrl-Space: no key of the program.
    } else if (b < 0x80) {
        keys.push_back(b);
    } else if (d.shift_jis) {
        if (is_lead_byte(b)) {
            begin_sequence(d, DecodeState::SJIS_TRAIL);
            d.sequence.push_back(static_cast<char>(b));
        } else if (b >= 0xA1 && b <= 0xDF) {
            keys.push_back(b);  // half-width katakana
        }
    } else if (const std::size_t length = utf8_length_of_lead(b); length > 1) {
        begin_sequence(d, DecodeState::UTF8);
        d.sequence.push_back(static_cast<char>(b));
        d.utf8_missing = static_cast<int>(length - 1);
    }
    // Anything else (a stray continuation byte, an invalid lead) is dropped.
}

// A byte inside a CSI or SS3 sequence: a parameter byte is kept, the final
// byte ends the sequence with its key (if it names one), anything else
// breaks the sequence.
void sequence_byte(KeyDecoder& d, unsigned char b, KeyCodes& keys,
                   std::uint16_t (*final_key)(const KeyDecoder&, unsigned char)) {
    if (b >= 0x20 && b <= 0x3F) {
        keep_parameter(d, b);
    } else if (b >= 0x40 && b <= 0x7E) {
        if (const std::uint16_t key = final_key(d, b)) keys.push_back(key);
        to_text(d);
    } else {
        break_sequence(d, b, keys);
    }
}

void feed_byte(KeyDecoder& d, unsigned char b, KeyCodes& keys) {
    switch (d.state) {
        case DecodeState::TEXT: start_byte(d, b, keys); break;
        case DecodeState::ESC:
            if (b == '[') {
                begin_sequence(d, DecodeState::CSI);
            } else if (b == 'O') {
                begin_sequence(d, DecodeState::SS3);
            } else {
                // Esc and a key that starts no sequence: both keys, as a
                // console gives them.
                keys.push_back(ESC);
                break_sequence(d, b, keys);
            }
            break;
        case DecodeState::CSI:
            if (b == '[' && d.sequence.empty()) {
                d.state = DecodeState::CSI_BRACKET;
            } else {
                sequence_byte(d, b, keys, csi_key);
            }
            break;
        case DecodeState::CSI_BRACKET:
            // The Linux console's F1 to F5: "ESC [ [ A" to "ESC [ [ E".
            if (b >= 'A' && b <= 'E') keys.push_back(extended(static_cast<std::uint16_t>(SCAN_F1 + (b - 'A'))));
            if (b >= 0x40 && b <= 0x7E) to_text(d);
            else break_sequence(d, b, keys);
            break;
        case DecodeState::SS3: sequence_byte(d, b, keys, ss3_key); break;
        case DecodeState::UTF8:
            if (!is_utf8_continuation(b)) {
                break_sequence(d, b, keys);
                break;
            }
            d.sequence.push_back(static_cast<char>(b));
            if (--d.utf8_missing == 0) {
                char32_t cp = 0;
                std::uint16_t code = sole_utf8_char(d.sequence, cp) ? cp932_code(d.sequence) : 0;
                if (code) keys.push_back(code);
                to_text(d);
            }
            break;
        case DecodeState::SJIS_TRAIL:
            if ((b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC)) {
                keys.push_back(static_cast<std::uint16_t>(static_cast<unsigned char>(d.sequence[0]) * 256 + b));
                to_text(d);
            } else {
                break_sequence(d, b, keys);
            }
            break;
    }
}

}  // namespace

void decode_bytes(KeyDecoder& decoder, std::string_view bytes, KeyCodes& keys) {
    for (char c : bytes) feed_byte(decoder, static_cast<unsigned char>(c), keys);
}

void decode_pause(KeyDecoder& decoder, int elapsed_ms, KeyCodes& keys) {
    if (elapsed_ms < ESC_WAIT_MS || !decoder_waiting(decoder)) return;
    if (decoder.state == DecodeState::ESC) keys.push_back(ESC);
    to_text(decoder);
}

bool decoder_waiting(const KeyDecoder& decoder) { return decoder.state != DecodeState::TEXT; }

}  // namespace kel
