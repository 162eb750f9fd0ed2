#include <gtest/gtest.h>

#include <random>

#include "puzzle/play_state.h"
#include "solver/arrangement.h"
#include "solver/census.h"
#include "solver/search.h"

using namespace kel;

namespace {

DigitRow row_of(std::string_view text) {
    DigitRow row;
    for (int i = 1; i <= 10; ++i) {
        const char c = text[static_cast<std::size_t>(i - 1)];
        row.cell[i] = static_cast<std::uint16_t>(c == '0' ? 10 : c - '0');
    }
    return row;
}

int position_of(char c) { return c == '0' ? 10 : c - '0'; }

struct Known {
    const char* arrangement;
    int moves;
};

// The solved row; one move at 10; the row 2 3 .. 10 1; rows that need
// the most moves there are (11), or few gaps against many moves; and the
// rows on which the search does the most work (many bounds, many rows
// that cannot close every gap one move each, met again and again).
constexpr Known KNOWN[] = {
    {"1234567890", 0},  {"0987654321", 1},  {"2134567890", 1},  {"2345678901", 2},  {"3214567890", 1},
    {"6482019375", 11}, {"8067132495", 11}, {"5768402193", 11}, {"3152460897", 11}, {"2831547609", 10},
    {"0214365879", 9},  {"1325487609", 9},  {"2143658709", 9},  {"9786341052", 11}, {"1324705896", 11},
    {"5734162809", 11}, {"5132460897", 11}, {"1832547609", 10},
};

TEST(Search, KnownArrangementsGetTheirFewestMovesAndAWorkingMoveText) {
    for (const Known& known : KNOWN) {
        SCOPED_TRACE(known.arrangement);
        const ParsedArrangement parsed = parse_arrangement(known.arrangement);
        ASSERT_EQ(parsed.fault, ArrangementFault::NONE);
        const Solution solution = solve_arrangement(parsed.row);
        EXPECT_EQ(solution.moves, known.moves);
        ASSERT_EQ(solution.move_text.size(), static_cast<std::size_t>(known.moves));

        PackedRow packed = parsed.row;
        DigitRow row = row_of(known.arrangement);
        for (const char c : solution.move_text) {
            ASSERT_NE(std::string_view("234567890").find(c), std::string_view::npos) << c;
            packed = flip_prefix(packed, position_of(c));
            reverse_prefix(row, position_of(c));
        }
        EXPECT_EQ(packed, SOLVED_PACKED_ROW);
        EXPECT_TRUE(is_solved(row));
    }
}

TEST(Search, RowsThatAreNoArrangementAreRefusedBeforeSearching) {
    // A repeated value, a missing one, a cell of 0 or above 10, bits past
    // cell 10: each would otherwise be searched to the depth limit.
    const PackedRow rows[] = {0x1987654321ULL,
                              0x0987654321ULL,
                              0xB987654321ULL,
                              0xF987654321ULL,
                              SOLVED_PACKED_ROW | (PackedRow{1} << 40),
                              0};
    for (const PackedRow row : rows) EXPECT_EQ(solve_arrangement(row).moves, -1) << std::hex << row;
}

TEST(Search, FastMoveIsThePuzzleCoresMove) {
    std::mt19937 random(7);
    for (int sample = 0; sample < 200; ++sample) {
        const PackedRow packed = arrangement_unrank(random() % ARRANGEMENT_COUNT);
        for (int k = FIRST_MOVE; k <= LAST_MOVE; ++k) {
            DigitRow row = unpack_row(packed);
            reverse_prefix(row, k);
            ASSERT_EQ(pack_row(row), flip_prefix(packed, k)) << arrangement_text(packed) << " at " << k;
        }
    }
}

TEST(Search, RankIsABijectionWithTheSolvedRowFirst) {
    EXPECT_EQ(arrangement_rank(SOLVED_PACKED_ROW), 0u);
    EXPECT_EQ(arrangement_text(arrangement_unrank(ARRANGEMENT_COUNT - 1)), "0987654321");
    for (std::uint32_t r = 0; r < ARRANGEMENT_COUNT; ++r) ASSERT_EQ(arrangement_rank(arrangement_unrank(r)), r);
}

class CensusTest : public testing::Test {
protected:
    static void SetUpTestSuite() { census = new Census(run_census(true)); }
    static void TearDownTestSuite() { delete census; }
    static Census* census;
};
Census* CensusTest::census = nullptr;

TEST_F(CensusTest, CountsEveryArrangementOnce) {
    std::uint32_t total = 0;
    for (int d = 0; d <= census->max_distance; ++d) total += census->count[d];
    EXPECT_EQ(total, ARRANGEMENT_COUNT);
    EXPECT_EQ(census->max_distance, 11);
    EXPECT_EQ(census->count[0], 1u);
    EXPECT_EQ(census->count[1], 9u);
    EXPECT_EQ(census->count[2], 72u);  // no two different pairs of moves meet
    EXPECT_EQ(census->count[11], 73232u);
    for (const std::uint8_t d : census->distance) ASSERT_LE(d, 11);
}

// The two searches share nothing but the move: every 61st arrangement and
// the first thousand that need 11 moves must get the same count.
TEST_F(CensusTest, SingleSearchAgreesWithTheCensus) {
    int elevens = 0;
    for (std::uint32_t r = 0; r < ARRANGEMENT_COUNT; ++r) {
        const bool eleven = census->distance[r] == 11 && elevens < 1000;
        if (r % 61 != 0 && !eleven) continue;
        elevens += eleven;
        ASSERT_EQ(solve_arrangement(arrangement_unrank(r)).moves, census->distance[r])
            << arrangement_text(arrangement_unrank(r));
    }
    EXPECT_EQ(elevens, 1000);
}

// A census that keeps each row's move finds the same distances, and the
// moves read from it solve each row in that many: every 61st arrangement
// and every one that needs 11 moves.
TEST_F(CensusTest, MovesOfTheCensusSolveEachRowInItsDistance) {
    EXPECT_EQ(run_census().distance, census->distance);
    EXPECT_EQ(census->move[0], 0);
    for (std::uint32_t r = 0; r < ARRANGEMENT_COUNT; ++r) {
        if (r % 61 != 0 && census->distance[r] != 11) continue;
        const PackedRow row = arrangement_unrank(r);
        const Solution solution = census_solution(*census, row);
        PackedRow moved = row;
        for (const char c : solution.move_text) moved = flip_prefix(moved, position_of(c));
        ASSERT_EQ(solution.moves, census->distance[r]) << arrangement_text(row);
        ASSERT_EQ(solution.move_text.size(), static_cast<std::size_t>(solution.moves)) << arrangement_text(row);
        ASSERT_EQ(moved, SOLVED_PACKED_ROW) << arrangement_text(row) << ": " << solution.move_text;
    }
}

// Every arrangement, outside the default suite (a few seconds): run
// with --gtest_also_run_disabled_tests --gtest_filter='*EveryArrangement*'.
TEST_F(CensusTest, DISABLED_SingleSearchAgreesWithTheCensusOnEveryArrangement) {
    std::uint32_t wrong = 0;
    for (std::uint32_t r = 0; r < ARRANGEMENT_COUNT; ++r) {
        const PackedRow row = arrangement_unrank(r);
        const Solution solution = solve_arrangement(row);
        PackedRow moved = row;
        for (const char c : solution.move_text) moved = flip_prefix(moved, position_of(c));
        if (solution.moves != census->distance[r] || moved != SOLVED_PACKED_ROW) {
            if (++wrong <= 10)
                ADD_FAILURE() << arrangement_text(row) << ": " << solution.moves << " " << solution.move_text;
        }
    }
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
