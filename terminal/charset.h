// The form of the world outside the program (the locale's encoding) and
// whole texts between CP932 and UTF-8, for what comes from or goes to it
// beside the screen (the command line, kel-solve's output).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kel {

// A Shift-JIS locale takes the program's CP932 bytes unchanged; every
// other locale takes UTF-8.
enum class OutputForm { SHIFT_JIS, UTF8 };

// Reads the locale (setlocale(LC_ALL, "") and its codeset) and picks the form.
OutputForm output_form_from_locale();
// The form of this run, which the output and the keyboard follow.
void set_output_form(OutputForm form);
OutputForm output_form();

// Sets up both conversions; false when the C library cannot. Called once
// at start, before anything is drawn, while descriptors are free.
bool charset_start();

// A character that has no form on the other side, or bytes that are no
// character of the source, become one "?" each.
std::string utf8_to_cp932(std::string_view utf8);
std::string cp932_to_utf8(std::string_view cp932);

// One character converted whole: its bytes on the other side, or empty
// when the other side has no form for it.
std::string cp932_of_utf8_char(std::string_view utf8);
std::string utf8_of_cp932_char(std::string_view cp932);

// The code point of a CP932 character code (single byte, or lead × 256 +
// trail), or UNMAPPABLE_CODE_POINT when it has none.
constexpr std::uint32_t UNMAPPABLE_CODE_POINT = 0xFFFFFFFF;
std::uint32_t code_point_of_cp932(std::uint16_t code);

}  // namespace kel
