/*
 * Builds the result byte by byte, so a multibyte character comes out as one escape per byte.
 */
#include "terminal/escaped_text.h"

#include <cstdio>

namespace kel {

std::string escaped_text(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F) {
            shown += c;
        } else {
            // Four characters and the terminating null: byte 0x1B gives \x1B.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
            shown += escaped;
        }
    }
    return shown;
}

}  // namespace kel
