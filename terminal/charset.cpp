/*
 * Picks the encoding of the outside world from the locale and converts text between CP932 and
 * UTF-8 with iconv. Two converters, one per direction, are opened on first use and kept for later
 * conversions. Whole texts go through converted, which puts ? for what cannot be converted; single
 * characters go through converted_whole, which gives an empty string instead. Because iconv keeps
 * state in the converter, both reset it before they start.
 */
#include "terminal/charset.h"

#include <errno.h>
#include <iconv.h>
#include <langinfo.h>

#include <cctype>
#include <clocale>

#include "terminal/sjis.h"
#include "terminal/utf8.h"

namespace kel {

namespace {

OutputForm current_form = OutputForm::UTF8;

// Shift-JIS, Shift_JIS-2004, CP932 and the other names of the family.
bool is_shift_jis_codeset(const char* codeset) {
    std::string name;
    for (const char* p = codeset; *p; ++p) {
        // Without dashes, underscores and case, Shift_JIS-2004 becomes SHIFTJIS2004, which the
        // prefix SHIFTJIS matches.
        if (*p == '-' || *p == '_') continue;
        name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(*p))));
    }
    for (std::string_view prefix : {"SHIFTJIS", "SJIS", "CP932", "WINDOWS31J", "MS932", "MSKANJI", "IBM943"})
        if (name.starts_with(prefix)) return true;
    return false;
}

// The bytes of the UTF-8 character that starts at text[0] (as many of
// them as are there), or 1 for a byte that starts none.
std::size_t utf8_char_length(std::string_view text) { return decode_utf8(text, 0).length; }

std::size_t cp932_char_length(std::string_view text) { return char_length(text, 0); }

// Through `converter`; `char_length` tells how many bytes a character
// that cannot be converted takes.
std::string converted(std::string_view text, iconv_t converter, std::size_t (*char_length)(std::string_view)) {
    std::string out;
    // Without a converter ASCII still passes, and each other byte becomes its own ?, so one
    // two-byte character gives two.
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        for (char c : text) out += static_cast<unsigned char>(c) < 0x80 ? c : '?';
        return out;
    }
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    std::string in_bytes(text);
    char* in = in_bytes.data();
    std::size_t in_left = in_bytes.size();
    while (in_left > 0) {
        char buffer[256];
        char* o = buffer;
        std::size_t out_left = sizeof buffer;
        const std::size_t done = iconv(converter, &in, &in_left, &o, &out_left);
        out.append(buffer, static_cast<std::size_t>(o - buffer));
        // E2BIG only means that the 256-byte buffer is full; iconv has moved in and in_left on, so
        // the next round goes on from there.
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        // Here the input stands at a character that is broken, cut short or without a counterpart.
        // The skip must be at least 1, or the loop would not end.
        const std::size_t skip = char_length(std::string_view(in, in_left));
        out += '?';
        in += skip;
        in_left -= skip;
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

iconv_t to_cp932() {
    static const iconv_t converter = iconv_open("CP932", "UTF-8");
    return converter;
}

iconv_t to_utf8() {
    static const iconv_t converter = iconv_open("UTF-8", "CP932");
    return converter;
}

// All of `text` through `converter` in one go, or empty.
std::string converted_whole(std::string_view text, iconv_t converter) {
    if (converter == reinterpret_cast<iconv_t>(-1) || text.empty()) return {};
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    std::string in_bytes(text);
    char* in = in_bytes.data();
    std::size_t in_left = in_bytes.size();
    // Room for one character; text whose result needs more than 16 bytes fails with E2BIG and
    // comes back empty.
    char buffer[16];
    char* out = buffer;
    std::size_t out_left = sizeof buffer;
    if (iconv(converter, &in, &in_left, &out, &out_left) == static_cast<std::size_t>(-1) || in_left != 0) return {};
    return std::string(buffer, static_cast<std::size_t>(out - buffer));
}

}  // namespace

OutputForm output_form_from_locale() {
    // Must come before nl_langinfo: a program starts in the C locale, whose codeset would be
    // reported otherwise.
    std::setlocale(LC_ALL, "");
    const char* codeset = nl_langinfo(CODESET);
    return codeset && is_shift_jis_codeset(codeset) ? OutputForm::SHIFT_JIS : OutputForm::UTF8;
}

void set_output_form(OutputForm form) { current_form = form; }
OutputForm output_form() { return current_form; }

bool charset_start() {
    const auto failed = reinterpret_cast<iconv_t>(-1);
    return to_cp932() != failed && to_utf8() != failed;
}

std::string utf8_to_cp932(std::string_view utf8) { return converted(utf8, to_cp932(), utf8_char_length); }

std::string cp932_to_utf8(std::string_view cp932) { return converted(cp932, to_utf8(), cp932_char_length); }

std::string cp932_of_utf8_char(std::string_view utf8) { return converted_whole(utf8, to_cp932()); }

std::string utf8_of_cp932_char(std::string_view cp932) { return converted_whole(cp932, to_utf8()); }

std::uint32_t code_point_of_cp932(std::uint16_t code) {
    char bytes[2];
    std::size_t length = 0;
    // High byte first: 0x82A0 becomes 82 A0, while 0x41 stays a single byte.
    if (code > 0xFF) bytes[length++] = static_cast<char>(code >> 8);
    bytes[length++] = static_cast<char>(code & 0xFF);
    const std::string utf8 = utf8_of_cp932_char(std::string_view(bytes, length));
    char32_t cp = 0;
    return sole_utf8_char(utf8, cp) ? cp : UNMAPPABLE_CODE_POINT;
}

}  // namespace kel
