// Stub: does nothing until this module is built.
#include "library/options.h"

std::string command_tail(int, char**) { return {}; }
void parse_command_line(std::string_view) {}
