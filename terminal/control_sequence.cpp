/*
 * Walks one CSI sequence byte by byte from just past its two-byte opening, which the caller must
 * already have found at start.
 */
#include "terminal/control_sequence.h"

namespace kel {

ControlSequence read_control_sequence(std::string_view text, std::size_t start) {
    ControlSequence seq;
    std::size_t i = start + 2;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b >= '0' && b <= '9') {
            int& p = seq.params[seq.count - 1];
            // A value of 10000 or more takes no further digit, so the int cannot overflow: 123456
            // reads as 12345.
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
