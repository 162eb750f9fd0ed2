/*
 * Steps through typed text one character at a time, in either encoding. typed_char_at decodes the
 * character at an offset and the loops move on by its length, so counting and escaping agree on
 * where characters begin. Broken input is carried along as invalid characters instead of ending
 * the walk.
 */
#include "solver/typed_text.h"

#include <cstdio>

#include "terminal/sjis.h"
#include "terminal/utf8.h"

namespace kel {

namespace {

constexpr char32_t FULL_WIDTH_ZERO = 0xFF10;

// A well-formed UTF-8 character, or its first byte alone as no character
// (each byte of a broken sequence is shown on its own).
TypedChar utf8_char_at(std::string_view text, std::size_t at) {
    const Utf8Char c = decode_utf8(text, at);
    if (!c.valid) return {1, static_cast<unsigned char>(text[at]), false};
    return {c.length, c.code_point, true};
}

bool is_control(const TypedChar& c, OutputForm form) {
    if (c.code < 0x20 || c.code == 0x7F) return true;
    // U+0080..U+009F are control characters in Unicode, whereas in CP932 the bytes 0x81..0x9F
    // begin two-byte characters.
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
    // Only two-byte codes go to digit_value; a single-byte code that is no ASCII digit gives -1
    // here.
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
                // Backslash, x, two hex digits and the closing zero: byte 0x1B becomes \x1B.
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
