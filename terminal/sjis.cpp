/*
 * Walks CP932 byte strings one character at a time: char_length alone decides where a character
 * ends, and the cutting, validity and code functions build on it, so they agree on the boundaries.
 */
#include "terminal/sjis.h"

namespace kel {

bool assign_text(std::string& var, std::string_view text, std::size_t capacity) {
    if (text.size() > capacity) return false;
    var.assign(text);
    return true;
}

bool append_text(std::string& var, std::string_view text, std::size_t capacity) {
    if (var.size() + text.size() > capacity) return false;
    var.append(text);
    return true;
}

std::size_t char_length(std::string_view text, std::size_t i) {
    if (i + 1 < text.size() && is_lead_byte(static_cast<unsigned char>(text[i])) &&
        is_trail_byte(static_cast<unsigned char>(text[i + 1])))
        return 2;
    return 1;
}

std::string_view fit_whole_characters(std::string_view text, std::size_t capacity) {
    std::size_t end = 0;
    while (end < text.size()) {
        std::size_t length = char_length(text, end);
        // With capacity 3 and two double-byte characters, end reaches 2, then 2 + 2 exceeds 3, so
        // 2 bytes are returned.
        if (end + length > capacity) break;
        end += length;
    }
    return text.substr(0, end);
}

bool starts_valid_char(std::string_view text, std::size_t i) {
    // Read unchecked, so i must be below text.size().
    auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x7F) return true;
    if (b >= 0xA1 && b <= 0xDF) return true;
    return char_length(text, i) == 2;
}

CharCode char_code_at(std::string_view text, std::size_t i) {
    std::size_t length = char_length(text, i);
    auto first = static_cast<unsigned char>(text[i]);
    if (length == 1) return {first, 1};
    // Where char is signed, a trail byte of 0x80 or more would sign-extend without the cast and
    // overwrite the lead byte in the OR.
    return {static_cast<std::uint16_t>(first << 8 | static_cast<unsigned char>(text[i + 1])), 2};
}

int digit_value(std::uint16_t code) {
    constexpr std::uint16_t FULL_WIDTH_ZERO = 0x824F, FULL_WIDTH_NINE = 0x8258;
    if (code >= '0' && code <= '9') return code - '0';
    // The full-width digits have consecutive codes: 0x8251 gives 2.
    if (code >= FULL_WIDTH_ZERO && code <= FULL_WIDTH_NINE) return code - FULL_WIDTH_ZERO;
    return -1;
}

}  // namespace kel
