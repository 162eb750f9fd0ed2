#include "terminal/key_decoder.h"

#include <iconv.h>

#include "terminal/key_codes.h"
#include "terminal/sjis.h"

namespace kel {

namespace {

constexpr std::uint16_t ESC = 27;
constexpr std::uint16_t SCAN_F1 = 59;
constexpr std::uint16_t SCAN_HOME = 71;
constexpr std::uint16_t SCAN_UP = 72;
constexpr std::uint16_t SCAN_PAGE_UP = 73;
constexpr std::uint16_t SCAN_LEFT = 75;
constexpr std::uint16_t SCAN_RIGHT = 77;
constexpr std::uint16_t SCAN_END = 79;
constexpr std::uint16_t SCAN_DOWN = 80;
constexpr std::uint16_t SCAN_PAGE_DOWN = 81;
constexpr std::uint16_t SCAN_INSERT = 82;
constexpr std::uint16_t SCAN_DELETE = 83;

void give_scan(KeyCodes& keys, std::uint16_t scan) {
    keys.push_back(static_cast<std::uint16_t>(EXTENDED_KEY + scan));
}

// The key of a final byte that names it by letter (arrows, Home, End and,
// after SS3 or with modifiers, F1 to F4); 0 for any other letter.
std::uint16_t letter_scan(unsigned char final) {
    switch (final) {
        case 'A': return SCAN_UP;
        case 'B': return SCAN_DOWN;
        case 'C': return SCAN_RIGHT;
        case 'D': return SCAN_LEFT;
        case 'H': return SCAN_HOME;
        case 'F': return SCAN_END;
        case 'P': case 'Q': case 'R': case 'S': return static_cast<std::uint16_t>(SCAN_F1 + (final - 'P'));
        default: return 0;
    }
}

// The key of "ESC [ n ~"; 0 for an unknown n.
std::uint16_t tilde_scan(int n) {
    switch (n) {
        case 1: case 7: return SCAN_HOME;
        case 2: return SCAN_INSERT;
        case 3: return SCAN_DELETE;
        case 4: case 8: return SCAN_END;
        case 5: return SCAN_PAGE_UP;
        case 6: return SCAN_PAGE_DOWN;
        case 11: case 12: case 13: case 14: case 15: return static_cast<std::uint16_t>(SCAN_F1 + (n - 11));
        default: return 0;
    }
}

// Parameters of the forms "", "n" and "n;m" (m: the modifier keys, which
// do not change the key). `first` is -1 when absent.
bool read_parameters(const std::string& params, int& first) {
    first = -1;
    int fields = 1;
    int value = -1;
    for (char c : params) {
        if (c == ';') {
            if (++fields > 2) return false;
            if (fields == 2) first = value;
            value = -1;
        } else if (c >= '0' && c <= '9') {
            // Numbers past any key's stay large instead of overflowing.
            value = (value < 0 ? 0 : value > 9999 ? 99999 : value * 10) + (c - '0');
        } else {
            return false;
        }
    }
    if (fields == 1) first = value;
    return true;
}

std::uint16_t csi_scan(const KeyDecoder& d, unsigned char final) {
    int first = -1;
    if (d.overlong || !read_parameters(d.sequence, first)) return 0;
    if (final == '~') return tilde_scan(first);
    // A letter key carries no number of its own, or 1 before the modifier.
    if (first != -1 && first != 1) return 0;
    return letter_scan(final);
}

std::uint16_t ss3_scan(const KeyDecoder& d, unsigned char final) {
    for (char c : d.sequence)
        if (c < '0' || c > '9') return 0;
    return d.overlong ? 0 : letter_scan(final);
}

// The CP932 code of one UTF-8 character (a single byte, or lead * 256 +
// trail); 0 when CP932 has no form for it.
std::uint16_t cp932_code(const std::string& utf8) {
    static iconv_t converter = iconv_open("CP932", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) return 0;
    char in_bytes[4];
    std::size_t in_left = utf8.copy(in_bytes, sizeof in_bytes);
    char out_bytes[4];
    char* in = in_bytes;
    char* out = out_bytes;
    std::size_t out_left = sizeof out_bytes;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1)) return 0;
    auto first = static_cast<unsigned char>(out_bytes[0]);
    switch (out - out_bytes) {
        case 1: return first;
        case 2: return static_cast<std::uint16_t>(first * 256 + static_cast<unsigned char>(out_bytes[1]));
        default: return 0;
    }
}

bool utf8_acceptable(const std::string& bytes) {
    auto lead = static_cast<unsigned char>(bytes[0]);
    std::uint32_t cp = lead & (bytes.size() == 2 ? 0x1F : bytes.size() == 3 ? 0x0F : 0x07);
    for (std::size_t i = 1; i < bytes.size(); ++i) cp = (cp << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
    static constexpr std::uint32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < SMALLEST[bytes.size()]) return false;  // overlong form
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;  // surrogate
    return cp <= 0x10FFFF;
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
    } else if (b >= 0xC2 && b <= 0xF4) {
        begin_sequence(d, DecodeState::UTF8);
        d.sequence.push_back(static_cast<char>(b));
        d.utf8_missing = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    }
    // Anything else (a stray continuation byte, an invalid lead) is dropped.
}

void feed_byte(KeyDecoder& d, unsigned char b, KeyCodes& keys) {
    switch (d.state) {
        case DecodeState::TEXT:
            start_byte(d, b, keys);
            break;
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
            } else if (b >= 0x20 && b <= 0x3F) {
                keep_parameter(d, b);
            } else if (b >= 0x40 && b <= 0x7E) {
                std::uint16_t scan = csi_scan(d, b);
                if (scan) give_scan(keys, scan);
                to_text(d);
            } else {
                break_sequence(d, b, keys);
            }
            break;
        case DecodeState::CSI_BRACKET:
            // The Linux console's F1 to F5: "ESC [ [ A" to "ESC [ [ E".
            if (b >= 'A' && b <= 'E') give_scan(keys, static_cast<std::uint16_t>(SCAN_F1 + (b - 'A')));
            if (b >= 0x40 && b <= 0x7E) to_text(d);
            else break_sequence(d, b, keys);
            break;
        case DecodeState::SS3:
            if (b >= 0x20 && b <= 0x3F) {
                keep_parameter(d, b);
            } else if (b >= 0x40 && b <= 0x7E) {
                std::uint16_t scan = ss3_scan(d, b);
                if (scan) give_scan(keys, scan);
                to_text(d);
            } else {
                break_sequence(d, b, keys);
            }
            break;
        case DecodeState::UTF8:
            if ((b & 0xC0) != 0x80) {
                break_sequence(d, b, keys);
                break;
            }
            d.sequence.push_back(static_cast<char>(b));
            if (--d.utf8_missing == 0) {
                std::uint16_t code = utf8_acceptable(d.sequence) ? cp932_code(d.sequence) : 0;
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
