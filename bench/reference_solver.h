// The yardstick of kel-solve's figures, written apart from it: a plain
// IDA* over an array of cells with the gap heuristic, which looks for the
// moves that close a gap directly when the bound leaves no slack, and a breadth-first
// census over lexicographic ranks that turns bottom-up once the frontier
// is large. Nothing here is the solver's code.
#pragma once

#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

namespace reference {

using Cells = std::array<std::uint8_t, 10>;  // values 1..10

inline int gap(int a, int b) { return std::abs(a - b) > 1 ? 1 : 0; }

inline int gaps_of(const Cells& c) {
    int h = gap(c[9], 11);
    for (int i = 0; i < 9; ++i) h += gap(c[i], c[i + 1]);
    return h;
}

// Cells 0..9 hold the row, cell 10 a fixed 11; where[v] is the cell of v.
// With no slack under the bound only a move that brings cell 0 beside its
// neighbour value can do, so those are found through `where`; otherwise
// every move is tried and pruned by its change to the gap count.
struct Ida {
    std::uint8_t cell[11] = {};
    std::uint8_t where[12] = {};
    int bound = 0;

    void flip(int k) {
        for (int i = 0, j = k - 1; i < j; ++i, --j) std::swap(cell[i], cell[j]);
        for (int i = 0; i < k; ++i) where[cell[i]] = static_cast<std::uint8_t>(i);
    }

    bool dfs(int depth, int h, int last) {
        if (h == 0) {
            bound = depth;
            return true;
        }
        if (depth + h == bound) {
            for (const int v : {cell[0] - 1, cell[0] + 1}) {
                if (v < 1 || v > 11) continue;
                const int k = where[v];
                if (k < 2 || k == last || !gap(cell[k - 1], v)) continue;
                flip(k);
                if (dfs(depth + 1, h - 1, k)) return true;
                flip(k);
            }
            return false;
        }
        for (int k = 2; k <= 10; ++k) {
            if (k == last) continue;
            const int next_h = h - gap(cell[k - 1], cell[k]) + gap(cell[0], cell[k]);
            if (depth + 1 + next_h > bound) continue;
            flip(k);
            if (dfs(depth + 1, next_h, k)) return true;
            flip(k);
        }
        return false;
    }
};

// The fewest moves that sort `cells`.
inline int solve(const Cells& cells) {
    Ida start;
    for (int i = 0; i < 10; ++i) start.cell[i] = cells[static_cast<std::size_t>(i)];
    start.cell[10] = 11;
    for (int i = 0; i <= 10; ++i) start.where[start.cell[i]] = static_cast<std::uint8_t>(i);
    const int h = gaps_of(cells);
    for (int bound = h;; ++bound) {
        Ida ida = start;
        ida.bound = bound;
        if (ida.dfs(0, h, 0)) return ida.bound;
    }
}

constexpr std::uint32_t COUNT = 3628800;
constexpr std::uint32_t FACT[11] = {1, 1, 2, 6, 24, 120, 720, 5040, 40320, 362880, 3628800};
constexpr std::uint8_t UNSEEN = 0xFF;

struct Ones {
    std::uint8_t of[2048] = {};
    constexpr Ones() {
        for (unsigned m = 1; m < 2048; ++m) of[m] = static_cast<std::uint8_t>(of[m / 2] + m % 2);
    }
};
constexpr Ones ONES;

inline std::uint32_t digit_part(int v, unsigned used, int i) {
    return static_cast<std::uint32_t>(v - 1 - ONES.of[used & ((1u << v) - 1)]) * FACT[9 - i];
}

inline std::uint32_t rank(const Cells& c) {
    std::uint32_t r = 0;
    unsigned used = 0;
    for (int i = 0; i < 10; ++i) {
        const int v = c[static_cast<std::size_t>(i)];
        r += digit_part(v, used, i);
        used |= 1u << v;
    }
    return r;
}

inline Cells unrank(std::uint32_t r) {
    Cells c{};
    unsigned unused = 0x7FE;
    for (int i = 0; i < 10; ++i) {
        unsigned skip = r / FACT[9 - i];
        r %= FACT[9 - i];
        unsigned left = unused;
        while (skip-- > 0) left &= left - 1;
        const int v = __builtin_ctz(left);
        unused &= ~(1u << v);
        c[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
    }
    return c;
}

// The ranks of the nine neighbours, into n[k] for k = 2..10: the part of
// the cells after the reversed prefix stays as it is.
inline void neighbours(const Cells& c, std::uint32_t (&n)[11]) {
    std::uint32_t suffix[11];
    std::uint32_t part[10];
    unsigned used = 0;
    for (int i = 0; i < 10; ++i) {
        part[i] = digit_part(c[static_cast<std::size_t>(i)], used, i);
        used |= 1u << c[static_cast<std::size_t>(i)];
    }
    suffix[10] = 0;
    for (int k = 9; k >= 0; --k) suffix[k] = suffix[k + 1] + part[k];
    for (int k = 2; k <= 10; ++k) {
        std::uint32_t r = suffix[k];
        unsigned prefix_used = 0;
        for (int j = 0; j < k; ++j) {
            const int v = c[static_cast<std::size_t>(k - 1 - j)];
            r += digit_part(v, prefix_used, j);
            prefix_used |= 1u << v;
        }
        n[k] = r;
    }
}

inline unsigned processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
}

struct CensusResult {
    std::vector<std::uint8_t> distance;
    std::uint32_t count[32] = {};
};

// Level by level: top-down from a list of the frontier's ranks while it is
// small, bottom-up over the unseen ranks once it holds a large share of
// them.
inline CensusResult census() {
    CensusResult result;
    result.distance.assign(COUNT, UNSEEN);
    std::uint8_t* distance = result.distance.data();
    distance[0] = 0;
    result.count[0] = 1;
    std::vector<std::uint32_t> frontier{0};
    std::uint32_t unseen = COUNT - 1;
    bool bottom_up = false;
    const unsigned workers = processors();
    for (int level = 0; unseen > 0; ++level) {
        const auto next = static_cast<std::uint8_t>(level + 1);
        if (!bottom_up && frontier.size() * 4 > unseen) bottom_up = true;
        std::vector<std::vector<std::uint32_t>> found(workers);
        std::vector<std::thread> threads;
        for (unsigned w = 0; w < workers; ++w) {
            threads.emplace_back([&, w] {
                if (bottom_up) {
                    const std::uint32_t begin =
                        static_cast<std::uint32_t>(COUNT * static_cast<std::uint64_t>(w) / workers);
                    const std::uint32_t end =
                        static_cast<std::uint32_t>(COUNT * static_cast<std::uint64_t>(w + 1) / workers);
                    Cells c = unrank(begin);
                    for (std::uint32_t r = begin; r < end; ++r, std::next_permutation(c.begin(), c.end())) {
                        if (distance[r] != UNSEEN) continue;
                        std::uint32_t n[11];
                        neighbours(c, n);
                        for (int k = 2; k <= 10; ++k) {
                            if (std::atomic_ref<std::uint8_t>(distance[n[k]]).load(std::memory_order_relaxed) != level)
                                continue;
                            std::atomic_ref<std::uint8_t>(distance[r]).store(next, std::memory_order_relaxed);
                            found[w].push_back(r);
                            break;
                        }
                    }
                } else {
                    for (std::size_t i = frontier.size() * w / workers; i < frontier.size() * (w + 1) / workers; ++i) {
                        std::uint32_t n[11];
                        neighbours(unrank(frontier[i]), n);
                        for (int k = 2; k <= 10; ++k) {
                            std::uint8_t expected = UNSEEN;
                            if (std::atomic_ref<std::uint8_t>(distance[n[k]])
                                    .compare_exchange_strong(expected, next, std::memory_order_relaxed))
                                found[w].push_back(n[k]);
                        }
                    }
                }
            });
        }
        for (std::thread& t : threads) t.join();
        frontier.clear();
        for (const auto& part : found) frontier.insert(frontier.end(), part.begin(), part.end());
        result.count[level + 1] = static_cast<std::uint32_t>(frontier.size());
        unseen -= static_cast<std::uint32_t>(frontier.size());
        if (frontier.empty()) break;
    }
    return result;
}

}  // namespace reference
