// One move's drawing, from the key to the counter line, into a string
// that stands in for the terminal. The row is the start arrangement; each
// iteration moves at k, and the next one (same k) takes it back. Beside
// the bytes, the least a change of the screen needs for the same moves.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "game/play.h"
#include "puzzle/board_view.h"
#include "puzzle/play_state.h"
#include "terminal/charset.h"
#include "terminal/console_output.h"
#include "terminal/screen.h"
#include "terminal/settings.h"

using namespace kel;

namespace {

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

// The SGR that turns `had` into `want`: the changes alone, or a reset
// with the whole attribute when that is shorter; nothing when equal.
std::string sgr_between(const CellAttr& had, const CellAttr& want) {
    if (had == want) return "";
    auto join = [](std::string& params, int n) {
        if (!params.empty()) params += ';';
        params += std::to_string(n);
    };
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
    auto changed = [&](int r, int c) {
        // A two-column character is drawn whole when either half changed.
        const bool here = !same_cell(image_cell(before, r, c), image_cell(after, r, c));
        const bool right = c < SCREEN_COLUMNS && image_cell(after, r, c + 1).continuation &&
            !same_cell(image_cell(before, r, c + 1), image_cell(after, r, c + 1));
        return here || right;
    };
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
            if (image_cell(after, r, c).continuation || !changed(r, c)) continue;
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

void run_moves(benchmark::State& state, bool block) {
    const int k = static_cast<int>(state.range(0));
    set_output_form(OutputForm::UTF8);
    settings.colour_backgrounds = false;  // "/F": no settle wait after a move
    settings.settle_wait = false;
    settings.units_per_second = 0;  // the column form's pause waits nothing
    settings.block_redraw = block;
    set_start_row();
    start_play(play, "", 0);
    play.cursor = 0;
    std::string program_bytes;
    std::string terminal_bytes;
    capture_console_output(&program_bytes, &terminal_bytes);
    // A move and its take-back draw the board; the next two give the least
    // bytes of a move and of its take-back, in CP932 and in the UTF-8
    // form's conversion of that least drawing, each checked to draw
    // exactly the screen the program drew.
    for (int move = 0; move < 2; ++move) show_step(forward_move(play, k));
    double least_cp932 = 0;
    double least_utf8 = 0;
    for (int move = 0; move < 2; ++move) {
        const ScreenImage before = screen_image;
        show_step(forward_move(play, k));
        const std::string least = least_drawing(before, screen_image);
        ScreenImage redrawn = before;
        Utf8Form form;
        form.program_attr = before.attr;
        least_utf8 += static_cast<double>(cp932_to_terminal_utf8(least, form, redrawn).size()) / 2;
        least_cp932 += static_cast<double>(least.size()) / 2;
        if (!same_cells(redrawn, screen_image)) {
            capture_console_output(nullptr, nullptr);
            state.SkipWithError("the least drawing does not draw the move's screen");
            return;
        }
    }
    program_bytes.clear();
    terminal_bytes.clear();
    std::size_t program_total = 0;
    std::size_t terminal_total = 0;
    for (auto _ : state) {
        show_step(forward_move(play, k));
        program_total += program_bytes.size();
        terminal_total += terminal_bytes.size();
        program_bytes.clear();
        terminal_bytes.clear();
    }
    capture_console_output(nullptr, nullptr);
    const auto moves = static_cast<double>(state.iterations());
    state.counters["cp932_bytes_per_move"] = static_cast<double>(program_total) / moves;
    state.counters["utf8_bytes_per_move"] = static_cast<double>(terminal_total) / moves;
    state.counters["least_cp932_bytes"] = least_cp932;
    state.counters["least_utf8_bytes"] = least_utf8;
}

void BM_MoveBlockForm(benchmark::State& state) { run_moves(state, true); }
void BM_MoveColumnForm(benchmark::State& state) { run_moves(state, false); }

}  // namespace

BENCHMARK(BM_MoveBlockForm)->Arg(5)->Arg(10);
BENCHMARK(BM_MoveColumnForm)->Arg(5)->Arg(10);
