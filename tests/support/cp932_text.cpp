/*
 * Converts test texts between CP932 and UTF-8 through iconv, opening and closing a converter on
 * each call.
 */
#include "tests/support/cp932_text.h"

#include <iconv.h>

namespace kel {

namespace {

std::string convert(const char* to, const char* from, std::string_view text) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    // Three bytes out for each byte in is enough both ways: a half-width katakana is one byte in
    // CP932 and three in UTF-8.
    std::string out(text.size() * 3 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    char* dst = out.data();
    std::size_t out_left = out.size();
    iconv(cd, &in, &in_left, &dst, &out_left);
    iconv_close(cd);
    out.resize(out.size() - out_left);
    return out;
}

}  // namespace

std::string utf8_from_cp932(std::string_view cp932) { return convert("UTF-8", "CP932", cp932); }

std::string cp932_from_utf8(std::string_view utf8) { return convert("CP932", "UTF-8", utf8); }

std::string sj_string(std::string_view cp932) { return std::string(cp932); }

}  // namespace kel
