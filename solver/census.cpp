#include "solver/census.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <bit>

namespace kel {

namespace {

constexpr std::uint32_t FACTORIAL[11] = {1, 1, 2, 6, 24, 120, 720, 5040, 40320, 362880, 3628800};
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

// The rank counts, for each cell i, the larger values before it (0..i-1),
// with cell 10 the most significant: cells 1..k then make up the rank's
// part below k!, which depends on nothing but the order of those k
// values among themselves. A move at k leaves the rest of the rank as it
// is, so a neighbour's rank is the rank with that part replaced by the
// part of the reversed order: one lookup in a table of k! entries.
inline std::uint32_t larger_before(int value, unsigned used) { return BIT_COUNTS.of[used >> (value + 1)]; }

inline std::uint32_t rank_of(PackedRow row) {
    std::uint32_t rank = 0;
    unsigned used = 0;
    for (int i = 1; i <= 10; ++i) {
        const int value = packed_cell(row, i);
        rank += larger_before(value, used) * FACTORIAL[i - 1];
        used |= 1u << value;
    }
    return rank;
}

// The n-th largest value (n from 0) of each set of values 1..10.
struct Largest {
    std::uint8_t of[2048][11] = {};
    constexpr Largest() {
        for (unsigned set = 0; set < 2048; ++set) {
            int n = 0;
            for (int value = 10; value >= 0; --value)
                if (set & (1u << value)) of[set][n++] = static_cast<std::uint8_t>(value);
        }
    }
};
constexpr Largest LARGEST;

// From cell 10 down: each cell holds the value that has as many larger
// values left before it as its digit of the rank says. The larger values
// after it are then the rest of those larger than it, which is the digit
// of the cell's place in the reversed row: `reversed` gets that row's rank.
inline PackedRow unrank(std::uint32_t rank, std::uint32_t& reversed) {
    unsigned unused = 0x7FE;  // values 1..10
    PackedRow row = 0;
    reversed = 0;
    for (int i = 10; i >= 1; --i) {
        const std::uint32_t larger_before = rank / FACTORIAL[i - 1];
        rank %= FACTORIAL[i - 1];
        const int value = LARGEST.of[unused][larger_before];
        unused &= ~(1u << value);
        row |= PackedRow(value) << (4 * (i - 1));
        reversed += (static_cast<std::uint32_t>(10 - value) - larger_before) * FACTORIAL[10 - i];
    }
    return row;
}

}  // namespace

std::uint32_t arrangement_rank(PackedRow row) { return rank_of(row); }

PackedRow arrangement_unrank(std::uint32_t rank) {
    std::uint32_t reversed = 0;
    return unrank(rank, reversed);
}

namespace {

// The work of a level comes in 90 chunks of whole 64-bit words of ranks,
// so that in a bottom-up pass each word of a bit set has one writer.
constexpr std::uint32_t WORDS = ARRANGEMENT_COUNT / 64;
constexpr std::uint32_t CHUNK_WORDS = 630;
constexpr std::uint32_t CHUNKS = WORDS / CHUNK_WORDS;
static_assert(CHUNKS * CHUNK_WORDS == WORDS);
constexpr long MAX_WORKERS = 16;

using Word = std::uint64_t;

inline bool has_bit(const Word* bits, std::uint32_t rank) { return (bits[rank / 64] >> (rank % 64)) & 1; }

// The rank part of the reversed order, by the rank part of each order of k
// values (k = 2..9): table[offset[k] + part]. A move at 10 reverses the
// whole row, for which a table would be as large as the census; that one
// is ranked from the row.
struct Reversals {
    std::vector<std::uint32_t> table;
    std::uint32_t offset[10] = {};
};

// Chooses the values of cells m, m-1, .., 1 of an order of k values; the
// reversed order holds cell m at k+1-m. `left` are the values not yet
// chosen (those of cells 1..m).
void fill_reversals(std::uint32_t* table, int k, int m, unsigned left, std::uint32_t part, std::uint32_t reversed) {
    if (m == 0) {
        table[part] = reversed;
        return;
    }
    for (unsigned values = left; values != 0; values &= values - 1) {
        const int value = std::countr_zero(values);
        // Of the k - value larger values, those still left come before cell m.
        const std::uint32_t larger_before = BIT_COUNTS.of[left >> (value + 1)];
        const std::uint32_t larger_after = static_cast<std::uint32_t>(k - value) - larger_before;
        fill_reversals(table, k, m - 1, left & ~(1u << value), part + larger_before * FACTORIAL[m - 1],
                       reversed + larger_after * FACTORIAL[k - m]);
    }
}

// The table's place of each k, and the rows it needs filled.
Reversals sized_reversals() {
    Reversals reversals;
    std::uint32_t size = 0;
    for (int k = FIRST_MOVE; k < LAST_MOVE; ++k) {
        reversals.offset[k] = size;
        size += FACTORIAL[k];
    }
    reversals.table.resize(size);
    return reversals;
}

// The orders of k values whose cell k holds `last`: one of the tasks the
// workers share before the first level, 2 + 3 + .. + 9 of them.
void fill_reversals_ending_in(Reversals& reversals, int k, int last) {
    const unsigned values = ((1u << (k + 1)) - 1) & ~1u;
    fill_reversals(&reversals.table[reversals.offset[k]], k, k - 1, values & ~(1u << last),
                   static_cast<std::uint32_t>(k - last) * FACTORIAL[k - 1], 0);
}

constexpr std::uint32_t TABLE_TASKS = 44;

// Task t, the largest tables first.
void fill_reversals_task(Reversals& reversals, std::uint32_t task) {
    int k = LAST_MOVE - 1;
    while (task >= static_cast<std::uint32_t>(k)) task -= static_cast<std::uint32_t>(k--);
    fill_reversals_ending_in(reversals, k, static_cast<int>(task) + 1);
}

// The rank after a move at k, 2..9. Unrolled, the modulus of each k is a
// constant.
inline std::uint32_t neighbour_rank(const Reversals& reversals, std::uint32_t rank, int k) {
    const std::uint32_t part = rank % FACTORIAL[k];
    return rank - part + reversals.table[reversals.offset[k] + part];
}

inline std::uint32_t whole_reversal_rank(std::uint32_t rank) {
    std::uint32_t reversed = 0;
    unrank(rank, reversed);
    return reversed;
}

// Everything the workers share. `frontier` holds the rows of distance
// `level`, `next` gathers those of level + 1, `seen` every row given a
// distance so far. Level -1 fills the tables.
struct Sweep {
    Census* census = nullptr;
    bool with_moves = false;
    Reversals reversals = sized_reversals();
    std::vector<Word> seen, frontier, next;
    int level = -1;
    bool bottom_up = false;
    bool done = false;
    std::uint32_t unseen = ARRANGEMENT_COUNT - 1;
    std::atomic<std::uint32_t> next_task{0};
    std::atomic<std::uint32_t> found{0};
};

// Top-down: every row of the chunk's frontier marks its unseen
// neighbours. Rows of other chunks are marked too, so the bits are set
// atomically; whoever sets a row's seen bit owns that row and writes its
// distance (and with MOVES the move that leads back to the frontier: a
// move is its own inverse).
template <bool MOVES>
std::uint32_t expand_down(Sweep& sweep, std::uint32_t chunk) {
    std::uint32_t found = 0;
    const auto next_distance = static_cast<std::uint8_t>(sweep.level + 1);
    const auto mark = [&](std::uint32_t rank, int k) {
        const Word bit = Word{1} << (rank % 64);
        std::atomic_ref<Word> seen(sweep.seen[rank / 64]);
        if (seen.load(std::memory_order_relaxed) & bit) return;
        if (seen.fetch_or(bit, std::memory_order_relaxed) & bit) return;
        std::atomic_ref<Word>(sweep.next[rank / 64]).fetch_or(bit, std::memory_order_relaxed);
        sweep.census->distance[rank] = next_distance;
        if constexpr (MOVES) sweep.census->move[rank] = static_cast<std::uint8_t>(k);
        ++found;
    };
    for (std::uint32_t w = chunk * CHUNK_WORDS; w < (chunk + 1) * CHUNK_WORDS; ++w) {
        for (Word bits = sweep.frontier[w]; bits != 0; bits &= bits - 1) {
            const std::uint32_t rank = w * 64 + static_cast<std::uint32_t>(std::countr_zero(bits));
#pragma GCC unroll 8
            for (int k = FIRST_MOVE; k < LAST_MOVE; ++k) mark(neighbour_rank(sweep.reversals, rank, k), k);
            mark(whole_reversal_rank(rank), LAST_MOVE);
        }
    }
    return found;
}

// Bottom-up: every unseen row of the chunk looks for a neighbour in the
// frontier and stops at the first. The chunk's words are its own.
template <bool MOVES>
std::uint32_t expand_up(Sweep& sweep, std::uint32_t chunk) {
    std::uint32_t found = 0;
    const auto next_distance = static_cast<std::uint8_t>(sweep.level + 1);
    const Word* frontier = sweep.frontier.data();
    for (std::uint32_t w = chunk * CHUNK_WORDS; w < (chunk + 1) * CHUNK_WORDS; ++w) {
        for (Word unseen = ~sweep.seen[w]; unseen != 0; unseen &= unseen - 1) {
            const std::uint32_t rank = w * 64 + static_cast<std::uint32_t>(std::countr_zero(unseen));
            int move = 0;
            if constexpr (MOVES) {
                for (int k = FIRST_MOVE; k < LAST_MOVE && move == 0; ++k)
                    if (has_bit(frontier, neighbour_rank(sweep.reversals, rank, k))) move = k;
            } else {
                bool reached = false;
#pragma GCC unroll 8
                for (int k = FIRST_MOVE; k < LAST_MOVE; ++k)
                    reached = reached || has_bit(frontier, neighbour_rank(sweep.reversals, rank, k));
                if (reached) move = 1;
            }
            if (move == 0 && has_bit(frontier, whole_reversal_rank(rank))) move = LAST_MOVE;
            if (move == 0) continue;
            const Word bit = Word{1} << (rank % 64);
            sweep.seen[w] |= bit;
            sweep.next[w] |= bit;
            sweep.census->distance[rank] = next_distance;
            if constexpr (MOVES) sweep.census->move[rank] = static_cast<std::uint8_t>(move);
            ++found;
        }
    }
    return found;
}

// The next level becomes the frontier. Bottom-up pays once the frontier is
// large against what is left to find: each unseen row then meets a
// frontier neighbour after a few tries, where top-down would rank nine
// neighbours of every frontier row.
struct CloseLevel {
    Sweep* sweep;
    void operator()() noexcept {
        const std::uint32_t found = sweep->found.exchange(0);
        sweep->next_task = 0;
        if (sweep->level++ < 0) return;
        sweep->unseen -= found;
        sweep->census->count[sweep->level] = found;
        if (found > 0) sweep->census->max_distance = sweep->level;
        sweep->frontier.swap(sweep->next);
        std::fill(sweep->next.begin(), sweep->next.end(), 0);
        sweep->bottom_up = found > sweep->unseen / 3;
        sweep->done = found == 0 || sweep->unseen == 0 || sweep->level >= MAX_CENSUS_DISTANCE;
    }
};
using LevelBarrier = std::barrier<CloseLevel>;

struct Worker {
    Sweep* sweep;
    LevelBarrier* barrier;
};

// Runs on every worker: the tasks of each level until none is left, then
// the barrier, whose completion closes the level.
void sweep_levels(const Worker& worker) {
    Sweep& sweep = *worker.sweep;
    while (!sweep.done) {
        std::uint32_t found = 0;
        const std::uint32_t tasks = sweep.level < 0 ? TABLE_TASKS : CHUNKS;
        for (std::uint32_t task = sweep.next_task++; task < tasks; task = sweep.next_task++) {
            if (sweep.level < 0) fill_reversals_task(sweep.reversals, task);
            else if (sweep.with_moves)
                found += sweep.bottom_up ? expand_up<true>(sweep, task) : expand_down<true>(sweep, task);
            else found += sweep.bottom_up ? expand_up<false>(sweep, task) : expand_down<false>(sweep, task);
        }
        sweep.found += found;
        worker.barrier->arrive_and_wait();
    }
}

void* sweep_in_thread(void* worker) {
    sweep_levels(*static_cast<const Worker*>(worker));
    return nullptr;
}

// The processors this process may run on.
std::ptrdiff_t usable_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
    return std::clamp(::sysconf(_SC_NPROCESSORS_ONLN), 1L, MAX_WORKERS);
}

// The workers recurse no deeper than the table's nine cells.
constexpr std::size_t WORKER_STACK = 256 * 1024;

}  // namespace

Census run_census(bool with_moves) {
    Census census;
    census.distance.assign(ARRANGEMENT_COUNT, UNSEEN);
    census.distance[0] = 0;
    census.count[0] = 1;
    if (with_moves) census.move.assign(ARRANGEMENT_COUNT, 0);
    Sweep sweep;
    sweep.census = &census;
    sweep.with_moves = with_moves;
    sweep.seen.assign(WORDS, 0);
    sweep.frontier.assign(WORDS, 0);
    sweep.next.assign(WORDS, 0);
    sweep.seen[0] = sweep.frontier[0] = 1;

    const std::ptrdiff_t workers = std::min<std::ptrdiff_t>(usable_processors(), MAX_WORKERS);
    LevelBarrier barrier(workers, CloseLevel{&sweep});
    Worker worker{&sweep, &barrier};
    pthread_attr_t attributes;
    const bool small_stacks = ::pthread_attr_init(&attributes) == 0;
    if (small_stacks) ::pthread_attr_setstacksize(&attributes, WORKER_STACK);
    std::vector<pthread_t> threads(static_cast<std::size_t>(workers - 1));
    std::vector<bool> started(threads.size(), false);
    for (std::size_t t = 0; t < threads.size(); ++t)
        started[t] = ::pthread_create(&threads[t], small_stacks ? &attributes : nullptr, sweep_in_thread, &worker) == 0;
    if (small_stacks) ::pthread_attr_destroy(&attributes);
    // A worker that could not be started is left out of every level.
    for (std::size_t t = 0; t < threads.size(); ++t)
        if (!started[t]) barrier.arrive_and_drop();
    sweep_levels(worker);
    for (std::size_t t = 0; t < threads.size(); ++t)
        if (started[t]) ::pthread_join(threads[t], nullptr);
    return census;
}

Solution census_solution(const Census& census, PackedRow row) {
    Solution solution;
    std::uint32_t rank = rank_of(row);
    for (int k = census.move[rank]; k != 0; k = census.move[rank]) {
        solution.move_text += position_char(k);
        row = flip_prefix(row, k);
        rank = rank_of(row);
    }
    solution.moves = static_cast<int>(solution.move_text.size());
    return solution;
}

}  // namespace kel
