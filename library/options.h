// The command-line switches /L, /F and /O.
#pragma once

#include <string>
#include <string_view>

namespace kel {

constexpr std::size_t COMMAND_TAIL_CAPACITY = 127;

// The arguments joined with single spaces, at most 127 bytes.
std::string command_tail(int argc, char** argv);
void parse_command_line(std::string_view tail);

}  // namespace kel
