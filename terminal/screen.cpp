#include "terminal/screen.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "terminal/console_output.h"
#include "terminal/fatal.h"
#include "terminal/screen_image.h"
#include "terminal/settings.h"
#include "terminal/sjis.h"
#include "terminal/texts.h"
#include "terminal/version.h"

namespace kel {

namespace {

constexpr std::string_view RESET = "\x1b[0m";

// An attribute sequence "\e[a;b;...m" without its colours (30-37, 40-47);
// nothing when no attribute is left.
std::string colourless(std::string_view attribute) {
    std::string kept;
    std::string_view params = attribute.substr(2, attribute.size() - 3);
    while (!params.empty()) {
        const std::size_t end = std::min(params.find(';'), params.size());
        const std::string_view p = params.substr(0, end);
        const bool colour = p.size() == 2 && (p[0] == '3' || p[0] == '4') && p[1] >= '0' && p[1] <= '7';
        if (!colour) {
            if (!kept.empty()) kept += ';';
            kept += p;
        }
        params.remove_prefix(std::min(end + 1, params.size()));
    }
    return kept.empty() ? std::string() : "\x1b[" + kept + "m";
}

// The attribute sequence (without its colours under NO_COLOR), the text,
// the reset, handed on together; the buffer is kept, so a print asks for
// no memory once it has grown.
void put_coloured(std::string_view attribute, std::string_view text) {
    static std::string bytes;
    if (settings.without_colours) bytes = colourless(attribute);
    else bytes.assign(attribute);
    bytes.append(text);
    bytes.append(RESET);
    console_write(bytes);
}

// Background forms: a background colour, or reverse video under "/F".
std::string_view on_form(std::string_view background, std::string_view reversed) {
    return settings.colour_backgrounds && !settings.without_colours ? background : reversed;
}

// ---- Banners ---------------------------------------------------------------

// "REVERSE" in block capitals: a half-width space, seven letter cells of
// four full-width characters with a full-width space between letters, a
// half-width space. A stroke half a cell off the grid is framed by
// half-width spaces.
constexpr std::string_view TITLE_BANNER[BANNER_ROWS] = {
    " ■■■　　■■■■　■　　■　■■■■　■■■　　 ■■■ 　■■■■ "_sj,
    " ■　　■　■　　　　■　　■　■　　　　■　　■　■　　　　■　　　 "_sj,
    " ■■■　　■■■　　 ■  ■ 　■■■　　■■■　　 ■■■ 　■■■　 "_sj,
    " ■　■　　■　　　　　■■　　■　　　　■　■　　　　　■　■　　　 "_sj,
    " ■　　■　■■■■　　 ■ 　　■■■■　■　　■　 ■■■ 　■■■■ "_sj,
};

static_assert([] {
    for (std::string_view row : TITLE_BANNER)
        if (row.size() != BANNER_WIDTH) return false;
    return true;
}());

constexpr char BLOCK_LEAD = '\x81';
constexpr char BLOCK_TRAIL = '\xA1';  // "■"
constexpr char SPACE_TRAIL = '\x40';  // "　"

struct BannerRow {
    char bytes[BANNER_WIDTH]{};
};

// Which of the 70 columns of a banner row are covered by a block.
struct BannerColumns {
    bool filled[BANNER_WIDTH]{};
};

constexpr BannerColumns banner_columns(std::string_view row) {
    BannerColumns columns;
    std::size_t column = 0;
    for (std::size_t i = 0; i < row.size();) {
        if (row[i] == ' ') {
            ++column;
            ++i;
            continue;
        }
        if (row[i] != BLOCK_LEAD || i + 1 >= row.size()) throw "banner row holds a foreign byte";
        if (row[i + 1] == BLOCK_TRAIL) columns.filled[column] = columns.filled[column + 1] = true;
        else if (row[i + 1] != SPACE_TRAIL) throw "banner row holds a foreign character";
        column += 2;
        i += 2;
    }
    if (column != BANNER_WIDTH) throw "banner row is not 70 columns";
    return columns;
}

// Back to bytes: blocks where filled (every filled run has an even length,
// so it splits into blocks one way only); blanks as full-width spaces on
// the letter grid (pairs of columns 2-3, 4-5, ... 68-69), half-width
// spaces elsewhere. Bytes and columns stay equal, 70 each.
constexpr BannerRow encode_banner(const BannerColumns& columns) {
    BannerRow row;
    int c = 0;
    while (c < BANNER_WIDTH) {
        int column = c + 1;
        if (columns.filled[c]) {
            row.bytes[c] = BLOCK_LEAD;
            row.bytes[c + 1] = BLOCK_TRAIL;
            c += 2;
        } else if (column % 2 == 0 && column + 1 < BANNER_WIDTH && !columns.filled[c + 1]) {
            row.bytes[c] = BLOCK_LEAD;
            row.bytes[c + 1] = SPACE_TRAIL;
            c += 2;
        } else {
            row.bytes[c] = ' ';
            c += 1;
        }
    }
    return row;
}

constexpr BannerColumns mirrored(const BannerColumns& columns) {
    BannerColumns out;
    for (int c = 0; c < BANNER_WIDTH; ++c) out.filled[BANNER_WIDTH - 1 - c] = columns.filled[c];
    return out;
}

// The mirror banner is the title banner with the columns of every row in
// reverse order, worked out by the compiler.
constexpr std::array<BannerRow, BANNER_ROWS> MIRROR_BANNER = [] {
    std::array<BannerRow, BANNER_ROWS> rows{};
    for (int r = 0; r < BANNER_ROWS; ++r) rows[r] = encode_banner(mirrored(banner_columns(TITLE_BANNER[r])));
    return rows;
}();

// ---- Number texts ----------------------------------------------------------

constexpr char FULL_WIDTH_DIGIT_LEAD = '\x82';
constexpr char full_width_digit_trail(int d) { return static_cast<char>(0x4F + d); }

constexpr int FW_NUMBER_WIDTH = 4;
constexpr int PROBLEM_NUMBER_WIDTH = 6;
constexpr int MAX_FW_NUMBER = 99;
constexpr int MAX_PROBLEM_NUMBER = 999;

struct FwNumber {
    char bytes[FW_NUMBER_WIDTH];
};
struct ProblemNumber {
    char bytes[PROBLEM_NUMBER_WIDTH];
};

constexpr FwNumber make_fw_number(int n) {
    FwNumber t{};
    if (n < 10) {
        t.bytes[0] = ' ';
        t.bytes[1] = FULL_WIDTH_DIGIT_LEAD;
        t.bytes[2] = full_width_digit_trail(n);
        t.bytes[3] = ' ';
    } else {
        t.bytes[0] = FULL_WIDTH_DIGIT_LEAD;
        t.bytes[1] = full_width_digit_trail(n / 10);
        t.bytes[2] = FULL_WIDTH_DIGIT_LEAD;
        t.bytes[3] = full_width_digit_trail(n % 10);
    }
    return t;
}

constexpr ProblemNumber make_problem_number(int n) {
    ProblemNumber t{};
    if (n <= MAX_FW_NUMBER) {
        FwNumber fw = make_fw_number(n);
        t.bytes[0] = ' ';
        for (int i = 0; i < FW_NUMBER_WIDTH; ++i) t.bytes[1 + i] = fw.bytes[i];
        t.bytes[5] = ' ';
    } else {
        int digits[3] = {n / 100, n / 10 % 10, n % 10};
        for (int i = 0; i < 3; ++i) {
            t.bytes[2 * i] = FULL_WIDTH_DIGIT_LEAD;
            t.bytes[2 * i + 1] = full_width_digit_trail(digits[i]);
        }
    }
    return t;
}

// The English forms: ASCII digits right-aligned where the full-width
// forms end their digits, the same width: "  7 ", " 42 "; "   7  ", " 123  ".
template <typename Number>
constexpr Number make_ascii_number(int n, int last_digit) {
    Number t{};
    for (char& b : t.bytes) b = ' ';
    for (int at = last_digit; at >= 0; --at) {
        t.bytes[at] = static_cast<char>('0' + n % 10);
        n /= 10;
        if (n == 0) break;
    }
    return t;
}

// Index 0 is unused so that the tables are indexed by the number itself.
constexpr auto FW_NUMBERS = [] {
    std::array<FwNumber, MAX_FW_NUMBER + 1> table{};
    for (int n = 1; n <= MAX_FW_NUMBER; ++n) table[n] = make_fw_number(n);
    return table;
}();

constexpr auto PROBLEM_NUMBERS = [] {
    std::array<ProblemNumber, MAX_PROBLEM_NUMBER + 1> table{};
    for (int n = 1; n <= MAX_PROBLEM_NUMBER; ++n) table[n] = make_problem_number(n);
    return table;
}();

constexpr auto ENGLISH_FW_NUMBERS = [] {
    std::array<FwNumber, MAX_FW_NUMBER + 1> table{};
    for (int n = 1; n <= MAX_FW_NUMBER; ++n) table[n] = make_ascii_number<FwNumber>(n, 2);
    return table;
}();

constexpr auto ENGLISH_PROBLEM_NUMBERS = [] {
    std::array<ProblemNumber, MAX_PROBLEM_NUMBER + 1> table{};
    for (int n = 1; n <= MAX_PROBLEM_NUMBER; ++n) table[n] = make_ascii_number<ProblemNumber>(n, 3);
    return table;
}();

bool english() { return settings.language == Language::ENGLISH; }

constexpr std::string_view POSITION_LABELS[] = {
    "１"_sj, "２"_sj, "３"_sj, "４"_sj, "５"_sj, "６"_sj, "７"_sj, "８"_sj, "９"_sj, "10", "０"_sj,
};

constexpr Text TITLE_TEXT = sized("ＫＥＬ v1.24  Team KEL"_sj, "KEL v1.24  Team KEL   "_sj, 22);
// The title is a fixed screen text; a new project version needs a new one.
// Compared byte by byte: string_view::find is no constant expression in a
// sanitizer build.
constexpr bool title_names_the_version(std::string_view title) {
    constexpr std::string_view version = " v" KEL_VERSION "  ";
    for (std::size_t at = 0; at + version.size() <= title.size(); ++at) {
        std::size_t same = 0;
        while (same < version.size() && title[at + same] == version[same]) ++same;
        if (same == version.size()) return true;
    }
    return false;
}
static_assert(title_names_the_version(TITLE_TEXT.japanese) && title_names_the_version(TITLE_TEXT.english),
              "the title text names another version than the project");

void check_index(int i, int first, int last) {
    if (i < first || i > last) raise_fatal(shown(TEXT_TABLE_INDEX_ERROR));
}

}  // namespace

void put_text(std::string_view text) { console_write(text); }

void new_line() { console_write("\r\n"); }

void ring_bell() {
    console_write("\a");
    console_flush();
}

void locate(int row, int column) {
    std::string bytes;
    append_locate(bytes, row, column);
    console_write(bytes);
}

void clear_screen() { console_write("\x1b[2J"); }

void put_magenta(std::string_view text) { put_coloured("\x1b[35m", text); }
void put_green(std::string_view text) { put_coloured("\x1b[32m", text); }
void put_yellow(std::string_view text) { put_coloured("\x1b[33m", text); }
void put_bright_white(std::string_view text) { put_coloured("\x1b[1;37m", text); }
void put_bright_red(std::string_view text) { put_coloured("\x1b[1;31m", text); }
void put_bright_blue(std::string_view text) { put_coloured("\x1b[1;34m", text); }
void put_bright_magenta(std::string_view text) { put_coloured("\x1b[1;35m", text); }
void put_bright_green(std::string_view text) { put_coloured("\x1b[1;32m", text); }
void put_bright_yellow(std::string_view text) { put_coloured("\x1b[1;33m", text); }
void put_bright_cyan(std::string_view text) { put_coloured("\x1b[1;36m", text); }
void put_bright_on_red(std::string_view text) { put_coloured(on_form("\x1b[1;41m", "\x1b[1;31;7m"), text); }
void put_bright_on_blue(std::string_view text) { put_coloured(on_form("\x1b[1;44m", "\x1b[1;34;7m"), text); }
void put_bright_on_yellow(std::string_view text) { put_coloured(on_form("\x1b[1;43m", "\x1b[1;33;7m"), text); }

std::string_view title_text() { return shown(TITLE_TEXT); }
std::string_view title_text_in(Language language) {
    return language == Language::ENGLISH ? TITLE_TEXT.english : TITLE_TEXT.japanese;
}

std::string_view title_banner_row(int r) {
    check_index(r, 1, BANNER_ROWS);
    return TITLE_BANNER[r - 1];
}

std::string_view mirror_banner_row(int r) {
    check_index(r, 1, BANNER_ROWS);
    return {MIRROR_BANNER[r - 1].bytes, BANNER_WIDTH};
}

std::string_view position_label_text(int i) {
    check_index(i, 1, 11);
    return POSITION_LABELS[i - 1];
}

std::string_view fw_number_text(int n) {
    check_index(n, 1, MAX_FW_NUMBER);
    return {(english() ? ENGLISH_FW_NUMBERS : FW_NUMBERS)[n].bytes, FW_NUMBER_WIDTH};
}

std::string_view problem_number_text(int n) {
    check_index(n, 1, MAX_PROBLEM_NUMBER);
    return {(english() ? ENGLISH_PROBLEM_NUMBERS : PROBLEM_NUMBERS)[n].bytes, PROBLEM_NUMBER_WIDTH};
}

std::string printable_text(std::string_view text) {
    // Every byte that starts no character becomes "?": control bytes, a
    // lead byte without its trail byte and the bytes no character begins
    // with (0x80, 0xA0, 0xFD..0xFF), so neither an escape sequence nor an
    // 8-bit control of the file reaches the terminal in either output form.
    std::string out(text);
    for (std::size_t i = 0; i < out.size();) {
        std::size_t length = char_length(out, i);
        if (!starts_valid_char(out, i)) out[i] = '?';
        i += length;
    }
    return out;
}

}  // namespace kel
