#include "library/words.h"

#include <algorithm>

#include "terminal/sjis.h"

namespace kel {

namespace {

// Shift-JIS codes of the double-byte characters the words share with the
// single-byte delimiters.
constexpr std::uint16_t FULL_WIDTH_SPACE = 0x8140;
constexpr std::uint16_t IDEOGRAPHIC_COMMA = 0x8141;
constexpr std::uint16_t FULL_WIDTH_COMMA = 0x8143;
constexpr std::uint16_t FULL_WIDTH_MINUS = 0x817C;
constexpr unsigned char HALF_WIDTH_COMMA = 0xA4;

bool is_delimiter(std::uint16_t code) {
    return code <= 0x20 || code == ',' || code == HALF_WIDTH_COMMA || code == FULL_WIDTH_SPACE ||
        code == IDEOGRAPHIC_COMMA || code == FULL_WIDTH_COMMA;
}

bool is_space(std::uint16_t code) { return code == ' ' || code == FULL_WIDTH_SPACE; }

}  // namespace

std::string_view next_word(std::string_view& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        CharCode c = char_code_at(text, i);
        if (!is_delimiter(c.code)) break;
        i += c.length;
    }
    std::size_t start = i;
    while (i < text.size()) {
        CharCode c = char_code_at(text, i);
        if (is_delimiter(c.code)) break;
        i += c.length;
    }
    std::string_view word = text.substr(start, i - start);
    text.remove_prefix(i);
    return word;
}

ParsedNumber parse_number(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (!text.empty()) {
        CharCode first = char_code_at(text, 0);
        if (first.code == '-' || first.code == FULL_WIDTH_MINUS) {
            negative = true;
            i = first.length;
        }
    }
    // Spaces at both ends go; the end is found walking forward, so a trail
    // byte is never taken for a space of its own.
    while (i < text.size() && is_space(char_code_at(text, i).code)) i += char_code_at(text, i).length;
    std::size_t end = i;
    for (std::size_t j = i; j < text.size();) {
        CharCode c = char_code_at(text, j);
        j += c.length;
        if (!is_space(c.code)) end = j;
    }
    if (i == end) return {};
    // Values wrap at 32 bits like the arithmetic they come from; no
    // overflow check.
    constexpr std::int64_t EXACT_LIMIT = std::int64_t{1} << 40;
    std::uint32_t value = 0;
    std::int64_t exact = 0;
    while (i < end) {
        CharCode c = char_code_at(text, i);
        int digit = digit_value(c.code);
        if (digit < 0) return {};
        value = value * 10 + static_cast<std::uint32_t>(digit);
        exact = std::min(exact * 10 + digit, EXACT_LIMIT);
        i += c.length;
    }
    if (negative) value = 0u - value;
    return {static_cast<std::int32_t>(value), true, negative ? -exact : exact};
}

}  // namespace kel
