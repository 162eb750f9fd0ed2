// Test support: CP932 bytes as UTF-8, for reading the program's own texts
// back off the terminal model.
#pragma once

#include <string>
#include <string_view>

namespace kel {

std::string utf8_from_cp932(std::string_view cp932);
// And back: a text written in UTF-8 as the program's CP932 bytes.
std::string cp932_from_utf8(std::string_view utf8);

// A "…"_sj literal as a std::string. Tests write sj_string("…"_sj) where
// a variable is initialised, never std::string("…"_sj): clang 14 crashes
// when it tries such an initialiser as a constant (this call, out of line,
// is none).
std::string sj_string(std::string_view cp932);

}  // namespace kel
