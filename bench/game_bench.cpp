// Figures of the whole game on this machine: the real `kel` in a
// pseudo-terminal (its path in the environment variable KEL_BINARY, as
// bench/run.sh sets it), and the data file's load and save.
//
//   IdleCpuAtMainMenu     CPU used while the game waits 5 s at the main menu
//   MoveKeyInPty          a move key until the end of its output, /O /F
//   EchoInPty             one byte echoed through the same kind of terminal
//   LoadSaveFullLibrary   load_library and save_library of 999 problems
//   LoadHugeLine          load_library of a file with one 50 MB line
//   LoadSparseFile        load_library of a 1 GB sparse file
//   StartWithHugeFile     the game from its start to the main menu with each
//                         of the two, and with 999 problems as the yardstick,
//                         with its peak resident memory
//   PeakMemoryOfScenario  peak resident memory of a whole play to a record
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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
        std::snprintf(line, sizeof line, "%3d,%2d,2345678901,PLAYER%-4d,90\r\n", n, 2, n % 10000);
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

// Times the key "5" from its sending to the output ending with `tail`,
// once the program waits for it: the manual time of each iteration.
void time_key(benchmark::State& state, PtySession& session, std::string_view tail) {
    for (auto _ : state) {
        if (!wait_for_key_wait(session)) {
            state.SkipWithError("the program does not wait for a key");
            break;
        }
        auto sent = Clock::now();
        pty_send(session, "5");
        if (!read_until_tail(session, tail)) {
            state.SkipWithError("the output did not end as expected");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - sent).count());
    }
}

// "5" again and again: a move, then its take-back, and so on.
void MoveKeyInPty(benchmark::State& state) {
    Folder folder;
    PtySession session;
    if (!start_game(session, folder.path, {"/L10", "/O", "/F"})) {
        state.SkipWithError("cannot start the game (KEL_BINARY)");
        return;
    }
    if (!read_until(session, MAIN_MENU) || !pty_send(session, "\r") || !read_until_tail(session, COUNTER_LINE_END)) {
        state.SkipWithError("play did not start");  // Enter starts play and makes no move
        return;
    }
    time_key(state, session, COUNTER_LINE_END);
}
BENCHMARK(MoveKeyInPty)->Unit(benchmark::kMicrosecond)->UseManualTime();

// The same key through the same kind of terminal to a program that only
// echoes it.
void EchoInPty(benchmark::State& state) {
    Folder folder;
    PtySession session;
    PtyLaunch launch;
    launch.binary = "/bin/sh";
    launch.args = {"-c", "stty raw -echo && echo ready && exec cat"};
    launch.environment = {"PATH=/usr/bin:/bin"};
    launch.directory = folder.path;
    if (!pty_launch(session, launch) || !read_until(session, "ready")) {
        state.SkipWithError("cannot start cat");
        return;
    }
    time_key(state, session, "5");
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
        if (load_library() != LoadResult::OK || library.problem_count != MAX_PROBLEMS) {
            state.SkipWithError("load failed");
            break;
        }
        if (save_library() != SaveResult::OK) {
            state.SkipWithError("save failed");
            break;
        }
    }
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
        // Each key with a text its output holds.
        const std::pair<std::string_view, std::string_view> steps[] = {
            {"", MAIN_MENU},
            {"N", "]   "},
            {"2345678901\r", MAIN_MENU},
            {"\r", COUNTER_LINE_END},
            {"9", COUNTER_LINE_END},
            {"0", "\xe5\x90\x8d\xe5\x89\x8d"},  // "名前", the name entry
            {"ABC\r", "ENTER"},
        };
        for (const auto& [keys, marker] : steps) {
            if (!pty_send(session, keys) || !read_until(session, marker)) {
                state.SkipWithError("the scenario did not go through");
                return;
            }
        }
        pty_send(session, "\x1b");
        if (!pty_wait_exit(session, 5000, [](const std::string&) {})) {
            state.SkipWithError("the game did not end");
            return;
        }
        state.counters["peak_rss_KiB"] = static_cast<double>(session.usage.ru_maxrss);
    }
}
BENCHMARK(PeakMemoryOfScenario)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
