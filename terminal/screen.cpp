// Stub: does nothing until this module is built.
#include "terminal/screen.h"

bool colour_backgrounds = true;
void put_text(std::string_view) {}
void put_char(std::uint16_t) {}
void new_line() {}
void ring_bell() {}
void put_number2(int) {}
void locate(int, int) {}
void clear_screen() {}
void attr_reset() {}
#define SET(n) void set_##n() {}
SET(magenta) SET(green) SET(yellow) SET(bright_white) SET(bright_red) SET(bright_blue) SET(bright_magenta)
SET(bright_green) SET(bright_yellow) SET(bright_cyan) SET(bright_on_red) SET(bright_on_blue) SET(bright_on_yellow)
#define PUT(n) void put_##n(std::string_view) {}
PUT(magenta) PUT(green) PUT(yellow) PUT(bright_white) PUT(bright_red) PUT(bright_blue) PUT(bright_magenta)
PUT(bright_green) PUT(bright_yellow) PUT(bright_cyan) PUT(bright_on_red) PUT(bright_on_blue) PUT(bright_on_yellow)
PUT(red) PUT(blue) PUT(cyan) PUT(on_red) PUT(on_green) PUT(on_yellow) PUT(on_blue) PUT(on_magenta) PUT(on_cyan)
PUT(bright_on_white) PUT(bright_on_magenta) PUT(bright_on_green) PUT(bright_on_cyan) PUT(reverse)
std::string_view title_text() { return {}; }
std::string_view title_banner_row(int) { return {}; }
std::string_view mirror_banner_row(int) { return {}; }
std::string_view position_label_text(int) { return {}; }
std::string_view fw_number_text(int) { return {}; }
std::string_view problem_number_text(int) { return {}; }
std::string printable_text(std::string_view text) { return std::string(text); }
