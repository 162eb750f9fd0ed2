/*
 * Models the terminal so that the program knows what is on the screen. image_apply takes a text
 * piece by piece: image_apply_piece moves the cursor, changes the attributes or stores a character
 * in the cells, and characters that would pass the last column are cut from the text handed back.
 * From the cells, image_repaint_text builds bytes that draw the same screen again, and
 * prompt_place finds a row for a prompt. The cursor's row and column count from 1, while the cell
 * array counts from 0.
 */
#include "terminal/screen_image.h"

#include <algorithm>
#include <cstddef>

#include "terminal/control_sequence.h"
#include "terminal/settings.h"
#include "terminal/sjis.h"
#include "terminal/texts.h"

namespace kel {

ScreenImage screen_image;

namespace {

constexpr int LAST_COLUMN = SCREEN_COLUMNS;
// The cursor here means a full row: characters are dropped until something moves it back, and a
// line feed alone does not.
constexpr int PAST_LAST_COLUMN = SCREEN_COLUMNS + 1;

ImageCell& cell_at(ScreenImage& image, int row, int column) { return image.cells[row - 1][column - 1]; }

// Keeps the cell's attributes, so half a character leaves a blank in its old colours.
void blank(ImageCell& cell) {
    cell.code = ' ';
    cell.continuation = false;
}

// Before columns first..last of a row are written, a two-column character
// reaching outside them loses its other half, as on a terminal.
void split_pairs(ScreenImage& image, int first, int last) {
    // With a pair in columns 5 and 6, a write starting at 6 blanks 5, and one ending at 5 blanks
    // 6.
    if (first > 1 && cell_at(image, image.row, first).continuation) blank(cell_at(image, image.row, first - 1));
    if (last < LAST_COLUMN && cell_at(image, image.row, last + 1).continuation)
        blank(cell_at(image, image.row, last + 1));
}

// One character of `width` columns at the cursor; false when it would pass
// the last column (then nothing more is shown until the cursor is placed).
bool put_character(ScreenImage& image, std::uint16_t code, int width) {
    // A two-column character does not fit at the last column. The cursor then goes past it, so a
    // narrower one that follows is dropped as well.
    if (image.column + width - 1 > LAST_COLUMN) {
        image.column = PAST_LAST_COLUMN;
        return false;
    }
    int c = image.column;
    split_pairs(image, c, c + width - 1);
    cell_at(image, image.row, c) = ImageCell{code, image.attr, false};
    if (width == 2) cell_at(image, image.row, c + 1) = ImageCell{' ', image.attr, true};
    image.column = c + width;
    return true;
}

void line_feed(ScreenImage& image) {
    if (image.row < SCREEN_ROWS) {
        ++image.row;
        return;
    }
    // r is an array index here. Going up from 1 copies each row before it is overwritten.
    for (int r = 1; r < SCREEN_ROWS; ++r)
        std::copy(std::begin(image.cells[r]), std::end(image.cells[r]), image.cells[r - 1]);
    std::fill(std::begin(image.cells[SCREEN_ROWS - 1]), std::end(image.cells[SCREEN_ROWS - 1]), ImageCell{});
}

// A CSI sequence: the cursor placement and moves, clearing, attributes.
void control_sequence(ScreenImage& image, const ControlSequence& seq) {
    switch (seq.final) {
        case 'H':
        case 'f':
            image.row = std::min(at_least_one(seq.params[0]), SCREEN_ROWS);
            image.column = std::min(at_least_one(seq.count > 1 ? seq.params[1] : 0), LAST_COLUMN);
            break;
        case 'G': image.column = std::min(at_least_one(seq.params[0]), LAST_COLUMN); break;
        case 'C': image.column = std::min(image.column + at_least_one(seq.params[0]), LAST_COLUMN); break;
        // Past the last column counts as standing in it, so one step left gives LAST_COLUMN - 1,
        // as for a backspace.
        case 'D': image.column = std::max(1, std::min(image.column, LAST_COLUMN) - at_least_one(seq.params[0])); break;
        case 'J':
            // Only the whole-screen form is followed, and the cursor stays where it is.
            if (seq.params[0] == 2)
                for (auto& row : image.cells) std::fill(std::begin(row), std::end(row), ImageCell{});
            break;
        case 'm': apply_sgr(image.attr, seq.params, seq.count); break;
        default: break;
    }
}

std::string sgr_text(const CellAttr& attr) {
    // The leading 0 drops what was set before, so attr alone decides: bright with colour 1 gives
    // "\e[0;1;31m".
    std::string s = "\x1b[0";
    if (attr.bright) s += ";1";
    if (attr.fg >= 0) s += ";3" + std::to_string(attr.fg);
    if (attr.bg >= 0) s += ";4" + std::to_string(attr.bg);
    if (attr.reverse) s += ";7";
    return s + "m";
}

void append_number(std::string& out, int n) { out += std::to_string(n); }

void append_code(std::string& out, std::uint16_t code) {
    if (code > 0xFF) out.push_back(static_cast<char>(code >> 8));
    out.push_back(static_cast<char>(code & 0xFF));
}

// `text` cut to `columns`, never inside a two-byte character.
std::string_view fitted(std::string_view text, int columns) {
    return fit_whole_characters(text, columns > 0 ? static_cast<std::size_t>(columns) : 0);
}

}  // namespace

// The parameters act in order: 1, 0, 31 ends as colour 1 without bright. Numbers not listed change
// nothing.
void apply_sgr(CellAttr& attr, const int* params, int count) {
    for (int i = 0; i < count; ++i) {
        int p = params[i];
        if (p == 0) attr = CellAttr{};
        else if (p == 1) attr.bright = true;
        else if (p == 7) attr.reverse = true;
        else if (p == 22) attr.bright = false;
        else if (p == 27) attr.reverse = false;
        else if (p >= 30 && p <= 37) attr.fg = static_cast<std::int8_t>(p - 30);
        else if (p == 39) attr.fg = -1;
        else if (p >= 40 && p <= 47) attr.bg = static_cast<std::int8_t>(p - 40);
        else if (p == 49) attr.bg = -1;
    }
}

void append_locate(std::string& out, int row, int column) {
    out += "\x1b[";
    append_number(out, row);
    out.push_back(';');
    append_number(out, column);
    out.push_back('H');
}

// Also puts back the cursor and the attributes, which the clearing sequence leaves alone.
void image_clear(ScreenImage& image) { image = ScreenImage{}; }

ImagePiece image_apply_piece(ScreenImage& image, std::string_view text, std::size_t i) {
    ImagePiece piece;
    piece.column = image.column;
    auto b = static_cast<unsigned char>(text[i]);
    if (b == 0x1B) {
        if (i + 1 < text.size() && text[i + 1] == '[') {
            piece.sequence = read_control_sequence(text, i);
            piece.length = piece.sequence.length;
            control_sequence(image, piece.sequence);
        } else {
            // A two-byte escape shows nothing; a lone ESC is a control byte.
            piece.length = i + 1 < text.size() && text[i + 1] >= 0x20 && text[i + 1] <= 0x7E ? 2 : 1;
        }
        return piece;
    }
    if (b < 0x20 || b == 0x7F) {
        if (b == '\r') image.column = 1;
        else if (b == '\n') line_feed(image);
        else if (b == '\b') image.column = image.column > LAST_COLUMN ? LAST_COLUMN - 1 : std::max(1, image.column - 1);
        piece.length = 1;
        return piece;
    }
    piece.character = true;
    if (char_length(text, i) == 2) {
        // 0x82 and 0xA0 give 0x82A0. Without the cast a trail byte from 0x80 up could be negative
        // and spoil the high byte.
        piece.code = static_cast<std::uint16_t>(b << 8 | static_cast<unsigned char>(text[i + 1]));
        piece.width = 2;
    } else {
        // ASCII, half-width katakana, or a byte that starts no character
        // (the terminal shows "?" in its place).
        piece.code = b;
        piece.width = 1;
    }
    piece.length = static_cast<std::size_t>(piece.width);
    piece.dropped = !put_character(image, piece.code, piece.width);
    return piece;
}

// The result is a view of text when nothing was dropped and of cut otherwise, so it lasts only as
// long as that string does.
std::string_view image_apply(ScreenImage& image, std::string_view text, std::string& cut) {
    bool cutting = false;  // some of `text` was dropped: the rest is built in `cut`
    for (std::size_t i = 0; i < text.size();) {
        const ImagePiece piece = image_apply_piece(image, text, i);
        // With one column free, "ab\r" gives "a\r": the first drop copies what came before it, and
        // later pieces join only when they were not dropped.
        if (piece.dropped && !cutting) {
            cut.assign(text.substr(0, i));
            cutting = true;
        } else if (!piece.dropped && cutting) {
            cut.append(text.substr(i, piece.length));
        }
        i += piece.length;
    }
    return cutting ? std::string_view(cut) : text;
}

const ImageCell& image_cell(const ScreenImage& image, int row, int column) { return image.cells[row - 1][column - 1]; }

bool image_area_blank(const ScreenImage& image, int row, int first, int last) {
    for (int c = first; c <= last; ++c) {
        const ImageCell& cell = image_cell(image, row, c);
        // A space in colour or reverse video counts as used.
        if (cell.code != ' ' || cell.continuation || !(cell.attr == CellAttr{})) return false;
    }
    return true;
}

int image_last_row_in_use(const ScreenImage& image) {
    for (int r = SCREEN_ROWS; r >= 1; --r)
        if (!image_area_blank(image, r, 1, SCREEN_COLUMNS)) return r;
    return 0;
}

// A blank screen gives row 1; when the last row is in use, that row is given with the flag set.
PromptPlace prompt_place(const ScreenImage& image) {
    const int last = image_last_row_in_use(image);
    return last < SCREEN_ROWS ? PromptPlace{last + 1, false} : PromptPlace{SCREEN_ROWS, true};
}

std::string image_repaint_text(const ScreenImage& image) {
    std::string out = "\x1b[0m\x1b[2J";
    // The attributes the terminal holds at this point of the text; the reset above makes them the
    // default ones.
    CellAttr attr;
    for (int r = 1; r <= SCREEN_ROWS; ++r) {
        int at = 0;  // the column the terminal's cursor stands at in this row; 0: not placed yet
        for (int c = 1; c <= SCREEN_COLUMNS; ++c) {
            const ImageCell& cell = image_cell(image, r, c);
            // The clear has left default blanks already, and the second half of a pair came with
            // its first.
            if (cell.continuation || (cell.code == ' ' && cell.attr == CellAttr{})) continue;
            // Neighbouring characters need no placement; a gap or a new row does.
            if (at != c) append_locate(out, r, c);
            if (!(cell.attr == attr)) {
                attr = cell.attr;
                out += sgr_text(attr);
            }
            append_code(out, cell.code);
            at = c + (cell.code > 0xFF ? 2 : 1);
        }
    }
    // Later output goes on with the image's attributes, not those of the last cell drawn.
    if (!(attr == image.attr)) out += sgr_text(image.attr);
    append_locate(out, image.row, std::min(image.column, LAST_COLUMN));
    return out;
}

std::string window_notice_text(int rows, int columns) {
    std::string now = std::to_string(columns) + "x" + std::to_string(rows);
    std::string need = std::to_string(SCREEN_COLUMNS) + "x" + std::to_string(SCREEN_ROWS);
    std::string japanese_sizes(TEXT_WINDOW_NEED);
    japanese_sizes += need;
    japanese_sizes += TEXT_WINDOW_NOW;
    japanese_sizes += now;
    const std::string english_sizes = "need " + need + ", now " + now;
    std::string_view lines[4];
    int count = 0;
    if (settings.language == Language::ENGLISH) {
        // English alone: the two lines from the top.
        if (rows >= 2) lines[count++] = TEXT_WINDOW_TOO_SMALL_ENGLISH;
        lines[count++] = english_sizes;
    } else if (rows >= 4) {
        lines[count++] = TEXT_WINDOW_TOO_SMALL;
        lines[count++] = japanese_sizes;
        lines[count++] = TEXT_WINDOW_TOO_SMALL_ENGLISH;
        lines[count++] = english_sizes;
    } else {
        // Two or three rows take the sizes in both languages, one row the Japanese alone.
        lines[count++] = japanese_sizes;
        if (rows >= 2) lines[count++] = english_sizes;
    }
    std::string out = "\x1b[0m\x1b[2J";
    for (int i = 0; i < count; ++i) {
        append_locate(out, i + 1, 1);
        out += fitted(lines[i], columns);
    }
    append_locate(out, 1, 1);
    return out;
}

}  // namespace kel
