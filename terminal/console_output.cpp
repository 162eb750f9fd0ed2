#include "terminal/console_output.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <cstring>

#include "terminal/charset.h"
#include "terminal/control_sequence.h"
#include "terminal/fd_io.h"
#include "terminal/screen_image.h"
#include "terminal/settings.h"
#include "terminal/sjis.h"
#include "terminal/stop_signals.h"
#include "terminal/utf8.h"

namespace kel {

namespace {

std::string* captured_cp932 = nullptr;
std::string* captured_written = nullptr;
// The attributes as the terminal has them, followed across writes (the
// cursor's column is the screen image's).
Utf8Form terminal_form;
// The terminal shows its cursor only while the program waits for a key,
// so it does not wander over the board while a move is drawn. Set also by
// signal handlers that give the terminal back.
volatile std::sig_atomic_t cursor_shown = 1;
// A signal handler has reset the terminal's attributes.
volatile std::sig_atomic_t terminal_given_back = 0;
constexpr std::string_view HIDE_CURSOR = "\x1b[?25l";
constexpr std::string_view SHOW_CURSOR = "\x1b[?25h";
// What was printed since the last flush, as the terminal gets it.
std::string pending = [] {
    std::string s;
    s.reserve(16384);  // a whole repaint without growing
    return s;
}();
// The bytes of a print that had to be cut at the last column.
std::string cut_bytes;

// ---- Ambiguous width -------------------------------------------------------
//
// Characters of East Asian Width "A" are one column wide on most Western
// terminals and in tmux, two on CJK-configured ones, while the program
// always counts them as two (their CP932 width). Each one is written as two
// blanks, then back to its first column (CHA), then the character, then
// forward to the column after its two (CHA). A narrow terminal shows the
// character and a blank, a wide one the character over both columns; either
// way the next text starts where the program expects and no half of an
// older character is left standing. This needs no probe of the terminal at
// start-up (no cursor report to wait for, nothing that a multiplexer in
// between could answer wrongly) and works the same in tmux.
//
// When the same text goes on with a half-width space, the column after the
// character's two is about to be blank anyway: the character, a blank and
// then back to that column (CHA) do the same with fewer bytes. A narrow
// terminal gets the blank beside the character; a wide one gets it in the
// next column, where the text's own space lands next.

struct CodePointRange {
    std::uint32_t first;
    std::uint32_t last;
};

constexpr CodePointRange AMBIGUOUS_RANGES[] = {
#include "terminal/ambiguous_width.inc"
};

bool is_ambiguous_width(std::uint32_t cp) {
    std::size_t lo = 0, hi = std::size(AMBIGUOUS_RANGES);
    while (lo < hi) {
        std::size_t mid = (lo + hi) / 2;
        if (AMBIGUOUS_RANGES[mid].last < cp) lo = mid + 1;
        else hi = mid;
    }
    return lo < std::size(AMBIGUOUS_RANGES) && AMBIGUOUS_RANGES[lo].first <= cp;
}

// ---- CP932 to Unicode, one character at a time, cached ---------------------

constexpr std::uint32_t NOT_LOOKED_UP = 0;
constexpr std::uint32_t UNMAPPABLE = UNMAPPABLE_CODE_POINT;
// Indexed by the character code (single byte or lead × 256 + trail).
std::array<std::uint32_t, 0x10000> code_point_cache{};

std::uint32_t code_point_of(std::uint16_t code) {
    std::uint32_t& cached = code_point_cache[code];
    if (cached == NOT_LOOKED_UP) cached = code_point_of_cp932(code);
    return cached;
}

// "\e[" column "G", built in place: it follows every ambiguous character.
void append_column_move(std::string& out, int column) {
    char bytes[16] = {'\x1b', '['};
    std::size_t n = 2;
    char digits[8];
    std::size_t d = 0;
    unsigned value = column < 1 ? 1u : static_cast<unsigned>(column);
    do digits[d++] = static_cast<char>('0' + value % 10);
    while ((value /= 10) != 0 && d < sizeof digits);
    while (d > 0) bytes[n++] = digits[--d];
    bytes[n++] = 'G';
    out.append(bytes, n);
}

constexpr std::string_view FULL_WIDTH_QUESTION_MARK = "\xEF\xBC\x9F";  // U+FF1F

bool is_half_width_katakana(unsigned char b) { return b >= 0xA1 && b <= 0xDF; }

// A double-byte character starting at `column`; `space_follows`: the text
// goes on with a half-width space.
void append_double_byte(std::string& out, std::uint16_t code, int column, bool space_follows) {
    std::uint32_t cp = code_point_of(code);
    if (cp == UNMAPPABLE) {
        out += FULL_WIDTH_QUESTION_MARK;
    } else if (is_ambiguous_width(cp) && space_follows) {
        append_utf8(out, cp);
        out += ' ';
        append_column_move(out, column + 2);
    } else if (is_ambiguous_width(cp)) {
        out += "  ";
        append_column_move(out, column);
        append_utf8(out, cp);
        append_column_move(out, column + 2);
    } else {
        append_utf8(out, cp);
    }
}

// ---- Colours on black -------------------------------------------------------
//
// The consoles the game was made for were always black, and a terminal
// with a light background would hide everything drawn in bright white. So
// the UTF-8 form draws every cell on black: each attribute carries its
// background (black unless a highlight has its own), the default text is
// grey, and the screen is cleared with black set (terminals erase with the
// current background). A bright colour is sent as its bright code (90 to
// 97) besides bold, since some terminals draw bold heavier but no brighter.
// The form follows what it last set on the terminal and sends, just
// before the next text, only what changes, or a reset and the whole
// attribute when that is shorter.

using SentAttr = Utf8Form::Sent;

SentAttr on_black(const CellAttr& a) {
    const int colour = a.fg < 0 ? 7 : a.fg;  // the console's default text is grey (white when bright)
    return {(a.bright ? 90 : 30) + colour, 40 + (a.bg < 0 ? 0 : a.bg), a.bright, a.reverse};
}

// SGR parameters built in place (no number has more than three digits).
struct SgrParams {
    char bytes[24];
    std::size_t size = 0;
    void add(int n) {
        if (size != 0) bytes[size++] = ';';
        if (n >= 100) bytes[size++] = static_cast<char>('0' + n / 100);
        if (n >= 10) bytes[size++] = static_cast<char>('0' + n / 10 % 10);
        bytes[size++] = static_cast<char>('0' + n % 10);
    }
};

// Sets `want` on a terminal that has `form.sent` (when known).
void send_attr(std::string& out, Utf8Form& form, const SentAttr& want) {
    if (form.sent_known && form.sent == want) return;
    SgrParams change;
    if (form.sent_known) {
        const SentAttr& had = form.sent;
        if (had.bold != want.bold) change.add(want.bold ? 1 : 22);
        if (had.fg != want.fg) change.add(want.fg);
        if (had.bg != want.bg) change.add(want.bg);
        if (had.reverse != want.reverse) change.add(want.reverse ? 7 : 27);
    }
    // On black the whole attribute is never shorter than "0;37;40".
    constexpr std::size_t SHORTEST_WHOLE = 7;
    SgrParams whole;
    if (!form.sent_known || change.size >= SHORTEST_WHOLE) {
        whole.add(0);
        if (want.bold) whole.add(1);
        if (want.fg != 39) whole.add(want.fg);
        if (want.bg != 49) whole.add(want.bg);
        if (want.reverse) whole.add(7);
    }
    const SgrParams& sent = form.sent_known && (whole.size == 0 || change.size < whole.size) ? change : whole;
    out += "\x1b[";
    out.append(sent.bytes, sent.size);
    out.push_back('m');
    form.sent = want;
    form.sent_known = true;
}

// Before text, clearing or a new line: the program's attribute on black.
// Attributes are set only here, so one that nothing is drawn in (a reset
// just before the next colour) is never sent.
void sync_attr(std::string& out, Utf8Form& form) {
    if (form.on_black) send_attr(out, form, on_black(form.program_attr));
}

// A CSI sequence of the program: on black, attributes and clearing go as
// said above; everything else passes as written.
void convert_sequence(std::string& out, Utf8Form& form, const ControlSequence& seq, std::string_view bytes) {
    if (seq.final == 'm') {
        apply_sgr(form.program_attr, seq.params, seq.count);
        if (form.on_black) return;
        form.sent_known = false;
    } else if (seq.final == 'J') {
        sync_attr(out, form);
    }
    out.append(bytes);
}

// A character of the CP932 code `code` starting at `column`.
void append_character(std::string& out, std::uint16_t code, int column, bool space_follows) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code <= 0xFF && is_half_width_katakana(static_cast<unsigned char>(code))) {
        std::uint32_t cp = code_point_of(code);
        if (cp == UNMAPPABLE) out.push_back('?');
        else append_utf8(out, cp);
    } else if (code > 0xFF) {
        append_double_byte(out, code, column, space_follows);
    } else {
        // A byte that starts no character, or a lead byte without its
        // trail byte: one column, shown as "?".
        out.push_back('?');
    }
}

// A character the image showed from `piece.column`.
void convert_character(std::string& out, Utf8Form& form, const ImagePiece& piece, bool space_follows) {
    sync_attr(out, form);
    append_character(out, piece.code, piece.column, space_follows);
}

bool is_ambiguous_code(std::uint16_t code) {
    if (code <= 0xFF) return false;
    const std::uint32_t cp = code_point_of(code);
    return cp != UNMAPPABLE && is_ambiguous_width(cp);
}

// Standard output may share a non-blocking open file with the keyboard:
// a write waits until the terminal takes more, but not once a stop came in
// (what the terminal does not take is then dropped). Write errors are not
// reported.
void send_to_terminal(std::string_view bytes) { write_all(STDOUT_FILENO, bytes, stop_wake_fd(), stop_signal_pending); }

}  // namespace

std::string cp932_to_terminal_utf8(std::string_view text, Utf8Form& form, ScreenImage& image) {
    std::string out;
    append_terminal_utf8(out, text, form, image);
    return out;
}

void append_terminal_utf8(std::string& out, std::string_view text, Utf8Form& form, ScreenImage& image,
                          std::string* shown_cp932) {
    std::size_t shown_from = 0;  // the shown bytes go to `shown_cp932` in runs
    for (std::size_t i = 0; i < text.size();) {
        const ImagePiece piece = image_apply_piece(image, text, i);
        const std::string_view bytes = text.substr(i, piece.length);
        if (piece.dropped) {
            if (shown_cp932) shown_cp932->append(text.substr(shown_from, i - shown_from));
            shown_from = i + piece.length;
        }
        i += piece.length;
        if (piece.dropped) continue;
        if (piece.character) {
            // The text's own space comes next, and is shown.
            const bool space_follows = i < text.size() && text[i] == ' ' && piece.column + 2 <= SCREEN_COLUMNS;
            convert_character(out, form, piece, space_follows);
        } else if (piece.sequence.length != 0) {
            convert_sequence(out, form, piece.sequence, bytes);
        } else {
            if (bytes[0] == '\n') sync_attr(out, form);  // a scrolled-in row takes the background
            out.append(bytes);
        }
    }
    if (shown_cp932) shown_cp932->append(text.substr(shown_from));
}

namespace {

// Where the terminal's bytes go: the capture of a test, or the output
// gathered for the next flush; null when a test captures the program's
// bytes alone.
std::string* terminal_bytes() {
    if (captured_written) return captured_written;
    return captured_cp932 ? nullptr : &pending;
}

// ---- The cursor's colour ----------------------------------------------------
//
// Some terminals (rxvt-unicode) draw the cursor in their default
// foreground, which on a light terminal is black: on the black the game
// paints, it cannot be seen. While the game draws on black, the cursor
// takes the grey of the game's plain text (OSC 12); every way out gives
// the terminal its own cursor colour back (OSC 112). Terminals that draw
// the cursor as the cell under it reversed show the same grey block.
// GNU screen keeps both from the terminal outside it: there they also go
// through it in its pass-through string (DCS), as the terminal's own.
constexpr std::string_view SET_CURSOR_COLOUR = "\x1b]12;rgb:e5/e5/e5\x1b\\";
constexpr std::string_view RESET_CURSOR_COLOUR = "\x1b]112\x1b\\";
constexpr std::string_view SET_CURSOR_COLOUR_THROUGH_SCREEN = "\x1bP\x1b]12;rgb:e5/e5/e5\a\x1b\\";
constexpr std::string_view RESET_CURSOR_COLOUR_THROUGH_SCREEN = "\x1bP\x1b]112\a\x1b\\";
volatile std::sig_atomic_t cursor_colour_set = 0;
// The same as settings.inside_gnu_screen, for the signal handlers.
volatile std::sig_atomic_t cursor_colour_through_screen = 0;

void set_cursor_colour(std::string& out) {
    out += SET_CURSOR_COLOUR;
    cursor_colour_through_screen = settings.inside_gnu_screen;
    if (cursor_colour_through_screen) out += SET_CURSOR_COLOUR_THROUGH_SCREEN;
    cursor_colour_set = 1;
}

// ---- Drawing only what changed ---------------------------------------------
//
// On black, each write sends only the cells of the screen image that the
// terminal does not show yet (`shown`), left to right and row by row: the
// cursor goes the shortest way (not at all when it stands there, a few
// unchanged cells written again when that is shorter than a move), the
// attribute as the shorter of a change or a reset (send_attr). Blank cells
// are written as spaces on black like any other cell, never left to an
// erase, so a terminal that erases in its own background (GNU screen)
// shows the same screen. A cell the terminal may show otherwise than the
// program knows is not known and is written: all of them at the start and
// after a resume or a resize, the other half of a two-column character
// written over, a row scrolled in.
//
// An ambiguous-width character leaves the cursor one or two columns on,
// so the next cell is placed by an absolute move. Its second column must
// be blank on a narrow terminal: when the terminal already shows a blank
// there in the same colours (a space, or the second half of an ambiguous
// character), the character alone is enough; when a space follows it, the
// character and a space; otherwise two spaces first and back (CHA), as
// the form written through does.

constexpr std::uint16_t NOT_KNOWN = 0;  // never a character's code
ScreenImage shown;
bool shown_needs_clear = true;  // nothing is known: cleared first (beyond the 80x24 area too)
// Something was printed since the terminal was taken: until then there is
// nothing to draw, not even a blank screen.
bool image_in_use = false;
int at_row = 0;                 // the terminal's cursor; 0: not known
int at_column = 0;              // 0: not known, or after the last column (a wrap pending)
// The columns of each row (1 to 24) the image changed in since the last
// drawing (first > last: none); only they are compared. At the start, all.
struct ChangedColumns {
    int first[SCREEN_ROWS + 1];
    int last[SCREEN_ROWS + 1];
};
ChangedColumns changed = [] {
    ChangedColumns all{};
    for (int r = 0; r <= SCREEN_ROWS; ++r) {
        all.first[r] = 1;
        all.last[r] = SCREEN_COLUMNS;
    }
    return all;
}();
// The bytes of one drawing, gathered before they go out.
std::string drawn = [] {
    std::string s;
    s.reserve(16384);
    return s;
}();

ImageCell& shown_at(int row, int column) { return shown.cells[row - 1][column - 1]; }
const ImageCell& wanted_at(int row, int column) { return screen_image.cells[row - 1][column - 1]; }

void mark_changed(int row, int first, int last) {
    changed.first[row] = std::min(changed.first[row], std::max(first, 1));
    changed.last[row] = std::max(changed.last[row], std::min(last, SCREEN_COLUMNS));
}

void mark_all_changed() {
    for (int r = 1; r <= SCREEN_ROWS; ++r) mark_changed(r, 1, SCREEN_COLUMNS);
}

void forget_shown() {
    shown_needs_clear = true;
    at_row = at_column = 0;
    mark_all_changed();
}

void not_known(int row, int column) {
    shown_at(row, column) = ImageCell{NOT_KNOWN, {}, false};
    mark_changed(row, column, column);
}

// The same on the terminal: the character, its halves and its colours on black.
bool same_look(const ImageCell& a, const ImageCell& b) {
    return a.code == b.code && a.continuation == b.continuation &&
        (a.attr == b.attr || on_black(a.attr) == on_black(b.attr));
}

bool needs_drawing(int row, int column) {
    if (!same_look(wanted_at(row, column), shown_at(row, column))) return true;
    return column < SCREEN_COLUMNS && wanted_at(row, column + 1).continuation &&
        !same_look(wanted_at(row, column + 1), shown_at(row, column + 1));
}

// `cell` of `width` columns written at (row, column): a two-column
// character reaching outside them loses its other half, in colours the
// terminal chooses.
void shown_put(int row, int column, const ImageCell& cell, int width) {
    if (column > 1 && shown_at(row, column).continuation) not_known(row, column - 1);
    const int last = column + width - 1;
    if (last < SCREEN_COLUMNS && shown_at(row, last + 1).continuation) not_known(row, last + 1);
    shown_at(row, column) = cell;
    if (width == 2) shown_at(row, column + 1) = ImageCell{' ', cell.attr, true};
}

// The bytes of a cursor move, built in place (no number has more than
// three digits).
struct MoveBytes {
    char bytes[24];
    std::size_t size = 0;
    void add(char c) { bytes[size++] = c; }
    void add_number(int n) {
        if (n >= 100) add(static_cast<char>('0' + n / 100));
        if (n >= 10) add(static_cast<char>('0' + n / 10 % 10));
        add(static_cast<char>('0' + n % 10));
    }
    // "\e[" n final, n left out when it is 1.
    void add_csi(int n, char final) {
        add('\x1b');
        add('[');
        if (n != 1) add_number(n);
        add(final);
    }
    void add(const MoveBytes& other) {
        for (std::size_t i = 0; i < other.size; ++i) add(other.bytes[i]);
    }
};

// The shortest bytes from the cursor to `column` on its row.
MoveBytes across(int column) {
    MoveBytes best;
    if (at_column == column) return best;
    if (column == 1) best.add('\r');
    else best.add_csi(column, 'G');
    if (at_column > 0) {
        MoveBytes relative;
        if (column > at_column) relative.add_csi(column - at_column, 'C');
        else relative.add_csi(at_column - column, 'D');
        if (relative.size < best.size) best = relative;
    }
    return best;
}

// The shortest bytes that put the cursor at (row, column).
MoveBytes shortest_move(int row, int column) {
    MoveBytes best;
    if (at_row == row && at_column == column) return best;
    best.add('\x1b');
    best.add('[');
    if (row != 1 || column != 1) best.add_number(row);
    if (column != 1) {
        best.add(';');
        best.add_number(column);
    }
    best.add('H');
    if (at_row <= 0) return best;
    MoveBytes other;
    if (at_row != row) other.add_csi(row > at_row ? row - at_row : at_row - row, row > at_row ? 'B' : 'A');
    other.add(across(column));
    return other.size < best.size ? other : best;
}

void move_to(std::string& out, int row, int column) {
    const MoveBytes move = shortest_move(row, column);
    out.append(move.bytes, move.size);
    at_row = row;
    at_column = column;
}

// Writes the unchanged cells from the cursor to `column` of its row again
// instead of moving there, when that is shorter, the attribute of `next`
// counted in. Only cells that keep the cursor's column known.
bool write_over_to(std::string& out, int row, int column, const ImageCell& next) {
    constexpr int LONGEST = 8;  // no move is longer than "\e[24;80H"
    if (at_row != row || at_column <= 0 || at_column >= column || column - at_column > LONGEST) return false;
    if (wanted_at(row, at_column).continuation) return false;
    static std::string over;
    over.clear();
    Utf8Form form = terminal_form;
    for (int c = at_column; c < column; ++c) {
        const ImageCell& cell = wanted_at(row, c);
        if (cell.continuation) continue;
        if (is_ambiguous_code(cell.code)) return false;
        send_attr(over, form, on_black(cell.attr));
        append_character(over, cell.code, c, false);
    }
    send_attr(over, form, on_black(next.attr));
    Utf8Form moved = terminal_form;
    static std::string attr_after_move;
    attr_after_move.clear();
    send_attr(attr_after_move, moved, on_black(next.attr));
    if (over.size() >= shortest_move(row, column).size + attr_after_move.size()) return false;
    out += over;
    terminal_form = form;
    at_column = column;
    return true;
}

// The cell of the image at (row, column), the cursor standing there.
// With `blanks_first`, an ambiguous-width character whose second column
// the terminal may not show blank is left for later: two blanks in its
// colours go there now, so that the cursor's column stays known along the
// row, and the character alone follows them in a second pass.
void draw_cell(std::string& out, int row, int column, bool blanks_first) {
    const ImageCell& cell = wanted_at(row, column);
    const int width = cell.code > 0xFF ? 2 : 1;
    send_attr(out, terminal_form, on_black(cell.attr));
    if (!is_ambiguous_code(cell.code)) {
        append_character(out, cell.code, column, false);
        shown_put(row, column, cell, width);
        at_column = column + width > SCREEN_COLUMNS ? 0 : column + width;
        return;
    }
    const ImageCell& second = shown_at(row, column + 1);
    const ImageCell& first = shown_at(row, column);
    const bool blank_second =
        (second.continuation && first.code != NOT_KNOWN && is_ambiguous_code(first.code) &&
         on_black(first.attr) == on_black(cell.attr)) ||
        (!second.continuation && second.code == ' ' && on_black(second.attr) == on_black(cell.attr));
    const bool space_after = column + 2 <= SCREEN_COLUMNS && wanted_at(row, column + 2).code == ' ' &&
        !wanted_at(row, column + 2).continuation && on_black(wanted_at(row, column + 2).attr) == on_black(cell.attr);
    const std::uint32_t cp = code_point_of(cell.code);
    if (blank_second) {
        append_utf8(out, cp);
    } else if (space_after) {
        // A wide terminal puts the space in the third column.
        append_utf8(out, cp);
        out += ' ';
        const int third = column + 2;
        if (!same_look(shown_at(row, third), wanted_at(row, third))) not_known(row, third);
        if (third < SCREEN_COLUMNS && shown_at(row, third + 1).continuation) not_known(row, third + 1);
    } else if (blanks_first) {
        out += "  ";
        const ImageCell blank{' ', cell.attr, false};
        shown_put(row, column, blank, 1);
        shown_put(row, column + 1, blank, 1);
        at_column = column + 2 > SCREEN_COLUMNS ? 0 : column + 2;
        return;
    } else {
        out += "  ";
        append_column_move(out, column);
        append_utf8(out, cp);
    }
    shown_put(row, column, cell, 2);
    at_column = 0;
}

// What a signal handler's give-back changed, taken in.
void take_in_give_back() {
    if (!terminal_given_back) return;
    terminal_given_back = 0;
    terminal_form.sent_known = false;
    at_row = at_column = 0;
}

// Before anything more goes to the terminal: the cursor hidden again
// after a key wait, and on black the cursor's colour.
void prepare_terminal(std::string& out) {
    take_in_give_back();
    if (cursor_shown) {
        out += HIDE_CURSOR;
        cursor_shown = 0;
    }
    terminal_form.on_black = !settings.without_colours;
    if (terminal_form.on_black && output_form() == OutputForm::UTF8 && !cursor_colour_set) set_cursor_colour(out);
}

// The window is too small and its notice stands: until the repaint, what
// is printed goes through as it comes, as on a terminal the program knows
// nothing of.
bool notice_standing = false;

// The UTF-8 form on black draws changes; the Shift-JIS form and NO_COLOR
// write the program's bytes through as they come.
bool drawing_changes() { return output_form() == OutputForm::UTF8 && !settings.without_colours && !notice_standing; }

// Sends the cells of the screen image the terminal does not show yet,
// and puts the cursor where the image has it.
void draw_changes(std::string& out) {
    if (!image_in_use) return;
    take_in_give_back();
    drawn.clear();
    if (shown_needs_clear) {
        for (auto& row : shown.cells)
            for (ImageCell& cell : row) cell = ImageCell{NOT_KNOWN, {}, false};
        send_attr(drawn, terminal_form, on_black(CellAttr{}));
        drawn += "\x1b[2J";
        shown_needs_clear = false;
    }
    for (int r = 1; r <= SCREEN_ROWS; ++r) {
        // A character reaching into the changed columns from the left is
        // drawn whole; what drawing marks not known on the right is
        // drawn too (the bound is read anew). The second pass draws the
        // ambiguous-width characters the first left blanks for.
        for (bool blanks_first : {true, false})
            for (int c = std::max(1, changed.first[r] - 1); c <= changed.last[r]; ++c) {
                if (wanted_at(r, c).continuation || !needs_drawing(r, c)) continue;
                if (!write_over_to(drawn, r, c, wanted_at(r, c))) move_to(drawn, r, c);
                draw_cell(drawn, r, c, blanks_first);
            }
        changed.first[r] = SCREEN_COLUMNS + 1;
        changed.last[r] = 0;
    }
    if (!drawn.empty()) {
        prepare_terminal(out);
        out += drawn;
    }
    move_to(out, screen_image.row, std::min(screen_image.column, SCREEN_COLUMNS));
}

// The terminal scrolled up a line: the row it brings in is not known.
void scroll_shown() {
    for (int r = 1; r < SCREEN_ROWS; ++r)
        std::copy(std::begin(shown.cells[r]), std::end(shown.cells[r]), shown.cells[r - 1]);
    for (int c = 1; c <= SCREEN_COLUMNS; ++c) not_known(SCREEN_ROWS, c);
}

bool image_takes(char final) { return final != 0 && std::string_view("HfGCDJm").find(final) != std::string_view::npos; }

// CP932 output into the screen image; what the image does not hold (the
// bell, a line that scrolls the screen, an escape of another kind) goes
// through in its place, after the changes drawn before it. The shown
// bytes go to the capture of a test.
void write_changes(std::string_view text, std::string* out) {
    std::size_t shown_from = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const bool scrolls = b == '\n' && screen_image.row == SCREEN_ROWS;
        const bool control = (b < 0x20 && b != '\r' && b != '\n' && b != '\b' && b != 0x1B) || b == 0x7F;
        const bool other_escape = b == 0x1B && (i + 1 >= text.size() || text[i + 1] != '[');
        bool through = scrolls || control || other_escape;
        if (out && through) draw_changes(*out);
        const ImagePiece piece = image_apply_piece(screen_image, text, i);
        // The cells a character changed, the halves it split included.
        if (piece.character && !piece.dropped)
            mark_changed(screen_image.row, piece.column - 1, piece.column + piece.width);
        else if (scrolls || piece.sequence.final == 'J')
            mark_all_changed();
        if (piece.dropped) {
            if (captured_cp932) captured_cp932->append(text.substr(shown_from, i - shown_from));
            shown_from = i + piece.length;
        }
        const std::string_view bytes = text.substr(i, piece.length);
        i += piece.length;
        if (piece.sequence.length != 0 && piece.sequence.final != 0 && !image_takes(piece.sequence.final)) {
            if (out) draw_changes(*out);
            through = true;
        }
        if (!out || !through) continue;
        prepare_terminal(*out);
        out->append(bytes);
        if (scrolls) {
            scroll_shown();
            at_column = 0;
        } else if (b != '\a') {
            at_row = at_column = 0;  // the bell alone leaves the cursor where it was
        }
    }
    if (captured_cp932) captured_cp932->append(text.substr(shown_from));
}

// CP932 output through `image` to the terminal, as it comes.
void write_through(ScreenImage& image, std::string_view cp932_bytes) {
    if (cp932_bytes.empty()) return;
    std::string* out = terminal_bytes();
    if (out && output_form() == OutputForm::UTF8) {
        prepare_terminal(*out);
        append_terminal_utf8(*out, cp932_bytes, terminal_form, image, captured_cp932);
        return;
    }
    const std::string_view shown_bytes = image_apply(image, cp932_bytes, cut_bytes);
    if (captured_cp932) captured_cp932->append(shown_bytes);
    if (out && !shown_bytes.empty()) {
        prepare_terminal(*out);
        out->append(shown_bytes);
    }
}

// Bytes for the terminal alone, past the screen image and the conversion.
void send_raw(std::string_view bytes) {
    if (std::string* out = terminal_bytes()) out->append(bytes);
}

void show_cursor() {
    if (cursor_shown) return;
    send_raw(SHOW_CURSOR);
    cursor_shown = 1;
}

}  // namespace

void console_write(std::string_view cp932_bytes) {
    image_in_use = true;
    if (drawing_changes()) write_changes(cp932_bytes, terminal_bytes());
    else write_through(screen_image, cp932_bytes);
}

void console_flush() {
    if (drawing_changes())
        if (std::string* out = terminal_bytes()) draw_changes(*out);
    if (pending.empty()) return;
    send_to_terminal(pending);
    pending.clear();
}

void console_show_cursor() {
    if (drawing_changes())
        if (std::string* out = terminal_bytes()) {
            draw_changes(*out);
            if (!cursor_colour_set) prepare_terminal(*out);
        }
    show_cursor();
}

void console_give_back() {
    if (drawing_changes())
        if (std::string* out = terminal_bytes()) draw_changes(*out);
    // Only what the form set since the terminal was last given back: a
    // second call sends nothing.
    if (terminal_form.sent_known && !(terminal_form.sent == Utf8Form::Sent{})) send_raw("\x1b[0m");
    if (cursor_colour_set) {
        send_raw(RESET_CURSOR_COLOUR);
        if (cursor_colour_through_screen) send_raw(RESET_CURSOR_COLOUR_THROUGH_SCREEN);
        cursor_colour_set = 0;
    }
    show_cursor();
    console_flush();
    terminal_form.sent_known = false;
}

void console_give_back_in_signal() {
    // The cursor also goes where the shell's prompt has a line of its own,
    // so what the shell writes next does not land inside the game's rows.
    char bytes[64];
    std::size_t length = 0;
    auto append = [&](std::string_view text) {
        for (char c : text) bytes[length++] = c;
    };
    append("\x1b[0m\x1b[?25h");
    if (cursor_colour_set) append(RESET_CURSOR_COLOUR);
    if (cursor_colour_set && cursor_colour_through_screen) append(RESET_CURSOR_COLOUR_THROUGH_SCREEN);
    append("\x1b[");
    const PromptPlace place = prompt_place(screen_image);
    const int row = place.row;
    if (row >= 10) bytes[length++] = static_cast<char>('0' + row / 10);
    bytes[length++] = static_cast<char>('0' + row % 10);
    append(place.new_line ? ";1H\r\n" : ";1H");
    [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, bytes, length);
    cursor_shown = 1;
    cursor_colour_set = 0;
    terminal_given_back = 1;
}

// A repaint follows a resume or a resize: the shell may have left its own
// colours set meanwhile, and the terminal may show anything. On black the
// whole screen is drawn anew; otherwise the image's repaint goes through
// a copy of the image, which it leaves as it was.
void console_repaint() {
    terminal_form.sent_known = false;
    notice_standing = false;
    if (drawing_changes()) {
        forget_shown();
        image_in_use = true;
        if (std::string* out = terminal_bytes()) draw_changes(*out);
    } else {
        ScreenImage copy = screen_image;
        write_through(copy, image_repaint_text(screen_image));
    }
    console_flush();
}

void console_show_window_notice(int rows, int columns) {
    terminal_form.sent_known = false;
    ScreenImage notice = screen_image;
    if (drawing_changes()) console_flush();
    write_through(notice, window_notice_text(rows, columns));
    notice_standing = true;
    forget_shown();
    console_flush();
}

void forget_terminal_attributes() {
    terminal_form.sent_known = false;
    cursor_colour_set = 0;
    shown = ScreenImage{};
    shown_needs_clear = false;
    at_row = at_column = 1;
    mark_all_changed();
}

void capture_console_output(std::string* cp932_log, std::string* written_log) {
    console_flush();
    captured_cp932 = cp932_log;
    captured_written = written_log;
    terminal_form = Utf8Form{};
    cursor_shown = 0;
    image_clear(screen_image);
    notice_standing = false;
    image_in_use = false;
    cursor_colour_set = 0;
    if (written_log) forget_terminal_attributes();
    else forget_shown();
}

}  // namespace kel
