// The files of an end-to-end test: a KEL.DAT of given problem lines,
// written here in UTF-8 and made the program's CP932 behind the header
// line, and a file read back whole.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "terminal/screen.h"
#include "tests/support/cp932_text.h"

namespace kel {

inline std::string data_file(const std::vector<std::string>& lines) {
    std::string out = cp932_from_utf8("※リバース※ 問題データ ") + std::string(title_text()) + "\r\n";
    for (const auto& line : lines) out += cp932_from_utf8(line) + "\r\n";
    return out;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace kel
