// The terminal model: a byte parser for the few controls the program uses
// (cursor addressing and moves, clearing, erase in line, SGR attributes,
// the cursor's colour, BS, CR, LF, BEL) over an 80x24 grid of cells.
#include "tests/support/terminal_model.h"

#include <iconv.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "terminal/sjis.h"

namespace kel {

namespace {

// Both ends belong to the range.
struct CodeRange {
    char32_t first;
    char32_t last;
};

// The ranges must stand in ascending order without overlapping, since is_ambiguous finds its range
// by binary search.
constexpr CodeRange AMBIGUOUS_RANGES[] = {
#include "terminal/ambiguous_width.inc"
};

constexpr char32_t REPLACEMENT = U'\uFFFD';

bool is_ambiguous(char32_t cp) {
    // upper_bound gives the first range that starts after cp, so only the range before it can hold
    // cp. With ranges 10..12 and 20..25, cp 22 lands past the end and the range before it, 20..25,
    // holds it; cp 15 lands on 20..25 and the range before it ends at 12, so the answer is no.
    auto it = std::upper_bound(std::begin(AMBIGUOUS_RANGES), std::end(AMBIGUOUS_RANGES), cp,
                               [](char32_t c, const CodeRange& r) { return c < r.first; });
    return it != std::begin(AMBIGUOUS_RANGES) && cp <= (it - 1)->last;
}

bool is_halfwidth_katakana(char32_t cp) { return cp >= 0xFF61 && cp <= 0xFF9F; }

// Columns the terminal gives a character received as UTF-8.
int terminal_width(char32_t cp, AmbiguousWidth ambiguous) {
    // The order of the tests matters: half-width katakana and many ambiguous characters lie above
    // 0x1100, and the last rule would make them two columns wide.
    if (cp < 0x80 || is_halfwidth_katakana(cp)) return 1;
    if (is_ambiguous(cp)) return ambiguous == AmbiguousWidth::WIDE ? 2 : 1;
    return cp >= 0x1100 ? 2 : 1;
}

// Columns the program gives a character: its CP932 length in bytes.
int program_width(char32_t cp) { return cp < 0x80 || is_halfwidth_katakana(cp) ? 1 : 2; }

// Several code points stand for one CP932 character (converters and editors
// differ); compare characters through the one glibc's CP932 decodes to.
char32_t canonical(char32_t cp) {
    // Used on both sides of a comparison only; cells keep the code point that was received. A test
    // may thus write U+301C where the screen holds U+FF5E.
    switch (cp) {
        case 0x301C: return 0xFF5E;
        case 0x2016: return 0x2225;
        case 0x2212: return 0xFF0D;
        case 0x2014: return 0x2015;
        case 0x00A2: return 0xFFE0;
        case 0x00A3: return 0xFFE1;
        case 0x00AC: return 0xFFE2;
        default: return cp;
    }
}

// Decodes one UTF-8 character at text[i]. Returns its length in bytes, or 0
// when the text ends inside it; a malformed byte is one REPLACEMENT.
std::size_t decode_utf8(std::string_view text, std::size_t i, char32_t& cp) {
    auto b = static_cast<unsigned char>(text[i]);
    std::size_t len;
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    // The lead byte gives the length and the top bits of cp; the loop below adds six bits for each
    // byte that follows. E2 98 85 goes 0x02, 0x98, 0x2605.
    if ((b & 0xE0) == 0xC0) {
        cp = b & 0x1F;
        len = 2;
    } else if ((b & 0xF0) == 0xE0) {
        cp = b & 0x0F;
        len = 3;
    } else if ((b & 0xF8) == 0xF0) {
        cp = b & 0x07;
        len = 4;
    } else {
        cp = REPLACEMENT;
        return 1;
    }
    for (std::size_t k = 1; k < len; ++k) {
        // cp holds only part of the character here, so callers must look at the length before
        // using it.
        if (i + k >= text.size()) return 0;
        auto t = static_cast<unsigned char>(text[i + k]);
        if ((t & 0xC0) != 0x80) {
            cp = REPLACEMENT;
            // Only the bytes before the offending one are consumed, so that one is read anew: E2
            // 41 gives a REPLACEMENT of length 1, then 'A'.
            return k;
        }
        cp = (cp << 6) | (t & 0x3F);
    }
    return len;
}

// One CP932 character (one or two bytes) to its code point through iconv.
char32_t decode_cp932(std::string_view bytes) {
    // Opened at the first call and kept for the rest of the process, so decoding does not reopen
    // the converter for each character.
    static iconv_t cd = iconv_open("UTF-32LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return REPLACEMENT;
    // Puts the shared converter back in its initial state, so that nothing of an earlier call,
    // failed or not, carries over.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Room for one character only: `bytes` must not be longer than two.
    char in[2];
    std::size_t in_left = bytes.size();
    std::copy(bytes.begin(), bytes.end(), in);
    unsigned char out[8];
    std::size_t out_left = sizeof out;
    char* in_p = in;
    char* out_p = reinterpret_cast<char*>(out);
    // Success means that all input was taken and exactly one code point, four of the eight output
    // bytes, was written. Anything else counts as undecodable.
    if (iconv(cd, &in_p, &in_left, &out_p, &out_left) == static_cast<std::size_t>(-1) || in_left != 0 ||
        out_left != sizeof out - 4)
        return REPLACEMENT;
    // The lowest byte comes first: 05 26 00 00 is 0x2605. The fourth byte is widened before the
    // shift, as shifting it by 24 in a signed int could overflow.
    return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24);
}

bool in_grid(int row, int column) { return row >= 1 && row <= MODEL_ROWS && column >= 1 && column <= MODEL_COLUMNS; }

// Rows and columns are 1-based everywhere but in the array itself. Nothing is checked here, so
// callers must stay within the grid.
Cell& cell_at(TerminalModel& m, int row, int column) { return m.cells[row - 1][column - 1]; }
const Cell& cell_at(const TerminalModel& m, int row, int column) { return m.cells[row - 1][column - 1]; }

// The attributes stay, so a half-overwritten character leaves a blank in its old colours.
void blank(Cell& c) {
    c.ch = U' ';
    c.continuation = false;
}

// Before cells first..last of a row change, the halves of any two-column
// character reaching outside them are blanked, as terminals do.
void split_pairs(TerminalModel& m, int row, int first, int last) {
    // Must run before the cells are written, while their continuation flags still describe the old
    // characters. With a wide character in columns 5 and 6, a write to column 6 blanks column 5,
    // and a write to column 5 blanks column 6.
    if (first > 1 && cell_at(m, row, first).continuation) blank(cell_at(m, row, first - 1));
    if (last < MODEL_COLUMNS && cell_at(m, row, last + 1).continuation) blank(cell_at(m, row, last + 1));
}

// Terminals erase with the current background (and colour), but for
// those without background colour erase.
Cell erased(const TerminalModel& m) {
    // Bold and reverse are not carried over: after "\e[1;31m\e[44m" an erased cell has fg 1 and bg
    // 4 but is not bold.
    Cell c;
    if (!m.background_erase) return c;
    c.attr.fg = m.current.fg;
    c.attr.bg = m.current.bg;
    c.attr.bright_bg = m.current.bright_bg;
    return c;
}

void erase(TerminalModel& m, int row, int first, int last) {
    split_pairs(m, row, first, last);
    for (int c = first; c <= last; ++c) cell_at(m, row, c) = erased(m);
}

void line_feed(TerminalModel& m) {
    // Only the row changes; going back to column 1 is left to CR or to the caller.
    if (m.row < MODEL_ROWS) {
        ++m.row;
        return;
    }
    // On the last row the screen scrolls instead. Rows are copied from the top down, so each one
    // is moved up before the next overwrites it.
    for (int r = 1; r < MODEL_ROWS; ++r) std::copy(std::begin(m.cells[r]), std::end(m.cells[r]), m.cells[r - 1]);
    // The new row takes the terminal's own colours, whatever the current background is.
    for (Cell& c : m.cells[MODEL_ROWS - 1]) c = Cell{};
}

void put_character(TerminalModel& m, char32_t cp, int width) {
    // True when the character does not fit in what is left of the row. Column 80 still takes a
    // narrow character (80 + 0), but a wide one (80 + 1) goes to the next row, and column 80 keeps
    // what it held.
    if (m.column + width - 1 > MODEL_COLUMNS) {
        m.column = 1;
        line_feed(m);
    }
    int c = m.column;
    split_pairs(m, m.row, c, c + width - 1);
    cell_at(m, m.row, c) = Cell{cp, m.current, false};
    // The right half carries the same attributes, so a check of attributes covers both columns of
    // the character.
    if (width == 2) cell_at(m, m.row, c + 1) = Cell{U' ', m.current, true};
    m.column = c + width;  // may be one past the last column: the next character wraps
}

void select_graphic_rendition(TerminalModel& m, const std::vector<int>& params) {
    // Codes act from left to right, so a 0 in the middle undoes those before it: "1;0;35" ends as
    // magenta without bold. Codes not listed change nothing.
    for (int p : params) {
        if (p == 0) m.current = Attr{};
        else if (p == 1) m.current.bold = true;
        else if (p == 7) m.current.reverse = true;
        else if (p == 22) m.current.bold = false;
        else if (p == 27) m.current.reverse = false;
        else if ((p >= 30 && p <= 37) || p == 39) {
            // 39 gives -1, the terminal's own colour, and 31 gives 1. The bright flag is cleared
            // as well, so "96" followed by "36" ends as plain cyan.
            m.current.fg = p == 39 ? -1 : p - 30;
            m.current.bright_fg = false;
        } else if (p >= 90 && p <= 97) {
            m.current.fg = p - 90;
            m.current.bright_fg = true;
        } else if ((p >= 40 && p <= 47) || p == 49) {
            m.current.bg = p == 49 ? -1 : p - 40;
            m.current.bright_bg = false;
        } else if (p >= 100 && p <= 107) {
            m.current.bg = p - 100;
            m.current.bright_bg = true;
        }
    }
}

void control_sequence(TerminalModel& m, std::string_view params, std::string_view intermediates, char final) {
    // Must come before the test for private forms, which would drop it, as '?' is 0x3F.
    if (params == "?25" && (final == 'h' || final == 'l')) {
        m.cursor_visible = final == 'h';
        return;
    }
    if (!intermediates.empty() || (!params.empty() && params[0] >= 0x3C)) return;  // private forms
    // Starting with one zero makes an empty list read as a single 0, so "\e[m" resets and "\e[K"
    // erases to the end of the row. An empty parameter is 0 too: "1;;35" becomes 1, 0, 35.
    std::vector<int> numbers(1, 0);
    for (char ch : params) {
        // The cap keeps a long run of digits from overflowing int.
        if (ch == ';') numbers.push_back(0);
        else if (ch >= '0' && ch <= '9') numbers.back() = std::min(numbers.back() * 10 + (ch - '0'), 9999);
    }
    // For positions and distances a missing parameter and a 0 both mean 1: "\e[;10f" goes to row
    // 1, column 10.
    auto at_least_one = [&](std::size_t i) { return i < numbers.size() && numbers[i] > 0 ? numbers[i] : 1; };
    // After a character in the last column the cursor stands at 81, waiting to wrap. Moves and
    // erasures count from 80 instead, so "\e[D" then goes to 79, and cell_at is never asked for
    // column 81.
    int in_line = std::min(m.column, MODEL_COLUMNS);
    switch (final) {
        case 'H':
        case 'f':
            // Targets beyond the grid stop at its edge: "\e[99;99H" goes to row 24, column 80.
            m.row = std::min(at_least_one(0), MODEL_ROWS);
            m.column = std::min(at_least_one(1), MODEL_COLUMNS);
            break;
        case 'G': m.column = std::min(at_least_one(0), MODEL_COLUMNS); break;
        case 'A':
            m.row = std::max(1, m.row - at_least_one(0));
            // Moving up or down also ends a waiting wrap, so the next character lands in column 80
            // of the new row.
            m.column = in_line;
            break;
        case 'B':
            m.row = std::min(MODEL_ROWS, m.row + at_least_one(0));
            m.column = in_line;
            break;
        case 'C': m.column = std::min(MODEL_COLUMNS, in_line + at_least_one(0)); break;
        case 'D': m.column = std::max(1, in_line - at_least_one(0)); break;
        case 'J':
            // Only the clearing of the whole screen is modelled, and the cursor stays where it is.
            // All cells are replaced, so there are no pairs to split.
            if (numbers[0] == 2)
                for (auto& row : m.cells)
                    for (Cell& c : row) c = erased(m);
            break;
        case 'K':
            // The cursor's own cell is erased in all three forms. With "abcdefgh" and the cursor
            // on 'd', 0 leaves "abc" and 1 leaves "efgh" in its place.
            if (numbers[0] == 0) erase(m, m.row, in_line, MODEL_COLUMNS);
            else if (numbers[0] == 1) erase(m, m.row, 1, in_line);
            else if (numbers[0] == 2) erase(m, m.row, 1, MODEL_COLUMNS);
            break;
        case 'm': select_graphic_rendition(m, numbers); break;
        default: break;
    }
}

// Handles the escape sequence at text[i]; returns its length, or 0 when the
// text ends inside it.
std::size_t escape_sequence(TerminalModel& m, std::string_view text, std::size_t i) {
    // Wherever 0 is returned the model has not been touched yet, so the caller can keep the bytes
    // and parse the sequence again from its ESC.
    if (i + 1 >= text.size()) return 0;
    if (text[i + 1] == 'P') {
        // A device control string, ended by ST ("\e\\"): shows nothing.
        const std::size_t end = text.find("\x1b\\", i + 2);
        return end == std::string_view::npos ? 0 : end + 2 - i;
    }
    if (text[i + 1] == ']') {
        // An operating system command, ended by BEL or ST ("\e\\").
        std::size_t end = i + 2;
        while (end < text.size() && text[end] != '\a' && text[end] != '\x1b') ++end;
        // An ESC as the last byte may be the first half of ST, so the decision waits for the next
        // byte.
        if (end >= text.size() || (text[end] == '\x1b' && end + 1 >= text.size())) return 0;
        const std::string_view command = text.substr(i + 2, end - i - 2);
        // Copied into a string of its own, since `command` only points into the text being fed.
        if (command.starts_with("12;")) m.cursor_colour = std::string(command.substr(3));
        else if (command == "112") m.cursor_colour.clear();
        // The terminator is counted in: one byte for BEL, two for ST. "\e]112\a" has its BEL at
        // offset 5 and gives 6.
        return end - i + (text[end] == '\a' ? 1 : 2);
    }
    if (text[i + 1] != '[') return 2;  // unknown escape: dropped with the byte after it
    std::size_t k = i + 2;
    // After "\e[" come parameter bytes (0x30 to 0x3F), then intermediates (0x20 to 0x2F), then one
    // final byte (0x40 to 0x7E). Either of the first two runs may be empty.
    std::size_t params_end, intermediates_end;
    while (k < text.size() && text[k] >= 0x30 && text[k] <= 0x3F) ++k;
    params_end = k;
    while (k < text.size() && text[k] >= 0x20 && text[k] <= 0x2F) ++k;
    intermediates_end = k;
    if (k >= text.size()) return 0;
    char final = text[k];
    // At least the two bytes of "\e[" are consumed, so the result is never mistaken for the 0 of
    // an unfinished sequence.
    if (final < 0x40 || final > 0x7E) return k - i;  // broken sequence: dropped, the byte is read anew
    control_sequence(m, text.substr(i + 2, params_end - i - 2), text.substr(params_end, intermediates_end - params_end),
                     final);
    return k + 1 - i;
}

// Handles one character at text[i]; returns its length, or 0 when the text
// ends inside it.
std::size_t character(TerminalModel& m, std::string_view text, std::size_t i) {
    if (m.input == ModelInput::UTF8) {
        char32_t cp;
        std::size_t len = decode_utf8(text, i, cp);
        // With a length of 0 nothing is drawn, as the character will come again, whole, with the
        // next feed.
        if (len > 0) put_character(m, cp, terminal_width(cp, m.ambiguous));
        return len;
    }
    auto b = static_cast<unsigned char>(text[i]);
    // In Shift-JIS a character takes as many columns as it has bytes, so the `ambiguous` setting
    // plays no part in this form.
    std::size_t len = is_lead_byte(b) ? 2 : 1;
    if (i + len > text.size()) return 0;
    char32_t cp = b < 0x80 ? char32_t{b} : decode_cp932(text.substr(i, len));
    put_character(m, cp, static_cast<int>(len));
    return len;
}

std::string attr_text(const Attr& a) {
    static const char* const COLOURS[] = {"black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"};
    // -1 and anything else outside 0..7 reads "default", which also keeps the index within the
    // table.
    auto colour = [](int c) { return c >= 0 && c <= 7 ? std::string(COLOURS[c]) : std::string("default"); };
    std::string s = "{fg " + colour(a.fg) + ", bg " + colour(a.bg);
    if (a.bright_fg) s += ", bright fg";
    if (a.bright_bg) s += ", bright bg";
    if (a.bold) s += ", bold";
    if (a.reverse) s += ", reverse";
    return s + "}";
}

std::string cell_text(const Cell& c) {
    if (c.continuation) return "(right half of a wide character) " + attr_text(c.attr);
    std::string s = "'";
    append_utf8(s, c.ch);
    return s + "' " + attr_text(c.attr);
}

}  // namespace

void model_reset(TerminalModel& model) {
    // background_erase, ambiguous and input are left as the test set them. Clearing `pending`
    // keeps a sequence cut off before the reset from joining the bytes fed after it.
    for (auto& row : model.cells)
        for (Cell& c : row) c = Cell{};
    model.row = 1;
    model.column = 1;
    model.current = Attr{};
    model.cursor_visible = true;
    model.cursor_colour.clear();
    model.pending.clear();
    model.bells = 0;
}

void model_feed(TerminalModel& model, std::string_view bytes) {
    // What the last feed left unfinished goes in front of the new bytes, so a sequence or
    // character may be cut at any byte.
    std::string text = model.pending;
    text.append(bytes);
    model.pending.clear();
    std::size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        std::size_t len = 1;
        if (b == 0x1B) len = escape_sequence(model, text, i);
        else if (b == 0x07) ++model.bells;
        else if (b == 0x08) model.column = std::max(1, std::min(model.column, MODEL_COLUMNS + 1) - 1);
        else if (b == 0x0D) model.column = 1;
        else if (b == 0x0A) line_feed(model);
        else if (b < 0x20 || b == 0x7F) {
        }  // other controls: ignored
        else
            len = character(model, text, i);
        // The handlers return 0 only for input that ends too early, so the rest is kept from its
        // first byte. After "\xe2\x98" both bytes wait and the cursor has not moved.
        if (len == 0) {
            model.pending = text.substr(i);
            return;
        }
        i += len;
    }
}

std::string model_text(const TerminalModel& model, int row, int column, int columns) {
    std::string out;
    if (row < 1 || row > MODEL_ROWS) return out;
    // The last column asked for, cut to the grid: 6 columns from column 10 end at 15.
    int last = std::min(MODEL_COLUMNS, column + columns - 1);
    for (int c = std::max(column, 1); c <= last; ++c) {
        const Cell& cell = cell_at(model, row, c);
        // The left half has already given the character; a range that starts on a right half
        // leaves that character out.
        if (cell.continuation) continue;
        append_utf8(out, cell.ch);
        // A narrow ambiguous character stands in a two-column place whose
        // second column the program left blank.
        if (model.ambiguous == AmbiguousWidth::NARROW && is_ambiguous(cell.ch) && c < last) {
            // With ★ in column 10 and a blank in 11, the blank is skipped and reading goes on at
            // 12. Any other character in column 11 is kept, so "★x" reads as it stands.
            const Cell& next = cell_at(model, row, c + 1);
            if (next.ch == U' ' && !next.continuation) ++c;
        }
    }
    return out;
}

namespace {

// Walks `text` over the row; `attr` null means attributes are not looked at.
::testing::AssertionResult reads(const TerminalModel& model, int row, int column, std::string_view text,
                                 const Attr* attr) {
    // One entry for each column the text should fill, so the comparison below goes cell by cell.
    struct Expected {
        int column;
        char32_t ch;  // U' ' with continuation: the right half
        bool continuation;
    };
    std::vector<Expected> expected;
    int c = column;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp;
        std::size_t len = decode_utf8(text, i, cp);
        // A text that ends inside a character gives one REPLACEMENT for all that is left, which
        // also ends the loop.
        if (len == 0) {
            cp = REPLACEMENT;
            len = text.size() - i;
        }
        i += len;
        expected.push_back({c, cp, false});
        if (program_width(cp) == 2) {
            // The second column is a true right half when the terminal draws the character wide,
            // and a plain blank when it draws it narrow. For ★ on a narrow terminal the cells
            // expected are '★' and ' '.
            bool two_cells = model.input == ModelInput::SHIFT_JIS || terminal_width(cp, model.ambiguous) == 2;
            expected.push_back({c + 1, U' ', two_cells});
        }
        c += program_width(cp);
    }
    int columns = c - column;
    auto failure = [&](const std::string& why) {
        std::string whole_row = model_text(model, row, 1, MODEL_COLUMNS);
        // On a row of blanks find_last_not_of gives npos, and npos + 1 is 0, so the whole string
        // is erased.
        whole_row.erase(whole_row.find_last_not_of(' ') + 1);
        return ::testing::AssertionFailure()
            << "expected \"" << text << "\" at row " << row << ", column " << column << " (" << columns << " columns"
            << (attr ? " in " + attr_text(*attr) : std::string()) << ")\n"
            << "   reads \"" << model_text(model, row, column, columns) << "\"\n"
            << why << "\nrow " << row << ": " << whole_row;
    };
    for (const Expected& e : expected) {
        // Must come before cell_at, which does not check its arguments. A text that runs past
        // column 80 fails here; it is not followed onto the next row.
        if (!in_grid(row, e.column)) return failure("column " + std::to_string(e.column) + " is off the screen");
        const Cell& cell = cell_at(model, row, e.column);
        // Both halves must be of the expected kind; the character itself is compared only where it
        // is not a right half.
        bool same = cell.continuation == e.continuation && (e.continuation || canonical(cell.ch) == canonical(e.ch));
        if (!same || (attr && cell.attr != *attr)) {
            std::string want = e.continuation ? "(right half of a wide character)" : "'";
            if (!e.continuation) {
                append_utf8(want, e.ch);
                want += "'";
            }
            if (attr) {
                want += ' ';
                want += attr_text(*attr);
            }
            return failure("first difference at column " + std::to_string(e.column) + ": cell is " + cell_text(cell) +
                           ", expected " + want);
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

::testing::AssertionResult model_reads(const TerminalModel& model, int row, int column, std::string_view text,
                                       Attr attr) {
    return reads(model, row, column, text, &attr);
}

::testing::AssertionResult model_reads(const TerminalModel& model, int row, int column, std::string_view text) {
    return reads(model, row, column, text, nullptr);
}

Attr model_attr(const TerminalModel& model, int row, int column) {
    // Outside the grid the answer is the same as for a cell never written to.
    return in_grid(row, column) ? cell_at(model, row, column).attr : Attr{};
}

::testing::AssertionResult model_all_on_black(const TerminalModel& model) {
    for (int r = 1; r <= MODEL_ROWS; ++r)
        for (int c = 1; c <= MODEL_COLUMNS; ++c) {
            const Cell& cell = cell_at(model, r, c);
            // Any colour of the program's own will do, not just black: a cell on red passes, and a
            // -1 in either place fails. Blank cells and right halves are held to the same rule.
            const bool own_colours = cell.attr.fg >= 0 && cell.attr.bg >= 0;
            // "\e[1;96;40m" passes, while "\e[1;36;40m" fails, being bold with a plain colour
            // code.
            if (!own_colours || (cell.attr.bold && !cell.attr.bright_fg))
                return ::testing::AssertionFailure()
                    << "row " << r << ", column " << c << ": " << cell_text(cell) << "\n"
                    << model_dump(model);
        }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult model_shows_no_japanese(const TerminalModel& model) {
    constexpr std::u32string_view ORNAMENTS = U"★◆◇※■□―←→↑↓";
    for (int r = 1; r <= MODEL_ROWS; ++r)
        for (int c = 1; c <= MODEL_COLUMNS; ++c) {
            const bool banner = r >= 2 && r <= 6 && c >= 6 && c <= 75;
            const bool board = r >= 9 && r <= 23 && c >= 3 && c <= 48;
            if (banner || board) continue;
            const Cell& cell = cell_at(model, r, c);
            // A right half belongs to the character in the column before it. The full-width space
            // is neither ASCII nor in ORNAMENTS, so it fails outside the two areas.
            if (cell.continuation || (cell.ch >= U' ' && cell.ch < 0x7F)) continue;
            if (ORNAMENTS.find(cell.ch) != std::u32string_view::npos) continue;
            return ::testing::AssertionFailure() << "row " << r << ", column " << c << ": " << cell_text(cell) << "\n"
                                                 << model_dump(model);
        }
    return ::testing::AssertionSuccess();
}

std::string model_dump(const TerminalModel& model) {
    std::string out;
    for (int r = 1; r <= MODEL_ROWS; ++r) {
        std::string line = model_text(model, r, 1, MODEL_COLUMNS);
        line.erase(line.find_last_not_of(' ') + 1);
        // Pads the row numbers to two digits so that the bars line up: " 3 |" and "24 |".
        if (r < 10) out += ' ';
        out += std::to_string(r);
        out += " |";
        out += line;
        out += '\n';
    }
    return out;
}

::testing::AssertionResult model_same_screen(const TerminalModel& want, const TerminalModel& got) {
    for (int r = 1; r <= MODEL_ROWS; ++r)
        for (int c = 1; c <= MODEL_COLUMNS; ++c) {
            const Cell& a = cell_at(want, r, c);
            const Cell& b = cell_at(got, r, c);
            // Code points are compared as received, without canonical(), so two forms of one
            // character count as different here.
            if (a.ch != b.ch || a.continuation != b.continuation || a.attr != b.attr)
                return ::testing::AssertionFailure() << "first difference at row " << r << ", column " << c << ": "
                                                     << cell_text(b) << ", wanted " << cell_text(a) << "\nwanted:\n"
                                                     << model_dump(want) << "got:\n"
                                                     << model_dump(got);
        }
    // Reached only when all cells agree. A cursor waiting to wrap at column 81 differs from one at
    // column 80; modes, bells and the cursor's look are not compared.
    if (want.row != got.row || want.column != got.column)
        return ::testing::AssertionFailure() << "the cursor at (" << got.row << "," << got.column << "), wanted ("
                                             << want.row << "," << want.column << ")";
    return ::testing::AssertionSuccess();
}

const char* width_name(AmbiguousWidth width) { return width == AmbiguousWidth::WIDE ? "Wide" : "Narrow"; }

// The result becomes part of a test's name, where GoogleTest takes only letters, digits and
// underscores.
std::string width_case_name(const ::testing::TestParamInfo<AmbiguousWidth>& info) { return width_name(info.param); }

// GoogleTest finds PrintTo through the namespace of its argument, so it has to stay in kel, beside
// AmbiguousWidth.
void PrintTo(AmbiguousWidth width, std::ostream* out) { *out << width_name(width); }

void PrintTo(Language language, std::ostream* out) { *out << (language == Language::ENGLISH ? "English" : "Japanese"); }

}  // namespace kel
