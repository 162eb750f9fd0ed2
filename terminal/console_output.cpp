#include "terminal/console_output.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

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
constexpr std::uint32_t UNMAPPABLE = 0xFFFFFFFF;
// Indexed by the character code (single byte or lead × 256 + trail).
std::array<std::uint32_t, 0x10000> code_point_cache{};

std::uint32_t look_up_code_point(std::uint16_t code) {
    char bytes[2];
    std::size_t length = 0;
    if (code > 0xFF) bytes[length++] = static_cast<char>(code >> 8);
    bytes[length++] = static_cast<char>(code & 0xFF);
    const std::string utf8 = utf8_of_cp932_char(std::string_view(bytes, length));
    char32_t cp = 0;
    return sole_utf8_char(utf8, cp) ? cp : UNMAPPABLE;
}

std::uint32_t code_point_of(std::uint16_t code) {
    std::uint32_t& cached = code_point_cache[code];
    if (cached == NOT_LOOKED_UP) cached = look_up_code_point(code);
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

// A character the image showed from `piece.column`.
void convert_character(std::string& out, Utf8Form& form, const ImagePiece& piece, bool space_follows) {
    sync_attr(out, form);
    const std::uint16_t code = piece.code;
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code <= 0xFF && is_half_width_katakana(static_cast<unsigned char>(code))) {
        std::uint32_t cp = code_point_of(code);
        if (cp == UNMAPPABLE) out.push_back('?');
        else append_utf8(out, cp);
    } else if (code > 0xFF) {
        append_double_byte(out, code, piece.column, space_follows);
    } else {
        // A byte that starts no character, or a lead byte without its
        // trail byte: one column, shown as "?".
        out.push_back('?');
    }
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

// Before anything more goes to the terminal: the cursor hidden again
// after a key wait, and what a signal handler changed taken in.
void prepare_terminal(std::string& out) {
    if (terminal_given_back) {
        terminal_given_back = 0;
        terminal_form.sent_known = false;
    }
    if (cursor_shown) {
        out += HIDE_CURSOR;
        cursor_shown = 0;
    }
    terminal_form.on_black = !settings.without_colours;
}

// CP932 output through `image` to the terminal, in the current form.
void write_through(ScreenImage& image, std::string_view cp932_bytes) {
    if (cp932_bytes.empty()) return;
    std::string* out = terminal_bytes();
    if (out && output_form() == OutputForm::UTF8) {
        prepare_terminal(*out);
        append_terminal_utf8(*out, cp932_bytes, terminal_form, image, captured_cp932);
        return;
    }
    const std::string_view shown = image_apply(image, cp932_bytes, cut_bytes);
    if (captured_cp932) captured_cp932->append(shown);
    if (out && !shown.empty()) {
        prepare_terminal(*out);
        out->append(shown);
    }
}

// Bytes for the terminal alone, past the screen image and the conversion.
void send_raw(std::string_view bytes) {
    if (std::string* out = terminal_bytes()) out->append(bytes);
}

}  // namespace

void console_write(std::string_view cp932_bytes) { write_through(screen_image, cp932_bytes); }

void console_flush() {
    if (pending.empty()) return;
    send_to_terminal(pending);
    pending.clear();
}

void console_show_cursor() {
    if (cursor_shown) return;
    send_raw(SHOW_CURSOR);
    cursor_shown = 1;
}

void console_give_back() {
    // Only what the form set since the terminal was last given back: a
    // second call sends nothing.
    if (terminal_form.sent_known && !(terminal_form.sent == Utf8Form::Sent{})) send_raw("\x1b[0m");
    console_show_cursor();
    console_flush();
    terminal_form.sent_known = false;
}

void console_give_back_in_signal() {
    // The cursor also goes where the shell's prompt has a line of its own,
    // so what the shell writes next does not land inside the game's rows.
    char bytes[32];
    std::size_t length = 0;
    auto append = [&](std::string_view text) {
        for (char c : text) bytes[length++] = c;
    };
    append("\x1b[0m\x1b[?25h\x1b[");
    const PromptPlace place = prompt_place(screen_image);
    const int row = place.row;
    if (row >= 10) bytes[length++] = static_cast<char>('0' + row / 10);
    bytes[length++] = static_cast<char>('0' + row % 10);
    append(place.new_line ? ";1H\r\n" : ";1H");
    [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, bytes, length);
    cursor_shown = 1;
    terminal_given_back = 1;
}

// A repaint follows a resume or a resize: the shell may have left its own
// colours set meanwhile.
// Drawn through a copy of the image, which they leave as it was.
void console_repaint() {
    terminal_form.sent_known = false;
    ScreenImage copy = screen_image;
    write_through(copy, image_repaint_text(screen_image));
    console_flush();
}

void console_show_window_notice(int rows, int columns) {
    terminal_form.sent_known = false;
    ScreenImage notice = screen_image;
    write_through(notice, window_notice_text(rows, columns));
    console_flush();
}

void forget_terminal_attributes() { terminal_form.sent_known = false; }

void capture_console_output(std::string* cp932_log, std::string* written_log) {
    console_flush();
    captured_cp932 = cp932_log;
    captured_written = written_log;
    terminal_form = Utf8Form{};
    cursor_shown = 0;
    image_clear(screen_image);
}

}  // namespace kel
