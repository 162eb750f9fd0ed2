// Test support: CP932 bytes as UTF-8, for reading the program's own texts
// back off the terminal model.
#pragma once

#include <string>
#include <string_view>

std::string utf8_from_cp932(std::string_view cp932);
