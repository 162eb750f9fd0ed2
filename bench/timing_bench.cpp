// The game's waits on this machine:
//   StartUp/calibrated     the real game from its start to the main menu
//                          without "/L": its CPU, how long the first banner
//                          stands, the wall time; beside it
//   StartUp/count_given    the same with "/L" of the count calibrated here
//   AnimatedMove/*         CPU and wall time of a move with the pauses of
//                          the animation and the settle wait (calibrated),
//                          and with "/L1" (pauses of nothing): the
//                          drawing's own share
//   PausesUnderLoad        pause_second and pause_tenth after calibrate_delay
//                          with every other processor kept busy, against
//                          busy-loop pauses calibrated the same way
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "bench/game_session.h"
#include "terminal/settings.h"
#include "terminal/timing.h"

using namespace kel;
using namespace game_session;

namespace {

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The count "/L" would need here to mean a second, measured once.
std::int32_t calibrated_count() {
    static const std::int32_t count = [] {
        const std::int32_t given = settings.units_per_second;
        settings.units_per_second = 0;
        calibrate_delay();
        const std::int32_t measured = settings.units_per_second;
        settings.units_per_second = given;
        return measured;
    }();
    return count;
}

void StartUp(benchmark::State& state) {
    const bool count_given = state.range(0) == 1;
    std::vector<std::string> args;
    if (count_given) args.push_back("/L" + std::to_string(calibrated_count()));
    for (auto _ : state) {
        Folder folder;
        PtySession session;
        const Clock::time_point started = Clock::now();
        if (!start_game(session, folder.path, args)) {
            state.SkipWithError("cannot start the game (KEL_BINARY)");
            return;
        }
        // The first banner stands until the output goes on: the first
        // quiet spell of the start.
        std::string got;
        Clock::time_point last_output = started;
        double banner = 0;
        while (got.find(MAIN_MENU) == std::string::npos && seconds_since(started) < 20 && !session.output_ended) {
            const std::string more = pty_read(session, 5);
            if (more.empty()) continue;
            const double quiet = std::chrono::duration<double>(Clock::now() - last_output).count();
            if (banner == 0 && !got.empty() && quiet > 0.2) banner = quiet;
            last_output = Clock::now();
            got += more;
        }
        if (got.find(MAIN_MENU) == std::string::npos) {
            state.SkipWithError("no main menu");
            return;
        }
        state.SetIterationTime(seconds_since(started));
        state.counters["startup_cpu_ms"] = 1000 * pty_cpu_seconds_precise(session);
        state.counters["banner_s"] = banner;
        pty_send(session, "\x1b");
        pty_wait_exit(session, 5000, [](const std::string&) {});
    }
}
BENCHMARK(StartUp)
    ->ArgName("count_given")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// "5" again and again (a move, then its take-back) with the animation and
// the settle wait: the time of each until the game waits for a key again.
void AnimatedMove(benchmark::State& state) {
    const bool no_waits = state.range(0) == 1;
    Folder folder;
    PtySession session;
    std::vector<std::string> args;
    if (no_waits) args.push_back("/L1");
    if (!start_game(session, folder.path, args)) {
        state.SkipWithError("cannot start the game (KEL_BINARY)");
        return;
    }
    if (!read_until(session, MAIN_MENU) || !pty_send(session, "\r") || !read_until_tail(session, COUNTER_LINE_END)) {
        state.SkipWithError("play did not start");
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        if (!wait_for_key_wait(session)) {
            state.SkipWithError("the game does not wait for a key");
            break;
        }
        const double cpu_before = pty_cpu_seconds_precise(session);
        const Clock::time_point sent = Clock::now();
        pty_send(session, "5");
        if (!read_until_tail(session, COUNTER_LINE_END) || !wait_for_key_wait(session)) {
            state.SkipWithError("the move did not end as expected");
            break;
        }
        state.SetIterationTime(seconds_since(sent));
        cpu += pty_cpu_seconds_precise(session) - cpu_before;
    }
    state.counters["cpu_ms_per_move"] = 1000 * cpu / static_cast<double>(state.iterations());
}
BENCHMARK(AnimatedMove)
    ->ArgName("no_waits")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Spins on every processor but one while it lives.
struct Load {
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    Load() {
        const unsigned n = std::max(2u, std::thread::hardware_concurrency()) - 1;
        for (unsigned i = 0; i < n; ++i)
            threads.emplace_back([this] {
                while (!stop.load(std::memory_order_relaxed)) {}
            });
    }
    ~Load() {
        stop = true;
        for (std::thread& t : threads) t.join();
    }
};

// The errors of `times` pauses against `length` seconds, in per cent: the
// median and the largest, into the counters `name`_median_pct and
// `name`_worst_pct.
template <typename Pause>
void pause_errors(benchmark::State& state, const std::string& name, Pause pause, double length, int times) {
    std::vector<double> errors;
    for (int i = 0; i < times; ++i) {
        const Clock::time_point start = Clock::now();
        pause();
        errors.push_back(std::fabs(seconds_since(start) - length) / length * 100);
    }
    std::sort(errors.begin(), errors.end());
    state.counters[name + "_median_pct"] = errors[errors.size() / 2];
    state.counters[name + "_worst_pct"] = errors.back();
}

void PausesUnderLoad(benchmark::State& state) {
    const std::int32_t given = settings.units_per_second;
    for (auto _ : state) {
        Load load;
        // The waits of the game: the unit measured anew, then calibrated.
        set_clock_for_test(nullptr);
        settings.units_per_second = 0;
        calibrate_delay();
        pause_errors(state, "sleep_second", pause_second, 1.0, 3);
        pause_errors(state, "sleep_tenth", pause_tenth, 0.1, 20);
        // Busy-loop pauses as before: the units counted through a second
        // of the clock, each followed by a reading, then spun.
        std::int32_t units = 0;
        const Clock::time_point start = Clock::now();
        while (seconds_since(start) < 1.0) {
            spin_unit();
            ++units;
        }
        const auto spin_units = [](std::int32_t n) {
            for (std::int32_t i = 0; i < n; ++i) spin_unit();
        };
        pause_errors(
            state, "spin_second", [&] { spin_units(units); }, 1.0, 3);
        pause_errors(
            state, "spin_tenth", [&] { spin_units(units / 10); }, 0.1, 20);
    }
    settings.units_per_second = given;
}
BENCHMARK(PausesUnderLoad)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
