// A small terminal for tests: takes the bytes the program writes and holds
// the 80x24 grid of characters with their attributes, as a player sees it.
//
//   TerminalModel screen;                      // UTF-8, ambiguous narrow
//   model_feed(screen, bytes);
//   EXPECT_TRUE(model_reads(screen, 8, 5, "★メニュー", BRIGHT_CYAN));
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/settings.h"

namespace kel {

enum class AmbiguousWidth { NARROW, WIDE };
enum class ModelInput { UTF8, SHIFT_JIS };

// Both width readings, for tests parameterised over them, named Narrow and
// Wide in test names and messages:
//   INSTANTIATE_TEST_SUITE_P(BothWidths, Fixture, both_widths(), width_case_name);
inline auto both_widths() { return ::testing::Values(AmbiguousWidth::NARROW, AmbiguousWidth::WIDE); }
const char* width_name(AmbiguousWidth width);
std::string width_case_name(const ::testing::TestParamInfo<AmbiguousWidth>& info);
void PrintTo(AmbiguousWidth width, std::ostream* out);
// The languages of the screens, Japanese and English in test names.
void PrintTo(Language language, std::ostream* out);

// SGR colour numbers 0..7 (black, red, green, yellow, blue, magenta, cyan,
// white); -1 is the terminal's own colour. `bright_fg` and `bright_bg`: the
// colour came as a bright code (90..97, 100..107).
struct Attr {
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool reverse = false;
    bool bright_fg = false;
    bool bright_bg = false;
    bool operator==(const Attr&) const = default;
};

// The colours as the UTF-8 form draws them: everything on black, the
// default text grey, bright colours bold and in their bright codes.
inline constexpr Attr PLAIN{7, 0, false, false};
inline constexpr Attr MAGENTA{5, 0, false, false};
inline constexpr Attr GREEN{2, 0, false, false};
inline constexpr Attr YELLOW{3, 0, false, false};
inline constexpr Attr BRIGHT_WHITE{7, 0, true, false, true};
inline constexpr Attr BRIGHT_RED{1, 0, true, false, true};
inline constexpr Attr BRIGHT_BLUE{4, 0, true, false, true};
inline constexpr Attr BRIGHT_MAGENTA{5, 0, true, false, true};
inline constexpr Attr BRIGHT_GREEN{2, 0, true, false, true};
inline constexpr Attr BRIGHT_YELLOW{3, 0, true, false, true};
inline constexpr Attr BRIGHT_CYAN{6, 0, true, false, true};
// The highlight forms: on a background (colour_backgrounds) or reversed.
inline constexpr Attr ON_RED{7, 1, true, false, true};
inline constexpr Attr ON_BLUE{7, 4, true, false, true};
inline constexpr Attr ON_YELLOW{7, 3, true, false, true};
inline constexpr Attr RED_REVERSED{1, 0, true, true, true};
inline constexpr Attr BLUE_REVERSED{4, 0, true, true, true};
inline constexpr Attr YELLOW_REVERSED{3, 0, true, true, true};

// The attributes as the program writes them, which is what the Shift-JIS
// form and NO_COLOR send: on the terminal's own background.
namespace as_written {
inline constexpr Attr PLAIN{};
inline constexpr Attr MAGENTA{5, -1, false, false};
inline constexpr Attr GREEN{2, -1, false, false};
inline constexpr Attr YELLOW{3, -1, false, false};
inline constexpr Attr BRIGHT_WHITE{7, -1, true, false};
inline constexpr Attr BRIGHT_RED{1, -1, true, false};
inline constexpr Attr BRIGHT_BLUE{4, -1, true, false};
inline constexpr Attr BRIGHT_GREEN{2, -1, true, false};
inline constexpr Attr BRIGHT_YELLOW{3, -1, true, false};
inline constexpr Attr BRIGHT_MAGENTA{5, -1, true, false};
inline constexpr Attr BRIGHT_CYAN{6, -1, true, false};
inline constexpr Attr ON_RED{-1, 1, true, false};
inline constexpr Attr ON_BLUE{-1, 4, true, false};
inline constexpr Attr ON_YELLOW{-1, 3, true, false};
inline constexpr Attr RED_REVERSED{1, -1, true, true};
inline constexpr Attr BLUE_REVERSED{4, -1, true, true};
inline constexpr Attr YELLOW_REVERSED{3, -1, true, true};
}  // namespace as_written

struct Cell {
    char32_t ch = U' ';
    Attr attr;
    bool continuation = false;  // right half of a two-column character
};

constexpr int MODEL_ROWS = 24;
constexpr int MODEL_COLUMNS = 80;

struct TerminalModel {
    Cell cells[MODEL_ROWS][MODEL_COLUMNS];
    int row = 1;  // cursor, 1-based
    int column = 1;
    Attr current;
    bool cursor_visible = true;  // "\e[?25l" hides it, "\e[?25h" shows it
    // The colour the cursor is drawn in, as OSC 12 set it; empty: the
    // terminal's own (at the start and after OSC 112).
    std::string cursor_colour;
    // An erase paints the current background (xterm, tmux); false: it
    // leaves the terminal's own (GNU screen, which has no background
    // colour erase).
    bool background_erase = true;
    AmbiguousWidth ambiguous = AmbiguousWidth::NARROW;
    ModelInput input = ModelInput::UTF8;
    std::string pending;  // an incomplete sequence or character between feeds
    int bells = 0;
};

void model_reset(TerminalModel& model);  // blank grid, cursor home, the terminal's own cursor colour, same modes
void model_feed(TerminalModel& model, std::string_view bytes);

// The characters shown from (row, column) over `columns` columns, as UTF-8.
// A two-column character is given once; an ambiguous-width character shown
// narrow is given once together with the blank column placed after it, so
// the text reads the same in both width modes.
std::string model_text(const TerminalModel& model, int row, int column, int columns);

// Does the screen read `text` from (row, column), every column of it in
// `attr`? Columns are counted as the program counts them: two for every
// character that is two bytes in Shift-JIS.
::testing::AssertionResult model_reads(const TerminalModel& model, int row, int column, std::string_view text,
                                       Attr attr);
// The same, without looking at attributes.
::testing::AssertionResult model_reads(const TerminalModel& model, int row, int column, std::string_view text);

Attr model_attr(const TerminalModel& model, int row, int column);
// Does every cell show colours of the program's own, none of the
// terminal's (which a light terminal would show dark on white), with every
// bold colour in its bright code?
::testing::AssertionResult model_all_on_black(const TerminalModel& model);
// Does the screen hold nothing but ASCII and the ornaments the English
// screens share with the Japanese ones (★ ◆ ◇ ※ ■ □ ― and the arrows),
// outside the banner (rows 2 to 6, columns 6 to 75) and the board with its
// frame and markers (rows 9 to 23, columns 3 to 48)?
::testing::AssertionResult model_shows_no_japanese(const TerminalModel& model);
// Do two screens hold the same cells (characters, attributes, halves) on
// all 24 rows, and the cursor at the same place?
::testing::AssertionResult model_same_screen(const TerminalModel& want, const TerminalModel& got);
std::string model_dump(const TerminalModel& model);  // all 24 rows, for failure messages

}  // namespace kel
