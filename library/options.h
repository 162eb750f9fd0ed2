// The command line: the switches /L, /F, /O, /S and /E, and the requests for the
// usage and the version that are answered before the game starts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/charset.h"

namespace kel {

constexpr std::size_t COMMAND_TAIL_CAPACITY = 127;
// The most "/L" gives: about a second of wait units on a machine of today,
// so that the start-up's waits stay within a few seconds.
constexpr std::int32_t MAX_UNITS_PER_SECOND = 1000000;

// The arguments joined with single spaces, converted to CP932 from the
// terminal's form (UTF-8; Shift-JIS is taken as it is), at most 127 bytes
// and never ending in half a character. What has no CP932 form becomes "?".
std::string command_tail(int argc, char** argv, OutputForm form);
void parse_command_line(std::string_view tail);
// Does the tail hold the switch "/E" (or "/e"), which asks for the English
// screens? Read before the first screen, which may already hold words.
bool english_switch_given(std::string_view tail);

// "--help" or "-h", and "--version", as whole arguments anywhere on the
// command line; a word that starts with "--", or with "-" and a letter,
// and is neither of them is an unknown option. The first of these counts;
// every other word goes to the game. "--" ends the options: no word after
// it is one.
enum class CommandRequest { PLAY, HELP, VERSION, UNKNOWN_OPTION };
CommandRequest command_request(int argc, char** argv);
std::string_view usage_text();    // ASCII, lines within 80 columns
std::string_view version_text();  // "kel " and the version, one line
// The line for standard error that names the first unknown option and
// where the usage is; empty when there is none.
std::string unknown_option_text(int argc, char** argv);

}  // namespace kel
