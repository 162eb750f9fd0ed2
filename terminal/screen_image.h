// The screen as the player sees it: the 80x24 cells the program has drawn,
// each with its character and attributes, and the cursor where the last
// print left it. Every byte the program prints passes through it, so it
// is what a repaint sends after a resize or a resume.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/control_sequence.h"

namespace kel {

constexpr int SCREEN_ROWS = 24;
constexpr int SCREEN_COLUMNS = 80;

// The attributes the program's SGR sequences set: colours 0..7 (black,
// red, green, yellow, blue, magenta, cyan, white), -1 the terminal's default.
struct CellAttr {
    std::int8_t fg = -1;
    std::int8_t bg = -1;
    bool bright = false;
    bool reverse = false;
    bool operator==(const CellAttr&) const = default;
};

struct ImageCell {
    std::uint16_t code = ' ';  // CP932 character code: the byte, or lead x 256 + trail
    CellAttr attr;
    bool continuation = false;  // right half of a two-column character
};

struct ScreenImage {
    ImageCell cells[SCREEN_ROWS][SCREEN_COLUMNS];
    int row = 1;     // the cursor, 1-based
    int column = 1;  // SCREEN_COLUMNS + 1 after a print that ended at the last column
    CellAttr attr;   // the attribute the next character gets
};

extern ScreenImage screen_image;

// The attribute after an SGR sequence with these parameters.
void apply_sgr(CellAttr& attr, const int* params, int count);

void image_clear(ScreenImage& image);                       // blank cells, cursor home, default attribute
void append_locate(std::string& out, int row, int column);  // "\e[" row ";" column "H"

// One piece of the program's output as the image took it: a CSI sequence,
// another escape, a control byte or a character.
struct ImagePiece {
    std::size_t length = 0;    // the bytes it is made of
    ControlSequence sequence;  // a CSI sequence (final 0 for anything else)
    bool character = false;
    std::uint16_t code = 0;  // the character's CP932 code: the byte, or lead x 256 + trail
    int width = 0;           // its columns
    int column = 0;          // where the cursor stood before the piece: a character's first column
    bool dropped = false;    // a character that would pass the last column: not shown
};

// Applies the piece of CP932 output that starts at text[i]. The one reader
// of the program's output: the image and the UTF-8 form take it piece by
// piece, so the cursor's column is followed in the image alone.
ImagePiece image_apply_piece(ScreenImage& image, std::string_view text, std::size_t i);

// Applies CP932 bytes as the terminal would take them (cursor placement,
// clearing, SGR, CR, LF, BS, text) and returns the bytes that go on to the
// terminal: the same ones, except that text which would pass the last
// column is dropped, up to the next cursor placement. `cut` holds the
// returned bytes when something was dropped.
std::string_view image_apply(ScreenImage& image, std::string_view cp932, std::string& cut);

const ImageCell& image_cell(const ScreenImage& image, int row, int column);  // 1-based
// The last row holding anything but default blanks; 0 for a blank screen.
int image_last_row_in_use(const ScreenImage& image);
// Where the shell's prompt goes when the program ends: column 1 of the row
// after the screen's text, or, when the text reaches the bottom row, that
// row and a new line (the screen moves up one), so the prompt has a line
// of its own. Only reads the image: safe in a signal handler.
struct PromptPlace {
    int row;
    bool new_line;
};
PromptPlace prompt_place(const ScreenImage& image);
// Are columns first..last of the row blank in the default attribute?
bool image_area_blank(const ScreenImage& image, int row, int first, int last);

// CP932 bytes that clear the terminal and draw the image on it, leaving
// the cursor and the attribute as the image has them.
std::string image_repaint_text(const ScreenImage& image);

// CP932 bytes that clear the terminal and tell, in Japanese and English,
// the size the game needs and the size the window has, fitted into it.
std::string window_notice_text(int rows, int columns);

}  // namespace kel
