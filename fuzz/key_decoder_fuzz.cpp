// Decodes arbitrary terminal bytes, delivered in arbitrary pieces with
// arbitrary pauses, and checks what comes out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "terminal/key_decoder.h"
#include "terminal/keyboard.h"
#include "terminal/sjis.h"

using namespace kel;

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// The scan codes the decoder gives: Shift-Tab, F1 to F12, the cursor and
// editing keys, keypad 5, and F1 to F10 with Shift, Ctrl or Alt.
bool known_extended(std::uint16_t scan) {
    switch (scan) {
        case 15:
        case 133:
        case 134: return true;
        default: break;
    }
    return (scan >= 59 && scan <= 68) || (scan >= 71 && scan <= 83 && scan != 74 && scan != 78) ||
        (scan >= 84 && scan <= 108);
}

void check_key(std::uint16_t key) {
    check(key != 0 && key != 127);
    if (is_extended_key(key)) {
        check(known_extended(key & 0xFF));
    } else if (key > 0xFF) {
        auto trail = key & 0xFF;
        check(is_lead_byte(static_cast<unsigned char>(key >> 8)));
        check(trail >= 0x40 && trail <= 0xFC && trail != 0x7F);
    } else {
        // A single byte is never half of a double-byte character.
        check(!is_lead_byte(static_cast<unsigned char>(key)));
    }
}

// A plain key sent in the coded forms ("ESC [ code u", with and without
// modifiers, and "ESC [ 27 ; 1 ; code ~") is the key itself.
void check_coded_forms(unsigned char code, bool shift_jis) {
    if (code < 32 || code > 126) return;
    KeyCodes plain, coded;
    KeyDecoder a, b;
    a.shift_jis = b.shift_jis = shift_jis;
    decode_bytes(a, std::string_view(reinterpret_cast<const char*>(&code), 1), plain);
    const std::string number = std::to_string(code);
    decode_bytes(b, "\x1b[" + number + "u\x1b[" + number + ";1u\x1b[27;1;" + number + "~", coded);
    check(coded == KeyCodes(3, plain.at(0)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    KeyDecoder pieces;
    KeyDecoder at_once;
    pieces.shift_jis = at_once.shift_jis = (data[0] & 1) != 0;
    check_coded_forms(static_cast<unsigned char>(data[0] >> 1), pieces.shift_jis);
    KeyCodes keys_in_pieces, keys_at_once, keys_unpaused;
    std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

    // Pieces: a control byte (length, pause), then that many bytes.
    std::size_t i = 0;
    std::size_t escapes = 0;
    KeyDecoder unpaused = pieces;
    while (i < input.size()) {
        auto control = static_cast<unsigned char>(input[i++]);
        std::size_t length = control & 15;
        int pause_ms = (control >> 4) * 4;
        std::string_view piece = input.substr(i, length);
        i += piece.size();
        for (char c : piece) escapes += c == 27;
        decode_bytes(pieces, piece, keys_in_pieces);
        decode_pause(pieces, pause_ms, keys_in_pieces);
        decode_bytes(unpaused, piece, keys_unpaused);
        decode_pause(unpaused, pause_ms < ESC_WAIT_MS ? pause_ms : 0, keys_unpaused);
        check(pieces.sequence.size() <= SEQUENCE_CAPACITY);
    }
    decode_pause(pieces, ESC_WAIT_MS, keys_in_pieces);
    check(!decoder_waiting(pieces));
    decode_pause(unpaused, ESC_WAIT_MS, keys_unpaused);

    std::size_t esc_keys = 0;
    for (std::uint16_t key : keys_in_pieces) {
        check_key(key);
        esc_keys += key == 27;
    }
    check(esc_keys <= escapes);  // no sequence ever turns into Esc

    // Without pauses long enough to count, how the bytes were split does
    // not matter: the same keys as all bytes delivered at once.
    i = 0;
    std::string joined;
    while (i < input.size()) {
        std::size_t length = static_cast<unsigned char>(input[i++]) & 15;
        joined.append(input.substr(i, length));
        i += length;
    }
    decode_bytes(at_once, joined, keys_at_once);
    decode_pause(at_once, ESC_WAIT_MS, keys_at_once);
    check(keys_at_once == keys_unpaused);
    return 0;
}
