// Whole texts between CP932 and UTF-8, for what comes from or goes to the
// world outside the screen (the command line, kel-solve's output).
#pragma once

#include <string>
#include <string_view>

namespace kel {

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

}  // namespace kel
