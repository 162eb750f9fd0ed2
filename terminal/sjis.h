// Shift-JIS (CP932) texts.
//
// Every text inside the program is a string of CP932 bytes, so widths and
// lengths are byte counts. Source files are UTF-8; a literal becomes CP932
// at compile time through the _sj suffix:
//
//     put_text("[ESC]...終わり        "_sj);
//
// A character with no CP932 form in the table stops the build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/utf8.h"

namespace kel {

namespace sjis_detail {

struct CodePair {
    std::uint32_t code_point;
    std::uint16_t code;
};

inline constexpr CodePair LITERAL_TABLE[] = {
#include "terminal/cp932_literals.inc"
};

constexpr std::uint16_t cp932_of(std::uint32_t cp) {
    std::size_t lo = 0, hi = sizeof(LITERAL_TABLE) / sizeof(LITERAL_TABLE[0]);
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (LITERAL_TABLE[mid].code_point < cp) lo = mid + 1;
        else hi = mid;
    }
    if (LITERAL_TABLE[lo].code_point != cp) throw "character has no CP932 form in the literal table";
    return LITERAL_TABLE[lo].code;
}

template <std::size_t N>
struct Utf8Literal {
    char bytes[N]{};
    consteval Utf8Literal(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i) bytes[i] = s[i];
    }
};

// CP932 is never longer than UTF-8, so N bytes always suffice.
template <std::size_t N>
struct Cp932Bytes {
    char bytes[N]{};
    std::size_t size = 0;
};

template <std::size_t N>
consteval Cp932Bytes<N> convert(const Utf8Literal<N>& lit) {
    Cp932Bytes<N> out;
    std::size_t i = 0;
    const std::string_view text(lit.bytes, N - 1);  // N includes the terminating NUL
    while (i < text.size()) {
        const Utf8Char c = decode_utf8(text, i);
        if (!c.valid) throw "malformed UTF-8 in literal";
        const std::uint32_t cp = c.code_point;
        i += c.length;
        if (cp < 0x80) {
            out.bytes[out.size++] = static_cast<char>(cp);
            continue;
        }
        std::uint16_t code = cp932_of(cp);
        if (code > 0xFF) out.bytes[out.size++] = static_cast<char>(code >> 8);
        out.bytes[out.size++] = static_cast<char>(code & 0xFF);
    }
    return out;
}

template <Utf8Literal L>
struct Holder {
    static constexpr auto value = convert(L);
};

}  // namespace sjis_detail

// "…"_sj: the CP932 bytes of a UTF-8 literal, as a view of static storage.
template <sjis_detail::Utf8Literal L>
constexpr std::string_view operator""_sj() {
    return {sjis_detail::Holder<L>::value.bytes, sjis_detail::Holder<L>::value.size};
}

// Fixed-capacity text variables: a text that does not fit leaves the
// variable as it was. Both return whether the text was taken.
bool assign_text(std::string& var, std::string_view text, std::size_t capacity);
bool append_text(std::string& var, std::string_view text, std::size_t capacity);

// Is b the first byte of a double-byte CP932 character?
constexpr bool is_lead_byte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Can b be the second byte of a double-byte CP932 character?
constexpr bool is_trail_byte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// Length in bytes (1 or 2) of the character starting at text[i]. A
// character is a lead byte followed by a trail byte, or any other single
// byte: a lead byte at the very end, or before a byte that cannot be a
// trail byte (",", a space, CR, LF, a digit...), counts as one byte, so it
// never swallows the byte after it.
std::size_t char_length(std::string_view text, std::size_t i);

// The longest run of whole characters from the start of `text` that fits
// into `capacity` bytes: a double-byte character is never cut in two.
std::string_view fit_whole_characters(std::string_view text, std::size_t capacity);

// Does a valid character start at text[i]? A printable ASCII byte, a
// half-width katakana, or a lead byte with its trail byte; control bytes,
// a lead byte alone and the bytes that start nothing (0x80, 0xA0,
// 0xFD..0xFF) are not.
bool starts_valid_char(std::string_view text, std::size_t i);

// The character code at text[i] (its byte, or lead × 256 + trail) and its
// length in bytes.
struct CharCode {
    std::uint16_t code;
    std::size_t length;
};
CharCode char_code_at(std::string_view text, std::size_t i);

// The value 0..9 of a half-width ("0".."9") or full-width ("０".."９")
// digit's code, or -1 for any other character.
int digit_value(std::uint16_t code);

}  // namespace kel
