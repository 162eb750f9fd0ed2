// One move's drawing, from the key to the counter line, into a string
// that stands in for the terminal. The row is the start arrangement; each
// iteration moves at k, and the next one (same k) takes it back.
#include <benchmark/benchmark.h>

#include <string>

#include "game/play.h"
#include "puzzle/board_view.h"
#include "puzzle/play_state.h"
#include "terminal/console_output.h"
#include "terminal/screen.h"
#include "terminal/settings.h"

using namespace kel;

namespace {

void set_start_row() {
    constexpr std::string_view digits = "6482019375";
    for (int i = 1; i <= 10; ++i) play.row.cell[i] = digits[i - 1] == '0' ? 10 : digits[i - 1] - '0';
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
}

void BM_MoveBlockForm(benchmark::State& state) { run_moves(state, true); }
void BM_MoveColumnForm(benchmark::State& state) { run_moves(state, false); }

}  // namespace

BENCHMARK(BM_MoveBlockForm)->Arg(5)->Arg(10);
BENCHMARK(BM_MoveColumnForm)->Arg(5)->Arg(10);
