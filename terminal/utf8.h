// UTF-8, the one encoder and decoder of the program: the form of the
// terminal's text in a UTF-8 locale, of typed characters and of the
// source's literals.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kel {

// One character read at text[i]. `length` is the bytes it takes: the lead
// byte and the continuation bytes that follow it, up to the number the
// lead byte asks for (fewer when the text ends or another byte comes
// first), or 1 for a byte that starts no character. `valid`: complete,
// in its shortest form, no surrogate, at most U+10FFFF.
struct Utf8Char {
    char32_t code_point = 0;
    std::size_t length = 1;
    bool valid = false;
};

// The bytes a character that starts with `lead` has: 1 to 4, or 0 for a
// byte that starts none.
constexpr std::size_t utf8_length_of_lead(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

constexpr bool is_utf8_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

constexpr Utf8Char decode_utf8(std::string_view text, std::size_t i) {
    Utf8Char c;
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t wanted = utf8_length_of_lead(lead);
    if (wanted == 0) return c;
    c.code_point = wanted == 1 ? lead : wanted == 2 ? (lead & 0x1F) : wanted == 3 ? (lead & 0x0F) : (lead & 0x07);
    c.length = 1;
    while (c.length < wanted && i + c.length < text.size() &&
           is_utf8_continuation(static_cast<unsigned char>(text[i + c.length]))) {
        c.code_point = (c.code_point << 6) | (static_cast<unsigned char>(text[i + c.length]) & 0x3F);
        ++c.length;
    }
    constexpr char32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    c.valid = c.length == wanted && c.code_point >= SMALLEST[wanted] &&
        !(c.code_point >= 0xD800 && c.code_point <= 0xDFFF) && c.code_point <= 0x10FFFF;
    return c;
}

// The code point of `text` when it is exactly one valid character.
constexpr bool sole_utf8_char(std::string_view text, char32_t& code_point) {
    if (text.empty()) return false;
    const Utf8Char c = decode_utf8(text, 0);
    code_point = c.code_point;
    return c.valid && c.length == text.size();
}

// Appends the UTF-8 bytes of a code point (a surrogate or one past
// U+10FFFF is not a character: nothing is appended, false).
inline bool append_utf8(std::string& out, char32_t cp) {
    if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return true;
}

}  // namespace kel
