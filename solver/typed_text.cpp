#include "solver/typed_text.h"

#include <cstdio>

#include "terminal/sjis.h"

namespace kel {

namespace {

constexpr char32_t FULL_WIDTH_ZERO = 0xFF10;

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// A well-formed UTF-8 sequence: no overlong form, no surrogate, nothing
// past U+10FFFF.
TypedChar utf8_char_at(std::string_view text, std::size_t at) {
    const auto b = static_cast<unsigned char>(text[at]);
    if (b < 0x80) return {1, b, true};
    std::size_t length = 0;
    char32_t code = 0;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        code = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        code = b & 0x0F;
        if (b == 0xE0) low = 0xA0;
        if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        code = b & 0x07;
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;
    } else {
        return {1, b, false};
    }
    if (at + length > text.size()) return {1, b, false};
    const auto second = static_cast<unsigned char>(text[at + 1]);
    if (second < low || second > high) return {1, b, false};
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if (!is_continuation(next)) return {1, b, false};
        code = code << 6 | (next & 0x3F);
    }
    return {length, code, true};
}

bool is_control(const TypedChar& c, OutputForm form) {
    if (c.code < 0x20 || c.code == 0x7F) return true;
    return form == OutputForm::UTF8 && c.code >= 0x80 && c.code <= 0x9F;
}

}  // namespace

TypedChar typed_char_at(std::string_view text, std::size_t at, OutputForm form) {
    if (form == OutputForm::UTF8) return utf8_char_at(text, at);
    const CharCode c = char_code_at(text, at);
    return {c.length, c.code, starts_valid_char(text, at)};
}

std::size_t typed_char_count(std::string_view text, OutputForm form) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); at += typed_char_at(text, at, form).length) ++count;
    return count;
}

int typed_digit_value(const TypedChar& c, OutputForm form) {
    if (!c.valid) return -1;
    if (c.code >= '0' && c.code <= '9') return static_cast<int>(c.code - '0');
    if (form == OutputForm::SHIFT_JIS) return c.code > 0xFF ? digit_value(static_cast<std::uint16_t>(c.code)) : -1;
    if (c.code >= FULL_WIDTH_ZERO && c.code <= FULL_WIDTH_ZERO + 9) return static_cast<int>(c.code - FULL_WIDTH_ZERO);
    return -1;
}

std::string shown_text(std::string_view text, OutputForm form) {
    std::string shown;
    for (std::size_t at = 0; at < text.size();) {
        const TypedChar c = typed_char_at(text, at, form);
        if (c.valid && !is_control(c, form)) {
            shown.append(text.substr(at, c.length));
        } else {
            for (std::size_t i = 0; i < c.length; ++i) {
                char escaped[5];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(text[at + i]));
                shown += escaped;
            }
        }
        at += c.length;
    }
    return shown;
}

}  // namespace kel
