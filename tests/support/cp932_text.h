// Test support: CP932 bytes as UTF-8, for reading the program's own texts
// back off the terminal model.
#pragma once

#include <string>
#include <string_view>

namespace kel {

std::string utf8_from_cp932(std::string_view cp932);
// And back: a text written in UTF-8 as the program's CP932 bytes.
std::string cp932_from_utf8(std::string_view utf8);

}  // namespace kel
