#include "terminal/console_output.h"

#include <errno.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <clocale>
#include <cstdint>
#include <cstring>

#include "terminal/charset.h"
#include "terminal/fd_io.h"
#include "terminal/screen_image.h"
#include "terminal/sjis.h"
#include "terminal/stop_signals.h"

namespace kel {

namespace {

OutputForm current_form = OutputForm::UTF8;
std::string* captured_cp932 = nullptr;
std::string* captured_written = nullptr;
// The cursor column as the terminal has it, followed across writes.
int terminal_column = 1;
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

// Decodes one UTF-8 sequence that must make up the whole of `s`.
std::uint32_t sole_code_point(const char* s, std::size_t n) {
    if (n == 0) return UNMAPPABLE;
    auto b = static_cast<unsigned char>(s[0]);
    std::size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (len != n) return UNMAPPABLE;
    std::uint32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[k]) & 0x3F);
    return cp;
}

std::uint32_t look_up_code_point(std::uint16_t code) {
    char bytes[2];
    std::size_t length = 0;
    if (code > 0xFF) bytes[length++] = static_cast<char>(code >> 8);
    bytes[length++] = static_cast<char>(code & 0xFF);
    const std::string utf8 = utf8_of_cp932_char(std::string_view(bytes, length));
    return sole_code_point(utf8.data(), utf8.size());
}

std::uint32_t code_point_of(std::uint16_t code) {
    std::uint32_t& cached = code_point_cache[code];
    if (cached == NOT_LOOKED_UP) cached = look_up_code_point(code);
    return cached;
}

void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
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

bool starts_double_byte(std::string_view text, std::size_t i) { return char_length(text, i) == 2; }

// A double-byte character starting at `column`; `space_follows`: the text
// goes on with a half-width space.
void append_double_byte(std::string& out, std::uint16_t code, int& column, bool space_follows) {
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
    column += 2;
}

// A CSI sequence from its ESC; returns its length. Follows the moves that
// change the cursor column.
std::size_t pass_control_sequence(std::string_view text, std::size_t start, std::string& out, int& column) {
    std::size_t i = start + 2;
    int params[2] = {0, 0};
    int count = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b >= '0' && b <= '9') {
            if (count < 2 && params[count] < 10000) params[count] = params[count] * 10 + (b - '0');
        } else if (b == ';') {
            ++count;
        } else if (b >= 0x40 && b <= 0x7E) {
            ++i;
            break;
        } else if (b < 0x20 || b > 0x3F) {
            break;  // not a well-formed sequence: what came so far passes on
        }
        ++i;
    }
    char final_byte = text[i - 1];
    auto at_least_one = [](int n) { return n < 1 ? 1 : n; };
    switch (final_byte) {
        case 'H':
        case 'f': column = at_least_one(params[1]); break;
        case 'G': column = at_least_one(params[0]); break;
        case 'C': column += at_least_one(params[0]); break;
        case 'D': column = at_least_one(column - at_least_one(params[0])); break;
        default: break;
    }
    out.append(text.substr(start, i - start));
    return i - start;
}

// Shift-JIS, Shift_JIS-2004, CP932 and the other names of the family.
bool is_shift_jis_codeset(const char* codeset) {
    std::string name;
    for (const char* p = codeset; *p; ++p) {
        if (*p == '-' || *p == '_') continue;
        name.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(*p))));
    }
    for (std::string_view prefix : {"SHIFTJIS", "SJIS", "CP932", "WINDOWS31J", "MS932", "MSKANJI", "IBM943"})
        if (name.starts_with(prefix)) return true;
    return false;
}

// Standard output may share a non-blocking open file with the keyboard:
// a write waits until the terminal takes more, but not once a stop came in
// (what the terminal does not take is then dropped). Write errors are not
// reported.
void send_to_terminal(std::string_view bytes) { write_all(STDOUT_FILENO, bytes, stop_wake_fd(), stop_signal_pending); }

}  // namespace

OutputForm output_form_from_locale() {
    std::setlocale(LC_ALL, "");
    const char* codeset = nl_langinfo(CODESET);
    return codeset && is_shift_jis_codeset(codeset) ? OutputForm::SHIFT_JIS : OutputForm::UTF8;
}

void set_output_form(OutputForm form) { current_form = form; }
OutputForm output_form() { return current_form; }

std::string cp932_to_terminal_utf8(std::string_view text, int& column) {
    std::string out;
    append_terminal_utf8(out, text, column);
    return out;
}

void append_terminal_utf8(std::string& out, std::string_view text, int& column) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b == 0x1B) {
            if (i + 1 < text.size() && text[i + 1] == '[') {
                i += pass_control_sequence(text, i, out, column);
            } else if (i + 1 < text.size() && text[i + 1] >= 0x20 && text[i + 1] <= 0x7E) {
                // A two-byte escape: its second byte is not shown.
                out.append(text.substr(i, 2));
                i += 2;
            } else {
                out.push_back(text[i++]);
            }
        } else if (b < 0x20 || b == 0x7F) {
            if (b == '\r') column = 1;
            else if (b == '\b' && column > 1) --column;
            out.push_back(text[i++]);
        } else if (b < 0x80) {
            out.push_back(text[i++]);
            ++column;
        } else if (is_half_width_katakana(b)) {
            std::uint32_t cp = code_point_of(b);
            if (cp == UNMAPPABLE) out.push_back('?');
            else append_utf8(out, cp);
            ++i;
            ++column;
        } else if (starts_double_byte(text, i)) {
            auto code = static_cast<std::uint16_t>(b << 8 | static_cast<unsigned char>(text[i + 1]));
            append_double_byte(out, code, column, i + 2 < text.size() && text[i + 2] == ' ');
            i += 2;
        } else {
            // A byte that starts no character, or a lead byte without its
            // trail byte: one column, shown as "?".
            out.push_back('?');
            ++i;
            ++column;
        }
    }
}

namespace {

// Bytes on their way to the terminal, past the screen image.
void send(std::string_view cp932_bytes) {
    if (captured_cp932 || captured_written) {
        if (captured_cp932) captured_cp932->append(cp932_bytes);
        if (captured_written) {
            if (current_form == OutputForm::UTF8) append_terminal_utf8(*captured_written, cp932_bytes, terminal_column);
            else captured_written->append(cp932_bytes);
        }
        return;
    }
    if (current_form == OutputForm::UTF8) append_terminal_utf8(pending, cp932_bytes, terminal_column);
    else pending.append(cp932_bytes);
}

}  // namespace

void console_write(std::string_view cp932_bytes) { send(image_apply(screen_image, cp932_bytes, cut_bytes)); }

void console_flush() {
    if (pending.empty()) return;
    send_to_terminal(pending);
    pending.clear();
}

void console_repaint() {
    send(image_repaint_text(screen_image));
    console_flush();
}

void console_show_window_notice(int rows, int columns) {
    send(window_notice_text(rows, columns));
    console_flush();
}

void capture_console_output(std::string* cp932_log, std::string* written_log) {
    console_flush();
    captured_cp932 = cp932_log;
    captured_written = written_log;
    terminal_column = 1;
    image_clear(screen_image);
}

}  // namespace kel
