// Turns the bytes a terminal sends into the keyboard layer's raw key codes:
// cursor, editing and function keys become IBM extended codes, UTF-8 text
// becomes CP932 character codes. Pure: bytes and elapsed time in, codes out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kel {

// How long a lone Esc waits for the rest of a key sequence.
constexpr int ESC_WAIT_MS = 30;
// Parameter bytes kept of one sequence; a longer one is unknown.
constexpr std::size_t SEQUENCE_CAPACITY = 16;

enum class DecodeState { TEXT, ESC, CSI, CSI_BRACKET, SS3, UTF8, SJIS_TRAIL };

struct KeyDecoder {
    bool shift_jis = false;  // the terminal sends Shift-JIS instead of UTF-8
    DecodeState state = DecodeState::TEXT;
    std::string sequence;   // parameter bytes, or the bytes of a character
    bool overlong = false;  // the sequence outgrew SEQUENCE_CAPACITY
    int utf8_missing = 0;   // continuation bytes still to come
};

using KeyCodes = std::vector<std::uint16_t>;

// Feeds bytes that arrived together; complete keys are appended to `keys`.
void decode_bytes(KeyDecoder& decoder, std::string_view bytes, KeyCodes& keys);
// No byte came for elapsed_ms since the last one: once ESC_WAIT_MS has
// passed, a waiting Esc is given as Esc and an unfinished sequence or
// character is dropped.
void decode_pause(KeyDecoder& decoder, int elapsed_ms, KeyCodes& keys);
// Is a key sequence or character half received?
bool decoder_waiting(const KeyDecoder& decoder);

}  // namespace kel
