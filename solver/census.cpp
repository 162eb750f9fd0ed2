#include "solver/census.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>

namespace kel {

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

using Rows = std::vector<PackedRow>;

// One worker's share of a level: rows[begin, end) in, the rows it finds
// for the next level out.
struct Share {
    const Rows* rows = nullptr;
    std::size_t begin = 0, end = 0;
    std::uint8_t next = 0;
    std::uint64_t* seen = nullptr;
    std::uint8_t* distance = nullptr;
    Rows found;
};

// Marks every unseen row one move from the share's rows with distance
// `next` and collects it. Workers share `seen`: whoever sets a row's bit
// owns that row, so each distance byte has one writer.
void expand(Share& share) {
    for (std::size_t i = share.begin; i < share.end; ++i) {
        const PackedRow row = (*share.rows)[i];
        std::uint32_t ranks[11];
        neighbour_ranks(row, ranks);
        for (int k = FIRST_MOVE; k <= LAST_MOVE; ++k) {
            const std::uint32_t rank = ranks[k];
            std::atomic_ref<std::uint64_t> word(share.seen[rank / 64]);
            const std::uint64_t bit = std::uint64_t{1} << (rank % 64);
            if (word.load(std::memory_order_relaxed) & bit) continue;
            if (word.fetch_or(bit, std::memory_order_relaxed) & bit) continue;
            share.distance[rank] = share.next;
            share.found.push_back(flip_prefix(row, k));
        }
    }
}

void* expand_in_thread(void* share) {
    expand(*static_cast<Share*>(share));
    return nullptr;
}

// Below this many rows a level is not worth starting threads for.
constexpr std::size_t ROWS_PER_WORKER = 4096;
constexpr long MAX_WORKERS = 16;

}  // namespace

Census run_census() {
    Census census;
    census.distance.assign(ARRANGEMENT_COUNT, UNSEEN);
    // A bit per arrangement for the test: 450 KB stay in the cache where
    // the 3.6 MB of distances would not.
    std::vector<std::uint64_t> seen(ARRANGEMENT_COUNT / 64 + 1, 0);
    census.distance[0] = 0;
    seen[0] = 1;
    const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    const std::size_t max_workers = static_cast<std::size_t>(std::clamp(cores, 1L, MAX_WORKERS));
    Rows level_rows{SOLVED_PACKED_ROW};
    // One pass per distance, each level split among the workers.
    for (int level = 0; !level_rows.empty() && level < MAX_CENSUS_DISTANCE; ++level) {
        census.count[level] = static_cast<std::uint32_t>(level_rows.size());
        census.max_distance = level;
        const std::size_t workers = std::clamp<std::size_t>(level_rows.size() / ROWS_PER_WORKER, 1, max_workers);
        std::vector<Share> shares(workers);
        std::vector<pthread_t> threads(workers);
        std::vector<bool> started(workers, false);
        for (std::size_t w = 0; w < workers; ++w) {
            shares[w] = {&level_rows, level_rows.size() * w / workers, level_rows.size() * (w + 1) / workers,
                         static_cast<std::uint8_t>(level + 1), seen.data(), census.distance.data(), {}};
        }
        // The last share, and any whose thread cannot be started, run here.
        for (std::size_t w = 0; w + 1 < workers; ++w)
            started[w] = ::pthread_create(&threads[w], nullptr, expand_in_thread, &shares[w]) == 0;
        for (std::size_t w = 0; w < workers; ++w)
            if (!started[w]) expand(shares[w]);
        for (std::size_t w = 0; w < workers; ++w)
            if (started[w]) ::pthread_join(threads[w], nullptr);
        level_rows.clear();
        for (const Share& share : shares) level_rows.insert(level_rows.end(), share.found.begin(), share.found.end());
    }
    return census;
}

}  // namespace kel
