// The output layer: cursor addressing, screen clearing, the colour print
// operations, and the texts several screens share.
//
// Every operation hands its bytes to console_write(), which keeps the
// screen image and gathers the output until the next flush.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/settings.h"
#include "terminal/sjis.h"

namespace kel {

void put_text(std::string_view text);
void new_line();                   // CR LF
void ring_bell();                  // BEL, and everything before it goes out
void locate(int row, int column);  // "\e[" row ";" column "H"
void clear_screen();               // "\e[2J"

// Print operations: the attribute sequence, the text and "\e[0m".
void put_magenta(std::string_view text);
void put_green(std::string_view text);
void put_yellow(std::string_view text);
void put_bright_white(std::string_view text);
void put_bright_red(std::string_view text);
void put_bright_blue(std::string_view text);
void put_bright_magenta(std::string_view text);
void put_bright_green(std::string_view text);
void put_bright_yellow(std::string_view text);
void put_bright_cyan(std::string_view text);
// Highlights: a background colour, or reverse video while
// colour_backgrounds is false.
void put_bright_on_red(std::string_view text);
void put_bright_on_blue(std::string_view text);
void put_bright_on_yellow(std::string_view text);

// Shared texts and number formatters (CP932 bytes, static storage).
constexpr int BANNER_ROWS = 5;
constexpr int BANNER_WIDTH = 70;
std::string_view title_text();                // 22 bytes, "ＫＥＬ v1.24" + two spaces + credit
std::string_view title_text_in(Language language);  // KEL.DAT's header takes the Japanese in both
std::string_view title_banner_row(int r);     // TITLE_BANNER row r = 1..5, 70 bytes
std::string_view mirror_banner_row(int r);    // MIRROR_BANNER row r = 1..5, 70 bytes
std::string_view position_label_text(int i);  // i = 1..11, two columns
std::string_view fw_number_text(int n);       // n = 1..99, four columns
std::string_view problem_number_text(int n);  // n = 1..999, six columns

// A text from outside (the data file) made safe to show: every byte that
// starts no valid character becomes "?", so no escape sequence or 8-bit
// control of the file reaches the terminal. Keeps the byte length.
std::string printable_text(std::string_view text);

}  // namespace kel
