// One move's drawing, from the key to the counter line, into a string
// that stands in for the terminal. The row is the start arrangement; each
// iteration moves at k, and the next one (same k) takes it back. Beside
// the bytes, the least a change of the screen needs for the same moves:
// for the whole move, and for each frame the animation shows (what goes
// out before one pause and the next).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/play.h"
#include "puzzle/board_view.h"
#include "puzzle/play_state.h"
#include "terminal/charset.h"
#include "terminal/console_output.h"
#include "terminal/screen.h"
#include "terminal/settings.h"
#include "terminal/timing.h"
#include "terminal/utf8.h"

using namespace kel;

namespace {

struct CodeRange {
    char32_t first;
    char32_t last;
};

constexpr CodeRange AMBIGUOUS_RANGES[] = {
#include "terminal/ambiguous_width.inc"
};

bool is_ambiguous(char32_t cp) {
    for (const CodeRange& r : AMBIGUOUS_RANGES)
        if (cp >= r.first && cp <= r.last) return true;
    return false;
}

void set_start_row() {
    constexpr std::string_view digits = "6482019375";
    for (int i = 1; i <= 10; ++i) play.row.cell[i] = digits[i - 1] == '0' ? 10 : digits[i - 1] - '0';
}

bool same_cell(const ImageCell& a, const ImageCell& b) {
    return a.code == b.code && a.attr == b.attr && a.continuation == b.continuation;
}

bool same_cells(const ScreenImage& a, const ScreenImage& b) {
    for (int r = 1; r <= SCREEN_ROWS; ++r)
        for (int c = 1; c <= SCREEN_COLUMNS; ++c)
            if (!same_cell(image_cell(a, r, c), image_cell(b, r, c))) return false;
    return a.row == b.row && a.column == b.column;
}

// A two-column character is drawn whole when either half changed.
bool changed(const ScreenImage& before, const ScreenImage& after, int r, int c) {
    const bool here = !same_cell(image_cell(before, r, c), image_cell(after, r, c));
    const bool right = c < SCREEN_COLUMNS && image_cell(after, r, c + 1).continuation &&
        !same_cell(image_cell(before, r, c + 1), image_cell(after, r, c + 1));
    return here || right;
}

void join(std::string& params, int n) {
    if (!params.empty()) params += ';';
    params += std::to_string(n);
}

// The SGR that turns `had` into `want`: the changes alone, or a reset
// with the whole attribute when that is shorter; nothing when equal.
std::string sgr_between(const CellAttr& had, const CellAttr& want) {
    if (had == want) return "";
    std::string change;
    if (had.bright != want.bright) join(change, want.bright ? 1 : 22);
    if (had.fg != want.fg) join(change, want.fg < 0 ? 39 : 30 + want.fg);
    if (had.bg != want.bg) join(change, want.bg < 0 ? 49 : 40 + want.bg);
    if (had.reverse != want.reverse) join(change, want.reverse ? 7 : 27);
    std::string whole = "0";
    if (want.bright) join(whole, 1);
    if (want.fg >= 0) join(whole, 30 + want.fg);
    if (want.bg >= 0) join(whole, 40 + want.bg);
    if (want.reverse) join(whole, 7);
    return "\x1b[" + (whole.size() < change.size() ? whole : change) + "m";
}

// The fewest CP932 bytes that turn the screen `before` into `after`: each
// run of changed cells placed once (unchanged cells between two runs are
// written over when that is shorter than placing the cursor again), an SGR
// only where the attribute changes, each character's own bytes, and the
// cursor placed where `after` leaves it. Showing and hiding the cursor are
// not counted.
std::string least_drawing(const ScreenImage& before, const ScreenImage& after) {
    std::string out;
    CellAttr attr = before.attr;
    int at_row = before.row, at_column = before.column;
    auto put_cell = [&](int r, int c) {
        const ImageCell& cell = image_cell(after, r, c);
        out += sgr_between(attr, cell.attr);
        attr = cell.attr;
        if (cell.code > 0xFF) out += static_cast<char>(cell.code >> 8);
        out += static_cast<char>(cell.code & 0xFF);
        at_row = r;
        at_column = c + (cell.code > 0xFF ? 2 : 1);
    };
    for (int r = 1; r <= SCREEN_ROWS; ++r) {
        for (int c = 1; c <= SCREEN_COLUMNS; ++c) {
            if (image_cell(after, r, c).continuation || !changed(before, after, r, c)) continue;
            if (at_row != r || at_column != c) {
                std::string place;
                append_locate(place, r, c);
                // Writing over the unchanged cells since the last run
                // instead, when they are fewer bytes.
                std::string over;
                if (at_row == r && at_column < c) {
                    CellAttr over_attr = attr;
                    for (int g = at_column; g < c; ++g) {
                        const ImageCell& cell = image_cell(after, r, g);
                        if (cell.continuation) continue;
                        over += sgr_between(over_attr, cell.attr);
                        over_attr = cell.attr;
                        over += std::string(cell.code > 0xFF ? 2 : 1, 'x');
                    }
                }
                if (at_row == r && at_column < c && over.size() < place.size() &&
                    !image_cell(after, r, at_column).continuation) {
                    for (int g = at_column; g < c; ++g)
                        if (!image_cell(after, r, g).continuation) put_cell(r, g);
                } else {
                    out += place;
                }
            }
            put_cell(r, c);
        }
    }
    if (at_row != after.row || at_column != after.column) append_locate(out, after.row, after.column);
    out += sgr_between(attr, after.attr);
    return out;
}

// ---- The least in UTF-8 ----------------------------------------------------
//
// The fewest bytes any drawing in UTF-8 on black needs, whatever width the
// terminal gives the ambiguous characters: each run of changed cells
// reached by the shortest cursor move (CUP, CHA, CUF, CUB, CR, CUD or CUU
// with one of those; unchanged cells written over instead when shorter),
// an SGR on black only where the colours change (the shorter of the
// change and a reset), each character's own UTF-8 bytes, and after an
// ambiguous-width character a column placed anew when the run goes on (on
// which column the cursor stands is not known). The second column of such
// a character is taken as blank already: no blanking is counted.

struct OnBlack {
    int fg, bg;
    bool bold, reverse;
    bool operator==(const OnBlack&) const = default;
};

OnBlack on_black_of(const CellAttr& a) {
    return {(a.bright ? 90 : 30) + (a.fg < 0 ? 7 : a.fg), 40 + (a.bg < 0 ? 0 : a.bg), a.bright, a.reverse};
}

std::size_t sgr_bytes(const OnBlack* had, const OnBlack& want) {
    if (had && *had == want) return 0;
    std::string change, whole = "0";
    if (had) {
        if (had->bold != want.bold) join(change, want.bold ? 1 : 22);
        if (had->fg != want.fg) join(change, want.fg);
        if (had->bg != want.bg) join(change, want.bg);
        if (had->reverse != want.reverse) join(change, want.reverse ? 7 : 27);
    }
    if (want.bold) join(whole, 1);
    join(whole, want.fg);
    join(whole, want.bg);
    if (want.reverse) join(whole, 7);
    return 3 + (had && change.size() < whole.size() ? change.size() : whole.size());
}

std::size_t digits(int n) { return n >= 10 ? 2 : 1; }
std::size_t csi_bytes(int n) { return 3 + (n == 1 ? 0 : digits(n)); }

// From (row, column) (column 0: not known) to (r, c).
std::size_t move_bytes(int row, int column, int r, int c) {
    if (row == r && column == c) return 0;
    auto across = [&](int from) -> std::size_t {
        if (from == c) return 0;
        std::size_t best = c == 1 ? 1 : 3 + digits(c);
        if (from > 0) best = std::min(best, csi_bytes(c > from ? c - from : from - c));
        return best;
    };
    std::size_t best = 4 + digits(r) + (c == 1 ? 0 : 1 + digits(c));
    if (row == r) best = std::min(best, across(column));
    else if (row > 0) best = std::min(best, csi_bytes(r > row ? r - row : row - r) + across(column));
    return best;
}

std::size_t utf8_bytes(std::uint16_t code, bool& ambiguous) {
    ambiguous = false;
    if (code < 0x80) return 1;
    const std::uint32_t cp = code_point_of_cp932(code);
    if (cp == UNMAPPABLE_CODE_POINT) return code > 0xFF ? 3 : 1;
    ambiguous = code > 0xFF && is_ambiguous(cp);
    std::string utf8;
    append_utf8(utf8, static_cast<char32_t>(cp));
    return utf8.size();
}

double least_utf8(const ScreenImage& before, const ScreenImage& after) {
    std::size_t bytes = 0;
    int at_row = before.row, at_column = before.column;
    OnBlack sent = on_black_of(before.attr);
    for (int r = 1; r <= SCREEN_ROWS; ++r)
        for (int c = 1; c <= SCREEN_COLUMNS; ++c) {
            if (image_cell(after, r, c).continuation || !changed(before, after, r, c)) continue;
            std::size_t move = move_bytes(at_row, at_column, r, c);
            if (at_row == r && at_column > 0 && at_column < c && move > 0) {
                std::size_t over = 0;
                OnBlack over_sent = sent;
                bool fits = !image_cell(after, r, at_column).continuation;
                for (int g = at_column; g < c && fits; ++g) {
                    const ImageCell& cell = image_cell(after, r, g);
                    if (cell.continuation) continue;
                    bool ambiguous = false;
                    over += sgr_bytes(&over_sent, on_black_of(cell.attr)) + utf8_bytes(cell.code, ambiguous);
                    over_sent = on_black_of(cell.attr);
                    fits = !ambiguous;
                }
                if (fits && over < move) {
                    move = over;
                    sent = over_sent;
                }
            }
            const ImageCell& cell = image_cell(after, r, c);
            bool ambiguous = false;
            bytes += move + sgr_bytes(&sent, on_black_of(cell.attr)) + utf8_bytes(cell.code, ambiguous);
            sent = on_black_of(cell.attr);
            at_row = r;
            const int next = c + (cell.code > 0xFF ? 2 : 1);
            at_column = ambiguous || next > SCREEN_COLUMNS ? 0 : next;
        }
    return static_cast<double>(bytes +
                               move_bytes(at_row, at_column, after.row, std::min(after.column, SCREEN_COLUMNS)));
}

// ---- Frames ----------------------------------------------------------------
//
// The waits of the animation go by the real clock but do not sleep: each
// wait ends a frame, what went to the terminal since the last one, which
// is then weighed against the least that turns the screen before it into
// the screen after it.

struct Frame {
    double bytes;
    double least;
};

std::string* frame_output = nullptr;
std::size_t frame_start = 0;
ScreenImage frame_before;
std::vector<Frame>* frames = nullptr;

void end_frame() {
    if (frame_output == nullptr || frame_output->size() == frame_start) return;  // a wait with nothing new
    if (frames) frames->push_back({static_cast<double>(frame_output->size() - frame_start), least_utf8(frame_before, screen_image)});
    frame_start = frame_output->size();
    frame_before = screen_image;
}

void clock_sleep(std::int64_t) { end_frame(); }
constexpr WaitClock FRAME_CLOCK{monotonic_nanoseconds, clock_sleep};

void run_moves(benchmark::State& state, bool block) {
    const int k = static_cast<int>(state.range(0));
    set_output_form(OutputForm::UTF8);
    settings.colour_backgrounds = false;  // "/F": no settle wait after a move
    settings.settle_wait = false;
    settings.units_per_second = 10;  // the column form's pause: one unit, which does not sleep
    settings.block_redraw = block;
    set_clock_for_test(&FRAME_CLOCK);
    set_start_row();
    start_play(play, "", 0);
    play.cursor = 0;
    std::string program_bytes;
    std::string terminal_bytes;
    capture_console_output(&program_bytes, &terminal_bytes);
    frame_output = &terminal_bytes;
    // A move and its take-back draw the board; the next two give the least
    // bytes of a move and of its take-back in CP932 (checked to draw
    // exactly the screen the program drew) and the frames they send.
    for (int move = 0; move < 2; ++move) show_step(forward_move(play, k));
    console_flush();
    frame_start = terminal_bytes.size();
    frame_before = screen_image;
    std::vector<Frame> measured;
    frames = &measured;
    double least_cp932 = 0;
    for (int move = 0; move < 2; ++move) {
        const ScreenImage before = screen_image;
        show_step(forward_move(play, k));
        console_flush();
        end_frame();
        const std::string least = least_drawing(before, screen_image);
        ScreenImage redrawn = before;
        Utf8Form form;
        form.program_attr = before.attr;
        (void)cp932_to_terminal_utf8(least, form, redrawn);
        least_cp932 += static_cast<double>(least.size()) / 2;
        if (!same_cells(redrawn, screen_image)) {
            capture_console_output(nullptr, nullptr);
            set_clock_for_test(nullptr);
            state.SkipWithError("the least drawing does not draw the move's screen");
            return;
        }
    }
    frames = nullptr;
    const std::size_t per_move = block ? 1 : 2;
    if (measured.size() != 2 * per_move) {
        capture_console_output(nullptr, nullptr);
        set_clock_for_test(nullptr);
        state.SkipWithError("a move did not send one write per frame");
        return;
    }
    program_bytes.clear();
    terminal_bytes.clear();
    frame_start = 0;
    std::size_t program_total = 0;
    std::size_t terminal_total = 0;
    for (auto _ : state) {
        show_step(forward_move(play, k));
        console_flush();
        program_total += program_bytes.size();
        terminal_total += terminal_bytes.size();
        program_bytes.clear();
        terminal_bytes.clear();
        frame_start = 0;
    }
    frame_output = nullptr;
    capture_console_output(nullptr, nullptr);
    set_clock_for_test(nullptr);
    const auto moves = static_cast<double>(state.iterations());
    state.counters["cp932_bytes_per_move"] = static_cast<double>(program_total) / moves;
    state.counters["utf8_bytes_per_move"] = static_cast<double>(terminal_total) / moves;
    state.counters["least_cp932_bytes"] = least_cp932;
    double least = 0, worst_ratio = 0;
    for (std::size_t f = 0; f < measured.size(); ++f) {
        least += measured[f].least / 2;
        worst_ratio = std::max(worst_ratio, measured[f].bytes / measured[f].least);
    }
    state.counters["least_utf8_bytes"] = least;
    state.counters["worst_frame_ratio"] = worst_ratio;
    // The frames of a move, the same of its take-back after them.
    for (std::size_t f = 0; f < per_move; ++f) {
        const std::string n = std::to_string(f + 1);
        state.counters["frame" + n + "_bytes"] = (measured[f].bytes + measured[f + per_move].bytes) / 2;
        state.counters["frame" + n + "_least"] = (measured[f].least + measured[f + per_move].least) / 2;
    }
}

void BM_MoveBlockForm(benchmark::State& state) { run_moves(state, true); }
void BM_MoveColumnForm(benchmark::State& state) { run_moves(state, false); }

}  // namespace

BENCHMARK(BM_MoveBlockForm)->Arg(2)->Arg(5)->Arg(10);
BENCHMARK(BM_MoveColumnForm)->Arg(2)->Arg(5)->Arg(10);
