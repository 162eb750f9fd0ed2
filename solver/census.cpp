#include "solver/census.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <functional>
#include <thread>

namespace {

constexpr std::uint32_t FACTORIAL[10] = {1, 1, 2, 6, 24, 120, 720, 5040, 40320, 362880};
constexpr std::uint8_t UNSEEN = 0xFF;

// Set bits of each 11-bit mask: without a popcount instruction in the
// target, std::popcount is a library call, and ranking is the census's
// inner loop.
struct BitCounts {
    std::uint8_t of[2048] = {};
    constexpr BitCounts() {
        for (unsigned m = 1; m < 2048; ++m) of[m] = static_cast<std::uint8_t>(of[m >> 1] + (m & 1));
    }
};
constexpr BitCounts BIT_COUNTS;

// Each cell contributes how many smaller values are still unused, times
// the number of orders of the cells after it.
inline std::uint32_t rank_of(PackedRow row) {
    std::uint32_t rank = 0;
    unsigned used = 0;
    for (int i = 1; i <= 10; ++i) {
        const int value = packed_cell(row, i);
        const unsigned below = (1u << value) - 1;
        const int smaller_unused = value - 1 - BIT_COUNTS.of[used & below];
        rank += static_cast<std::uint32_t>(smaller_unused) * FACTORIAL[10 - i];
        used |= 1u << value;
    }
    return rank;
}

// The ranks of the rows one move away, for k = 2..10 into ranks[k]. A move
// at k keeps cells k+1..10 and the set of values before them, so their
// part of the rank stays; only the reversed prefix is ranked anew.
inline void neighbour_ranks(PackedRow row, std::uint32_t (&ranks)[11]) {
    int value[11];
    std::uint32_t kept[11];  // kept[k]: the part of cells k+1..10
    std::uint32_t part[11];
    unsigned used = 0;
    for (int i = 1; i <= 10; ++i) {
        value[i] = packed_cell(row, i);
        const int smaller_unused = value[i] - 1 - BIT_COUNTS.of[used & ((1u << value[i]) - 1)];
        part[i] = static_cast<std::uint32_t>(smaller_unused) * FACTORIAL[10 - i];
        used |= 1u << value[i];
    }
    kept[10] = 0;
    for (int k = 9; k >= 1; --k) kept[k] = kept[k + 1] + part[k + 1];
    for (int k = FIRST_MOVE; k <= LAST_MOVE; ++k) {
        std::uint32_t rank = kept[k];
        unsigned prefix_used = 0;
        for (int j = 1; j <= k; ++j) {
            const int v = value[k + 1 - j];
            const int smaller_unused = v - 1 - BIT_COUNTS.of[prefix_used & ((1u << v) - 1)];
            rank += static_cast<std::uint32_t>(smaller_unused) * FACTORIAL[10 - j];
            prefix_used |= 1u << v;
        }
        ranks[k] = rank;
    }
}

}  // namespace

std::uint32_t arrangement_rank(PackedRow row) { return rank_of(row); }

PackedRow arrangement_unrank(std::uint32_t rank) {
    unsigned unused = 0x7FE;  // values 1..10
    PackedRow row = 0;
    for (int i = 1; i <= 10; ++i) {
        int skip = static_cast<int>(rank / FACTORIAL[10 - i]);
        rank %= FACTORIAL[10 - i];
        unsigned candidates = unused;
        while (skip-- > 0) candidates &= candidates - 1;  // drop the smallest
        const int value = std::countr_zero(candidates);
        unused &= ~(1u << value);
        row |= PackedRow(value) << (4 * (i - 1));
    }
    return row;
}

namespace {

// Rows that one worker adds to the next level.
using Rows = std::vector<PackedRow>;

// Marks every unseen row one move from rows[begin, end) with distance
// `next` and collects it. Workers share `seen`: whoever sets a row's bit
// owns that row, so each distance byte has one writer.
void expand(const Rows& rows, std::size_t begin, std::size_t end, std::uint8_t next, std::uint64_t* seen,
            std::uint8_t* distance, Rows& found) {
    for (std::size_t i = begin; i < end; ++i) {
        std::uint32_t ranks[11];
        neighbour_ranks(rows[i], ranks);
        for (int k = FIRST_MOVE; k <= LAST_MOVE; ++k) {
            const std::uint32_t rank = ranks[k];
            std::atomic_ref<std::uint64_t> word(seen[rank / 64]);
            const std::uint64_t bit = std::uint64_t{1} << (rank % 64);
            if (word.load(std::memory_order_relaxed) & bit) continue;
            if (word.fetch_or(bit, std::memory_order_relaxed) & bit) continue;
            distance[rank] = next;
            found.push_back(flip_prefix(rows[i], k));
        }
    }
}

// Below this many rows a level is not worth starting threads for.
constexpr std::size_t ROWS_PER_WORKER = 4096;

}  // namespace

Census run_census() {
    Census census;
    census.distance.assign(ARRANGEMENT_COUNT, UNSEEN);
    // A bit per arrangement for the test: 450 KB stay in the cache where
    // the 3.6 MB of distances would not.
    std::vector<std::uint64_t> seen(ARRANGEMENT_COUNT / 64 + 1, 0);
    census.distance[0] = 0;
    seen[0] = 1;
    const unsigned cores = std::thread::hardware_concurrency();
    const std::size_t max_workers = cores == 0 ? 1 : std::min(cores, 16u);
    Rows level_rows{SOLVED_PACKED_ROW};
    // One pass per distance, each level split among the workers.
    for (int level = 0; !level_rows.empty() && level < MAX_CENSUS_DISTANCE; ++level) {
        census.count[level] = static_cast<std::uint32_t>(level_rows.size());
        census.max_distance = level;
        const auto next = static_cast<std::uint8_t>(level + 1);
        const std::size_t workers = std::clamp<std::size_t>(level_rows.size() / ROWS_PER_WORKER, 1, max_workers);
        std::vector<Rows> found(workers);
        std::vector<std::thread> threads;
        for (std::size_t w = 0; w < workers; ++w) {
            const std::size_t begin = level_rows.size() * w / workers;
            const std::size_t end = level_rows.size() * (w + 1) / workers;
            if (w + 1 == workers) {
                expand(level_rows, begin, end, next, seen.data(), census.distance.data(), found[w]);
            } else {
                threads.emplace_back(expand, std::cref(level_rows), begin, end, next, seen.data(),
                                     census.distance.data(), std::ref(found[w]));
            }
        }
        for (std::thread& thread : threads) thread.join();
        level_rows.clear();
        for (const Rows& rows : found) level_rows.insert(level_rows.end(), rows.begin(), rows.end());
    }
    return census;
}
