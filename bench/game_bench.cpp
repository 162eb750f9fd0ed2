// Figures of the whole game on this machine: the real `kel` in a
// pseudo-terminal (its path in the environment variable KEL_BINARY, as
// bench/run.sh sets it), and the data file's load and save.
//
//   IdleCpuAtMainMenu     CPU used while the game waits 5 s at the main menu
//   MoveKeyInPty/k/form   a move key at k until the end of its output, in the
//                         /O /F form (0) or animated at /L10 (1), with the
//                         write calls and bytes of a move, its median time
//                         and that of a plain echo taken between the
//                         moves as counters
//   EchoInPty             one byte echoed through the same kind of terminal
//   LoadSaveFullLibrary   load_library and save_library of 999 problems
//   LoadHugeLine          load_library of a file with one 50 MB line
//   LoadSparseFile        load_library of a 1 GB sparse file
//   StartWithHugeFile     the game from its start to the main menu with each
//                         of the two, and with 999 problems as the yardstick,
//                         with its peak resident memory
//   StartWithSharedLibrary  the game built with a shared library, from its
//                         start to the main menu with the shared library of
//                         999 problems (1), and with the same in the
//                         folder's own KEL.DAT as the yardstick (0)
//   PeakMemoryOfScenario  peak resident memory of a whole play to a record
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "bench/game_session.h"
#include "library/data_file.h"
#include "library/library.h"
#include "terminal/screen.h"
#include "terminal/texts.h"

using namespace kel;
using namespace game_session;

namespace {

// A data file of `count` problems, every one with a record, so that a
// save writes them all back.
void write_library(const std::string& folder, int count) {
    std::ofstream out(folder + "/KEL.DAT", std::ios::binary);
    out << DATA_FILE_HEADER << title_text() << "\r\n";
    for (int n = 1; n <= count; ++n) {
        char line[64];
        // Each problem its own digits: a save merges by them.
        std::snprintf(line, sizeof line, "%3d,%2d,%d,PLAYER%-4d,90\r\n", n, 2, 1000000000 + n, n % 10000);
        out << line;
    }
}

void IdleCpuAtMainMenu(benchmark::State& state) {
    for (auto _ : state) {
        Folder folder;
        PtySession session;
        if (!start_game(session, folder.path, {"/L10"})) {
            state.SkipWithError("cannot start the game (KEL_BINARY)");
            return;
        }
        if (!read_until(session, MAIN_MENU)) {
            state.SkipWithError("no main menu");
            return;
        }
        double before = pty_cpu_seconds_precise(session);
        auto started = Clock::now();
        auto until = started + std::chrono::seconds(5);
        while (Clock::now() < until) pty_read(session, 100);
        double used = pty_cpu_seconds_precise(session) - before;
        double waited = std::chrono::duration<double>(Clock::now() - started).count();
        state.counters["cpu_percent_of_a_core"] = 100.0 * used / waited;
        pty_send(session, "\x1b");
        pty_wait_exit(session, 5000, [](const std::string&) {});
    }
}
BENCHMARK(IdleCpuAtMainMenu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The write(2) calls the program has made so far (syscw of /proc/PID/io);
// -1 where the kernel does not tell.
long long write_calls(const PtySession& session) {
    std::ifstream io("/proc/" + std::to_string(session.pid) + "/io");
    std::string field;
    long long value = 0;
    while (io >> field >> value)
        if (field == "syscw:") return value;
    return -1;
}

// Sends `key` once the program waits for it and reads until its output
// ends with `tail`: the seconds that took (-1 on failure), with the bytes
// read in `bytes`.
double time_one_key(PtySession& session, std::string_view key, std::string_view tail, std::size_t& bytes) {
    if (!wait_for_key_wait(session)) return -1;
    auto sent = Clock::now();
    pty_send(session, key);
    bytes = read_until_tail(session, tail);
    if (bytes == 0) return -1;
    return std::chrono::duration<double>(Clock::now() - sent).count();
}

// A program that only echoes what it gets, in the same kind of terminal.
bool start_echo(PtySession& session, const std::string& folder) {
    PtyLaunch launch;
    launch.binary = "/bin/sh";
    launch.args = {"-c", "stty raw -echo && echo ready && exec cat"};
    launch.environment = {"PATH=/usr/bin:/bin"};
    launch.directory = folder;
    return pty_launch(session, launch) && read_until(session, "ready");
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// Times `key` again and again: the manual time of each iteration. Counts
// the bytes that came and the program's write calls meanwhile, and gives
// the median time ("median_us"), which a busy machine's stray delays do
// not pull up as they do the mean. With `echo`, a key through the plain
// echo follows each one, so that both figures are taken under the same
// load ("echo_median_us").
void time_key(benchmark::State& state, PtySession& session, std::string_view key, std::string_view tail,
              PtySession* echo = nullptr) {
    double bytes = 0;
    std::vector<double> times, echo_times;
    long long writes_before = -1;
    for (auto _ : state) {
        if (writes_before < 0 && wait_for_key_wait(session)) writes_before = write_calls(session);
        std::size_t got = 0;
        double seconds = time_one_key(session, key, tail, got);
        if (seconds < 0) {
            state.SkipWithError("the output did not end as expected");
            return;
        }
        state.SetIterationTime(seconds);
        times.push_back(seconds);
        bytes += static_cast<double>(got);
        if (echo != nullptr) {
            state.PauseTiming();
            std::size_t echoed = 0;
            double echo_time = time_one_key(*echo, "5", "5", echoed);
            state.ResumeTiming();
            if (echo_time < 0) {
                state.SkipWithError("the echo did not come");
                return;
            }
            echo_times.push_back(echo_time);
        }
    }
    // The last write is counted once the program waits again.
    if (!wait_for_key_wait(session)) return;
    long long writes_after = write_calls(session);
    const double n = static_cast<double>(state.iterations());
    state.counters["bytes_per_move"] = bytes / n;
    if (writes_before >= 0 && writes_after >= 0)
        state.counters["writes_per_move"] = static_cast<double>(writes_after - writes_before) / n;
    state.counters["median_us"] = 1e6 * median(times);
    if (echo != nullptr) state.counters["echo_median_us"] = 1e6 * median(echo_times);
}

// The key of position k again and again: a move, then its take-back, and
// so on. Form 0: "/O /F", the block form with no waits; form 1: the
// animated column form at a fast "/L".
void MoveKeyInPty(benchmark::State& state) {
    const int k = static_cast<int>(state.range(0));
    const bool animated = state.range(1) != 0;
    Folder folder;
    PtySession session;
    std::vector<std::string> args = {"/L10"};
    if (!animated) args.insert(args.end(), {"/O", "/F"});
    if (!start_game(session, folder.path, args)) {
        state.SkipWithError("cannot start the game (KEL_BINARY)");
        return;
    }
    if (!read_until(session, MAIN_MENU) || !pty_send(session, "\r") || !read_until_tail(session, COUNTER_LINE_END)) {
        state.SkipWithError("play did not start");  // Enter starts play and makes no move
        return;
    }
    PtySession echo;
    if (!start_echo(echo, folder.path)) {
        state.SkipWithError("cannot start cat");
        return;
    }
    const char key = static_cast<char>('0' + k % 10);
    time_key(state, session, std::string_view(&key, 1), COUNTER_LINE_END, &echo);
}
BENCHMARK(MoveKeyInPty)
    ->ArgsProduct({{2, 5, 10}, {0, 1}})
    ->ArgNames({"k", "animated"})
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime();

// The same key through the same kind of terminal to a program that only
// echoes it.
void EchoInPty(benchmark::State& state) {
    Folder folder;
    PtySession session;
    if (!start_echo(session, folder.path)) {
        state.SkipWithError("cannot start cat");
        return;
    }
    time_key(state, session, "5", "5");
}
BENCHMARK(EchoInPty)->Unit(benchmark::kMicrosecond)->UseManualTime();

void LoadSaveFullLibrary(benchmark::State& state) {
    Folder folder;
    write_library(folder.path, MAX_PROBLEMS);
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr || chdir(folder.path.c_str()) != 0) {
        state.SkipWithError("cannot enter the folder");
        return;
    }
    for (auto _ : state) {
        // The same file each time, so that each save has a record to write.
        state.PauseTiming();
        write_library(folder.path, MAX_PROBLEMS);
        state.ResumeTiming();
        if (load_library() != LoadResult::OK || library.problem_count != MAX_PROBLEMS) {
            state.SkipWithError("load failed");
            break;
        }
        library.problems[1].record = 1;  // a better record: the save writes the file
        if (save_library() != SaveResult::OK) {
            state.SkipWithError("save failed");
            break;
        }
    }
    // A save that wrote nothing would flatter the figure.
    if (load_library() != LoadResult::OK || library.problems[1].record != 1)
        state.SkipWithError("the save did not write the better record");
    if (chdir(here) != 0) state.SkipWithError("cannot go back");
}
BENCHMARK(LoadSaveFullLibrary)->Unit(benchmark::kMillisecond);

// The two files that once cost their size in memory and time: a 50 MB
// line among two problems, and 1 GB that is nearly all hole.
enum class HugeFile { LINE, SPARSE, FULL_LIBRARY };

bool write_huge_file(const std::string& folder, HugeFile kind) {
    if (kind == HugeFile::FULL_LIBRARY) {
        write_library(folder, MAX_PROBLEMS);
        return true;
    }
    std::ofstream out(folder + "/KEL.DAT", std::ios::binary);
    out << DATA_FILE_HEADER << title_text() << "\r\n  1, 2,2345678901,ABC       ,90";
    if (kind == HugeFile::LINE) {
        out << "," << std::string(50 * 1024 * 1024, 'x') << "\r\n  2, 3,3456789012,DEF       ,987\r\n";
        return static_cast<bool>(out);
    }
    out << "\r\n";
    out.close();
    return truncate((folder + "/KEL.DAT").c_str(), 1024L * 1024 * 1024) == 0;
}

void load_huge_file(benchmark::State& state, HugeFile kind) {
    Folder folder;
    if (!write_huge_file(folder.path, kind)) {
        state.SkipWithError("cannot write the file");
        return;
    }
    for (auto _ : state) {
        if (load_library_from(folder.path + "/KEL.DAT") != LoadResult::OK || library.problem_count < 1) {
            state.SkipWithError("load failed");
            break;
        }
    }
}
void LoadHugeLine(benchmark::State& state) { load_huge_file(state, HugeFile::LINE); }
void LoadSparseFile(benchmark::State& state) { load_huge_file(state, HugeFile::SPARSE); }
BENCHMARK(LoadHugeLine)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadSparseFile)->Unit(benchmark::kMillisecond);

// From the start to the main menu's prompt ("/L10": no calibration), then
// Esc; the peak resident memory of the whole run.
void StartWithHugeFile(benchmark::State& state) {
    const auto kind = static_cast<HugeFile>(state.range(0));
    Folder folder;
    if (!write_huge_file(folder.path, kind)) {
        state.SkipWithError("cannot write the file");
        return;
    }
    long peak = 0;
    for (auto _ : state) {
        PtySession session;
        auto start = Clock::now();
        if (!start_game(session, folder.path, {"/L10"}) || !read_until(session, MAIN_MENU)) {
            state.SkipWithError("the game did not reach the main menu");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        pty_send(session, "\x1b");
        if (!pty_wait_exit(session, 5000, [](const std::string&) {})) {
            state.SkipWithError("the game did not end");
            return;
        }
        peak = std::max(peak, session.usage.ru_maxrss);
        if (kind == HugeFile::FULL_LIBRARY) write_huge_file(folder.path, kind);
    }
    state.counters["start_peak_rss_KiB"] = static_cast<double>(peak);
}
BENCHMARK(StartWithHugeFile)->Arg(0)->Arg(1)->Arg(2)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();

void StartWithSharedLibrary(benchmark::State& state) {
    const bool shared = state.range(0) != 0;
    const std::string shared_folder = std::filesystem::path(KEL_BENCH_SHARED_DATA_FILE).parent_path().string();
    std::filesystem::create_directories(shared_folder);
    Folder folder;
    write_library(shared ? shared_folder : folder.path, MAX_PROBLEMS);
    for (auto _ : state) {
        PtySession session;
        PtyLaunch launch;
        launch.binary = KEL_SHARED_BENCH_BINARY;
        launch.args = {"/L10"};
        launch.environment = {"LANG=C.UTF-8", "TERM=xterm", "PATH=/usr/bin:/bin"};
        launch.directory = folder.path;
        auto start = Clock::now();
        if (!pty_launch(session, launch) || !read_until(session, MAIN_MENU)) {
            state.SkipWithError("the game did not reach the main menu");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        pty_send(session, "\x1b");
        if (!pty_wait_exit(session, 5000, [](const std::string&) {})) {
            state.SkipWithError("the game did not end");
            break;
        }
    }
    std::filesystem::remove_all(shared_folder);
}
BENCHMARK(StartWithSharedLibrary)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();

// A typed-in problem played to a new record in a library of 998, and the
// exit: the most the game holds and draws in one run.
void PeakMemoryOfScenario(benchmark::State& state) {
    for (auto _ : state) {
        Folder folder;
        write_library(folder.path, MAX_PROBLEMS - 1);
        PtySession session;
        if (!start_game(session, folder.path, {"/L10"})) {
            state.SkipWithError("cannot start the game (KEL_BINARY)");
            return;
        }
        // Each key with a text its output holds. The next keys go only once
        // the game sleeps in its key wait: the settle wait after a drawing
        // throws away keys that come during it.
        const std::pair<std::string_view, std::string_view> steps[] = {
            {"", MAIN_MENU},
            {"N", "\xe5\x85\xa5\xe5\x8a\x9b"},  // "入力", the entry prompt
            // Back at the main menu, whose prompt still stands: only the board and
            // the lists change, and the cursor comes back at the key wait.
            {"2345678901\r", COUNTER_LINE_END},
            {"\r", COUNTER_LINE_END},
            {"9", COUNTER_LINE_END},
            {"0", "\xe5\x90\x8d\xe5\x89\x8d"},  // "名前", the name entry
            {"ABC\r", "ENTER"},
        };
        for (const auto& [keys, marker] : steps) {
            if (!pty_send(session, keys) || !read_until(session, marker) || !wait_for_key_wait(session)) {
                state.SkipWithError("the scenario did not go through");
                return;
            }
            // What the game drew after the marker, so that the next marker
            // is looked for in the next keys' output only.
            while (!pty_read(session, 0).empty()) {}
        }
        pty_send(session, "\x1b");
        if (!pty_wait_exit(session, 5000, [](const std::string&) {})) {
            state.SkipWithError("the game did not end");
            return;
        }
        // The figure counts only for the whole play: the record saved.
        std::ifstream saved(folder.path + "/KEL.DAT", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
        if (pty_exit_code(session) != 0 || text.find(",ABC") == std::string::npos) {
            state.SkipWithError("the game ended without saving the record");
            return;
        }
        state.counters["peak_rss_KiB"] = static_cast<double>(session.usage.ru_maxrss);
    }
}
BENCHMARK(PeakMemoryOfScenario)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
