// kel-solve's figures beside the reference of reference_solver.h, written
// apart from it, in the same run:
//   SolveElevens, ReferenceElevens   every row that needs 11 moves
//   SolveRandom, ReferenceRandom     10,000 random rows
//   SolveSlowest, ReferenceSlowest   the slowest rows of either search
//   SolveSample, ReferenceSample     five rows of earlier measurements
//   SolverCensus, ReferenceCensus    on all cores, and (OneCore) on one
//   CensusPeakMemory                 peak resident memory of a child run
//                                    of this program that only counts
//   LibraryReport, ReferenceLibrary  kel-solve --library of 999 problems,
//                                    and the reference solving its rows
//   AllRowsOnStandardInput           kel-solve - with all 3,628,800 rows on
//   ReferenceAllRows                 its standard input, wall time from
//                                    start to end, every answer checked;
//                                    the reference solving the same rows
//                                    in process, without reading or writing
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench/reference_solver.h"
#include "library/library.h"
#include "solver/arrangement.h"
#include "solver/census.h"
#include "solver/library_report.h"
#include "solver/search.h"
#include "terminal/texts.h"
#include "tests/support/temp_folder.h"

using namespace kel;

namespace {

// The peak resident memory of this process in KiB (VmHWM: that of this
// program alone, not of the one that started it).
long peak_kib() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::sscanf(line, "VmHWM: %ld", &kib) == 1) break;
    std::fclose(f);
    return kib;
}

// A child run for CensusPeakMemory: KEL_BENCH_CENSUS_ONLY names what it
// does; it writes its peak memory and ends without starting the
// benchmarks.
const bool CENSUS_ONLY_RUN = [] {
    const char* which = std::getenv("KEL_BENCH_CENSUS_ONLY");
    if (which == nullptr) return false;
    const std::string what = which;
    std::uint32_t total = 0;
    if (what == "solver") {
        const Census census = run_census();
        for (const std::uint32_t n : census.count) total += n;
    } else if (what == "reference") {
        const reference::CensusResult census = reference::census();
        for (const std::uint32_t n : census.count) total += n;
    }
    std::printf("%ld\n", peak_kib());
    std::fflush(stdout);
    std::_Exit(what == "nothing" || total == ARRANGEMENT_COUNT ? 0 : 1);
}();

reference::Cells cells_of(PackedRow row) {
    reference::Cells cells{};
    for (int i = 1; i <= 10; ++i)
        cells[static_cast<std::size_t>(i - 1)] = static_cast<std::uint8_t>(packed_cell(row, i));
    return cells;
}

const std::vector<PackedRow>& eleven_move_rows() {
    static const std::vector<PackedRow> rows = [] {
        const Census census = run_census();
        std::vector<PackedRow> found;
        for (std::uint32_t r = 0; r < ARRANGEMENT_COUNT; ++r)
            if (census.distance[r] == 11) found.push_back(arrangement_unrank(r));
        return found;
    }();
    return rows;
}

const std::vector<PackedRow>& random_rows() {
    static const std::vector<PackedRow> rows = [] {
        std::mt19937 random(20241);
        std::vector<PackedRow> drawn;
        for (int i = 0; i < 10000; ++i) drawn.push_back(arrangement_unrank(random() % ARRANGEMENT_COUNT));
        return drawn;
    }();
    return rows;
}

void solve_rows(benchmark::State& state, const std::vector<PackedRow>& rows) {
    for (auto _ : state) {
        for (const PackedRow row : rows) {
            Solution solution = solve_arrangement(row);
            benchmark::DoNotOptimize(solution);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows.size()));
    state.counters["us_per_row"] =
        benchmark::Counter(static_cast<double>(rows.size()) * 1e-6,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void solve_rows_by_reference(benchmark::State& state, const std::vector<PackedRow>& rows) {
    std::vector<reference::Cells> cells;
    for (const PackedRow row : rows) cells.push_back(cells_of(row));
    for (auto _ : state) {
        for (const reference::Cells& c : cells) benchmark::DoNotOptimize(reference::solve(c));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows.size()));
    state.counters["us_per_row"] =
        benchmark::Counter(static_cast<double>(rows.size()) * 1e-6,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void SolveElevens(benchmark::State& state) { solve_rows(state, eleven_move_rows()); }
void ReferenceElevens(benchmark::State& state) { solve_rows_by_reference(state, eleven_move_rows()); }
void SolveRandom(benchmark::State& state) { solve_rows(state, random_rows()); }
void ReferenceRandom(benchmark::State& state) { solve_rows_by_reference(state, random_rows()); }
BENCHMARK(SolveElevens)->Unit(benchmark::kMillisecond);
BENCHMARK(ReferenceElevens)->Unit(benchmark::kMillisecond);
BENCHMARK(SolveRandom)->Unit(benchmark::kMillisecond);
BENCHMARK(ReferenceRandom)->Unit(benchmark::kMillisecond);

// The five rows on which each search visits the most nodes, of all
// 3,628,800 (the solver's first; 9786341052 is on both lists): few gaps
// against many moves, so the bound must be raised often.
constexpr const char* SLOWEST[] = {"2143658709", "9786341052", "1324705896", "8067132495", "5734162809",
                                   "3152460897", "1325487609", "5132460897", "1832547609"};
constexpr int SLOWEST_COUNT = sizeof SLOWEST / sizeof SLOWEST[0];

// One row given by its text, by each search.
void solve_one_row(benchmark::State& state, const char* text) {
    const PackedRow row = parse_arrangement(text).row;
    for (auto _ : state) {
        Solution solution = solve_arrangement(row);
        benchmark::DoNotOptimize(solution);
    }
    state.SetLabel(text);
}
void solve_one_row_by_reference(benchmark::State& state, const char* text) {
    const reference::Cells cells = cells_of(parse_arrangement(text).row);
    for (auto _ : state) benchmark::DoNotOptimize(reference::solve(cells));
    state.SetLabel(text);
}

void SolveSlowest(benchmark::State& state) { solve_one_row(state, SLOWEST[state.range(0)]); }
void ReferenceSlowest(benchmark::State& state) { solve_one_row_by_reference(state, SLOWEST[state.range(0)]); }
BENCHMARK(SolveSlowest)->DenseRange(0, SLOWEST_COUNT - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReferenceSlowest)->DenseRange(0, SLOWEST_COUNT - 1)->Unit(benchmark::kMicrosecond);

// The five rows of the first side-by-side measurements of the two
// searches: rows of 9 and 10 moves with few gaps, and of 11.
constexpr const char* SAMPLE[] = {"2831547609", "8067132495", "5768402193", "1325487609", "0214365879"};
constexpr int SAMPLE_COUNT = sizeof SAMPLE / sizeof SAMPLE[0];

void SolveSample(benchmark::State& state) { solve_one_row(state, SAMPLE[state.range(0)]); }
void ReferenceSample(benchmark::State& state) { solve_one_row_by_reference(state, SAMPLE[state.range(0)]); }
BENCHMARK(SolveSample)->DenseRange(0, SAMPLE_COUNT - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReferenceSample)->DenseRange(0, SAMPLE_COUNT - 1)->Unit(benchmark::kMicrosecond);

// Keeps the process on the first processor it may use while it lives.
struct OnOneCore {
    cpu_set_t saved{};
    bool pinned = false;
    OnOneCore() {
        if (sched_getaffinity(0, sizeof saved, &saved) != 0) return;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &saved)) continue;
            CPU_SET(cpu, &one);
            break;
        }
        pinned = sched_setaffinity(0, sizeof one, &one) == 0;
    }
    ~OnOneCore() {
        if (pinned) sched_setaffinity(0, sizeof saved, &saved);
    }
};

template <typename Count>
void census_on(benchmark::State& state, bool one_core, Count count) {
    std::optional<OnOneCore> pin;
    if (one_core && !pin.emplace().pinned) state.SkipWithError("cannot pin to one processor");
    for (auto _ : state) {
        if (count() != ARRANGEMENT_COUNT) {
            state.SkipWithError("the census does not count every arrangement");
            break;
        }
    }
}

std::uint32_t solver_census() {
    const Census census = run_census();
    std::uint32_t total = 0;
    for (const std::uint32_t n : census.count) total += n;
    return total;
}
std::uint32_t reference_census() {
    const reference::CensusResult census = reference::census();
    std::uint32_t total = 0;
    for (const std::uint32_t n : census.count) total += n;
    return total;
}

void SolverCensus(benchmark::State& state) { census_on(state, false, solver_census); }
void ReferenceCensus(benchmark::State& state) { census_on(state, false, reference_census); }
void SolverCensusOneCore(benchmark::State& state) { census_on(state, true, solver_census); }
void ReferenceCensusOneCore(benchmark::State& state) { census_on(state, true, reference_census); }
BENCHMARK(SolverCensus)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReferenceCensus)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SolverCensusOneCore)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReferenceCensusOneCore)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peak resident memory (KiB) of this program run again to do only `what`;
// -1 when the child fails.
double child_peak_kib(const char* what) {
    int out[2];
    if (pipe(out) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        setenv("KEL_BENCH_CENSUS_ONLY", what, 1);
        execl("/proc/self/exe", "census-only", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    char text[32] = {};
    const ssize_t got = pid > 0 ? read(out[0], text, sizeof text - 1) : -1;
    close(out[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || got <= 0)
        return -1;
    return std::atof(text);
}

void CensusPeakMemory(benchmark::State& state) {
    for (auto _ : state) {
        state.counters["solver_peak_KiB"] = child_peak_kib("solver");
        state.counters["reference_peak_KiB"] = child_peak_kib("reference");
        state.counters["baseline_peak_KiB"] = child_peak_kib("nothing");
    }
}
BENCHMARK(CensusPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A data file of 999 random problems, each with a record.
struct LibraryFile {
    TempFolder folder{"kel-solve-bench"};
    std::string path;
    LibraryFile() {
        if (folder.path.empty()) return;
        path = folder.path + "/KEL.DAT";
        std::ofstream out(path, std::ios::binary);
        out << DATA_FILE_HEADER << std::string(22, ' ') << "\r\n";
        std::mt19937 random(999);
        for (int n = 1; n <= MAX_PROBLEMS; ++n) {
            const std::string digits = arrangement_text(arrangement_unrank(random() % ARRANGEMENT_COUNT));
            char line[64];
            std::snprintf(line, sizeof line, "%3d,%2d,%s,PLAYER%-4d,2345678901\r\n", n, 10, digits.c_str(), n);
            out << line;
        }
    }
};

void LibraryReport(benchmark::State& state) {
    LibraryFile file;
    for (auto _ : state) {
        if (!load_library_file(file.path).ok || library.problem_count != MAX_PROBLEMS) {
            state.SkipWithError("cannot read the library");
            break;
        }
        std::string report = library_report(library, OutputForm::UTF8).text;
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(LibraryReport)->Unit(benchmark::kMillisecond);

void ReferenceLibrary(benchmark::State& state) {
    LibraryFile file;
    if (!load_library_file(file.path).ok) {
        state.SkipWithError("cannot read the library");
        return;
    }
    std::vector<reference::Cells> rows;
    for (int n = 1; n <= library.problem_count; ++n)
        rows.push_back(cells_of(parse_arrangement(library.problems[n].digits).row));
    for (auto _ : state) {
        for (const reference::Cells& cells : rows) benchmark::DoNotOptimize(reference::solve(cells));
    }
}
BENCHMARK(ReferenceLibrary)->Unit(benchmark::kMillisecond);

// Every arrangement, one a line, in the order of their ranks.
struct AllRowsFile {
    TempFolder folder{"kel-solve-all-rows"};
    std::string rows, answers;
    AllRowsFile() {
        if (folder.path.empty()) return;
        rows = folder.path + "/rows";
        answers = folder.path + "/answers";
        std::string text;
        text.reserve(ARRANGEMENT_COUNT * 11);
        for (std::uint32_t r = 0; r < ARRANGEMENT_COUNT; ++r) text += arrangement_text(arrangement_unrank(r)) + "\n";
        std::ofstream(rows, std::ios::binary) << text;
    }
};

// kel-solve - < rows > answers; false when it could not run or failed.
bool run_kel_solve_on(const AllRowsFile& file) {
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open(file.rows.c_str(), O_RDONLY);
        const int out = open(file.answers.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0) _exit(127);
        execl(KEL_SOLVE_BINARY, KEL_SOLVE_BINARY, "-", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Answers, in rank order, whose count is not the census's distance or
// whose moves do not solve their row; a missing answer counts too.
std::uint32_t wrong_answers(const AllRowsFile& file) {
    const Census census = run_census();
    std::ifstream in(file.answers, std::ios::binary);
    std::uint32_t wrong = 0, rank = 0;
    for (std::string line; rank < ARRANGEMENT_COUNT && std::getline(in, line); ++rank) {
        const std::size_t space = line.find(' ');
        const std::string moves = line.substr(0, space);
        const std::string move_text = space == std::string::npos ? "" : line.substr(space + 1);
        PackedRow row = arrangement_unrank(rank);
        for (const char c : move_text) row = flip_prefix(row, c == '0' ? 10 : c - '0');
        if (moves != std::to_string(census.distance[rank]) || move_text.size() != census.distance[rank] ||
            row != SOLVED_PACKED_ROW)
            ++wrong;
    }
    return wrong + (ARRANGEMENT_COUNT - rank);
}

void AllRowsOnStandardInput(benchmark::State& state) {
    const AllRowsFile file;
    if (file.rows.empty()) {
        state.SkipWithError("cannot write the rows");
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const bool ran = run_kel_solve_on(file);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!ran) {
            state.SkipWithError("kel-solve failed (KEL_SOLVE_BINARY)");
            return;
        }
    }
    state.counters["wrong_answers"] = wrong_answers(file);
}
BENCHMARK(AllRowsOnStandardInput)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void ReferenceAllRows(benchmark::State& state) {
    std::vector<reference::Cells> rows;
    rows.reserve(ARRANGEMENT_COUNT);
    for (std::uint32_t r = 0; r < ARRANGEMENT_COUNT; ++r) rows.push_back(cells_of(arrangement_unrank(r)));
    for (auto _ : state) {
        for (const reference::Cells& cells : rows) benchmark::DoNotOptimize(reference::solve(cells));
    }
}
BENCHMARK(ReferenceAllRows)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
