// The program's own escape sequences, read the one way both the screen
// image and the UTF-8 output form take them: "\e[" parameters and a final
// byte (cursor placement, clearing, attributes, cursor moves).
#pragma once

#include <cstddef>
#include <string_view>

namespace kel {

constexpr int MAX_SEQUENCE_PARAMS = 8;

struct ControlSequence {
    std::size_t length = 0;                // bytes from the ESC
    char final = 0;                        // 0: cut short by the end of the text or by a byte that cannot belong to it
    int params[MAX_SEQUENCE_PARAMS] = {};  // missing or empty ones are 0
    int count = 1;                         // parameters given, at least 1
};

// A parameter that counts moves or places: 0 or missing means 1.
constexpr int at_least_one(int n) { return n < 1 ? 1 : n; }

// The CSI sequence at text[start] ("\e[" ...). A sequence cut short ends
// before the byte that broke it, which is then read anew.
inline ControlSequence read_control_sequence(std::string_view text, std::size_t start) {
    ControlSequence seq;
    std::size_t i = start + 2;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b >= '0' && b <= '9') {
            int& p = seq.params[seq.count - 1];
            if (p < 10000) p = p * 10 + (b - '0');
        } else if (b == ';') {
            if (seq.count < MAX_SEQUENCE_PARAMS) ++seq.count;
        } else if (b >= 0x40 && b <= 0x7E) {
            seq.final = static_cast<char>(b);
            ++i;
            break;
        } else if (b < 0x20 || b > 0x3F) {
            break;
        }
        ++i;
    }
    seq.length = i - start;
    return seq;
}

}  // namespace kel
