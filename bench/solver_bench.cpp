// kel-solve's two searches: the slowest single arrangements found by
// timing every arrangement, and the census of all 10! arrangements.
#include <benchmark/benchmark.h>

#include "solver/arrangement.h"
#include "solver/census.h"
#include "solver/search.h"

using namespace kel;

namespace {

// The rows that took the single search longest when all 3,628,800 were
// timed: few gaps against many moves, so the bound must be raised often.
constexpr const char* SLOWEST[] = {"2831547609", "8067132495", "5768402193", "1325487609", "0214365879"};

void BM_SolveSlowest(benchmark::State& state) {
    const PackedRow row = parse_arrangement(SLOWEST[state.range(0)]).row;
    for (auto _ : state) {
        Solution solution = solve_arrangement(row);
        benchmark::DoNotOptimize(solution);
    }
    state.SetLabel(SLOWEST[state.range(0)]);
}
BENCHMARK(BM_SolveSlowest)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// Every arrangement that needs the most moves, 11, one after another.
void BM_SolveAllElevens(benchmark::State& state) {
    const Census census = run_census();
    std::vector<PackedRow> rows;
    for (std::uint32_t r = 0; r < ARRANGEMENT_COUNT; ++r)
        if (census.distance[r] == 11) rows.push_back(arrangement_unrank(r));
    for (auto _ : state) {
        for (const PackedRow row : rows) {
            Solution solution = solve_arrangement(row);
            benchmark::DoNotOptimize(solution);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows.size()));
}
BENCHMARK(BM_SolveAllElevens)->Unit(benchmark::kMillisecond);

void BM_Census(benchmark::State& state) {
    for (auto _ : state) {
        Census census = run_census();
        benchmark::DoNotOptimize(census.count);
    }
}
BENCHMARK(BM_Census)->Unit(benchmark::kMillisecond);

}  // namespace
