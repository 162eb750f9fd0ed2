/*
 * Checks how the library shuffles new problems, appends or replaces the open problem at its end,
 * and keeps records, holders and the selection consistent. It all works on globals: a test fills
 * library, calls the functions under test, then reads back library, play.row, page_top and
 * menu_cursor_problem. Where the shuffle must be predictable, a scripted draw source hands out a
 * prepared list of numbers and counts those used. A fixture resets the shared state before and
 * after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/library.h"
#include "library/random_problem_source.h"
#include "puzzle/play_state.h"
#include "terminal/sjis.h"
#include "tests/library/library_fixture.h"
#include "tests/support/screen_capture.h"

using namespace kel;

namespace {

// The draw source is installed as a plain function, which cannot carry state of its own, so the
// script and the position in it live here. next_draw doubles as the count of draws used.
std::vector<int> scripted_draws;
std::size_t next_draw = 0;

// Every draw must be asked for in the range 1 to 11, however many characters are left. A run past
// the script's end fails the test but still returns a number in that range, so the shuffle can
// finish.
int scripted_draw(int lo, int hi) {
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 11);
    if (next_draw >= scripted_draws.size()) {
        ADD_FAILURE() << "more draws than scripted";
        return 11;
    }
    return scripted_draws[next_draw++];
}

void script_draws(std::vector<int> draws) {
    scripted_draws = std::move(draws);
    next_draw = 0;
    set_draw_source(scripted_draw);
}

// The value comes first here, the count second; the vector's constructor takes them the other way
// round.
std::vector<int> repeat(int value, int times) { return std::vector<int>(static_cast<std::size_t>(times), value); }

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Turns cells 1 to 10 back into digits text; the row holds the digit zero as 10, so 10 is written
// as "0". Index 0 is not part of the arrangement.
std::string row_text(const DigitRow& row) {
    std::string s;
    for (int k = 1; k <= 10; ++k) s.push_back(row.cell[k] == 10 ? '0' : static_cast<char>('0' + row.cell[k]));
    return s;
}

class Library : public ::testing::Test {
protected:
    // The capture is a member, so it exists before SetUp and until after TearDown, and covers both
    // resets.
    void SetUp() override { reset_library_state(); }
    void TearDown() override { reset_library_state(); }
    ScreenCapture cap;  // keeps the redraws off the test's output
};

}  // namespace

TEST_F(Library, ShuffleTakesTheDrawnCharacterFromTheEndOrElseTheFirst) {
    struct Case {
        const char* what;
        std::vector<int> draws;
        const char* digits;
    };
    // A draw n takes the nth character counted from the end of those left. In "6482019375" a 6
    // counts 5, 7, 3, 9, 1, 0 and takes the "0"; the 11s then take the rest in order, giving
    // "0648219375". Ten 1s reverse the text.
    const Case cases[] = {
        {"draws beyond the length always take the first", repeat(11, 20), "6482019375"},
        {"the last draw of a pass takes the one left, whatever it is",
         repeat(11, 9) + std::vector{1} + repeat(11, 9) + std::vector{5}, "6482019375"},
        {"1 takes the last character", repeat(1, 10) + repeat(11, 10), "5739102846"},
        {"10 of ten takes the first, 1 the last of those left", std::vector{10, 1} + repeat(11, 18), "6548201937"},
        {"the second pass works on the first pass's result", repeat(11, 10) + std::vector{6} + repeat(11, 9),
         "0648219375"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_library();
        add_problem("");
        // The shuffled digits are looked for in problem 1 and in the row, so problem 1 has to
        // exist and be current first.
        library.current_problem = 1;
        script_draws(c.draws);
        std::string work(START_ARRANGEMENT);
        shuffle_digits(work);
        // Two passes of ten draws; the last draw of a pass is made even with a single character
        // left.
        EXPECT_EQ(next_draw, 20u);
        EXPECT_EQ(library.problems[1].digits, c.digits);
        EXPECT_EQ(row_text(play.row), c.digits);
    }
}

TEST_F(Library, AppendShufflesARejectedArrangementAgainUntilNoZeroIsAtAnEnd) {
    // First try: "0648219375" (0 in front). Second, from that text: the draw
    // of 9 brings "6" to the front.
    script_draws(repeat(11, 10) + std::vector{6} + repeat(11, 9) + repeat(11, 10) + std::vector{9} + repeat(11, 9));
    append_new_problem();
    // Two whole shuffles of 20 draws: the retry starts from the refused text, not from the start
    // arrangement.
    EXPECT_EQ(next_draw, 40u);
    EXPECT_EQ(library.problems[1].digits, "6048219375");
    EXPECT_EQ(row_text(play.row), "6048219375");
}

TEST_F(Library, RandomProblemsArePermutationsWithNoZeroAtAnEnd) {
    for (int i = 0; i < 200; ++i) {
        append_new_problem();
        // The newest problem is the last one, so the count is read afresh in every round.
        const Problem& p = library.problems[library.problem_count];
        ASSERT_TRUE(is_playable_problem(p.digits)) << p.digits;
        ASSERT_EQ(row_text(play.row), p.digits);
    }
}

TEST_F(Library, AppendMakesTheNewProblemCurrentAndOpen) {
    add_problem("1234567890", 5, "ANN       ", "2345");
    add_problem("2345678901", 7, "BOB       ", "23");
    library.current_problem = 1;
    menu_cursor_problem = 1;
    append_new_problem();
    EXPECT_EQ(library.problem_count, 3);
    EXPECT_EQ(library.current_problem, 3);
    EXPECT_EQ(menu_cursor_problem, 3);
    // 5 + 7 from the two solved problems; a new problem adds a record of 0.
    EXPECT_EQ(library.records_total, 12);
    const Problem& p = library.problems[3];
    EXPECT_EQ(p.record, 0);
    EXPECT_EQ(p.holder, "");
    EXPECT_EQ(p.solution, "");
}

// Problem 999 solved: it keeps its record at every open-problem check and
// stands where the open problem would, at the head of the list page.
TEST_F(Library, AFullLibraryKeepsProblem999AndItsRecord) {
    fill_library(MAX_PROBLEMS, 6, false);
    library.problems[MAX_PROBLEMS] = Problem{"2345678901", 2, "ZED       ", "90"};
    // The entry above was assigned directly, so the total is set by hand to match: 998 problems at
    // 6 moves and one at 2.
    library.records_total = 6 * (MAX_PROBLEMS - 1) + 2;

    append_new_problem();  // start-up
    EXPECT_TRUE(library_full());
    EXPECT_EQ(library.problem_count, MAX_PROBLEMS);
    EXPECT_EQ(library.current_problem, MAX_PROBLEMS);
    EXPECT_EQ(menu_cursor_problem, MAX_PROBLEMS);
    EXPECT_EQ(play.row.cell[1], 2);  // the row holds problem 999
    EXPECT_EQ(play.row.cell[10], 1);

    library.current_problem = 10;
    load_current_problem();
    ensure_open_problem();  // after a play
    EXPECT_EQ(library.problem_count, MAX_PROBLEMS);
    EXPECT_EQ(library.records_total, 6 * (MAX_PROBLEMS - 1) + 2);
    // A reference, not a copy: the check after replace_open_problem reads the entry as it is by
    // then.
    const Problem& p = library.problems[MAX_PROBLEMS];
    EXPECT_EQ(p.digits, "2345678901");
    EXPECT_EQ(p.record, 2);
    EXPECT_EQ(p.holder, "ZED       ");
    EXPECT_EQ(p.solution, "90");
    EXPECT_EQ(library.current_problem, 10);
    EXPECT_EQ(page_top, MAX_PROBLEMS);

    replace_open_problem("3456789012");  // nothing to replace
    EXPECT_EQ(p.digits, "2345678901");
    EXPECT_EQ(library.current_problem, 10);
}

// 999 problems whose last has no record: that one is the open problem and
// a new random one takes its place.
TEST_F(Library, AFullLibraryWithoutARecordAt999ReplacesIt) {
    fill_library(MAX_PROBLEMS, 6, true);
    // 999 problems alone do not make the library full; the last one must also have a record.
    EXPECT_FALSE(library_full());
    append_new_problem();
    EXPECT_EQ(library.problem_count, MAX_PROBLEMS);
    EXPECT_EQ(library.records_total, 6 * (MAX_PROBLEMS - 1));
    const Problem& p = library.problems[MAX_PROBLEMS];
    EXPECT_EQ(p.record, 0);
    EXPECT_TRUE(is_playable_problem(p.digits)) << p.digits;
    EXPECT_EQ(library.current_problem, MAX_PROBLEMS);
}

TEST_F(Library, EnsureOpenProblemAppendsOnlyAfterTheLastProblemIsSolved) {
    add_problem("2345678901", 4);
    add_problem("3456789012", 0);
    add_problem("4567890123", 0);

    // Last problem open: nothing appended, the list redrawn from its page.
    library.current_problem = 2;
    page_top = 3;
    menu_cursor_problem = 1;
    ensure_open_problem();
    EXPECT_EQ(library.problem_count, 3);
    EXPECT_EQ(page_top, 3);

    // Last problem solved: a new one, but the played problem stays current
    // and its arrangement is back in the row.
    library.problems[3].record = 9;
    // The record was written past set_record, so the total has to be raised along with it.
    library.records_total += 9;
    ensure_open_problem();
    EXPECT_EQ(library.problem_count, 4);
    EXPECT_EQ(library.current_problem, 2);
    EXPECT_EQ(row_text(play.row), "3456789012");
    // The page now starts at the new open problem, though problem 2 is still the current one.
    EXPECT_EQ(page_top, 4);
    EXPECT_EQ(library.problems[4].record, 0);
}

TEST_F(Library, RecordsAndHoldersKeepTheTotalAndTheirCapacities) {
    add_problem("2345678901", 8, "ANN       ", "23456789");
    library.current_problem = 1;

    set_record(5, "23456");  // improved by 3
    EXPECT_EQ(library.problems[1].record, 5);
    EXPECT_EQ(library.problems[1].solution, "23456");
    // The total changes by the difference between the records: 8 - 8 + 5 = 5.
    EXPECT_EQ(library.records_total, 5);

    set_record(3, std::string(21, '2'));  // a move text that does not fit changes nothing
    EXPECT_EQ(library.problems[1].record, 5);
    EXPECT_EQ(library.problems[1].solution, "23456");
    EXPECT_EQ(library.records_total, 5);

    set_holder("AB");
    EXPECT_EQ(library.problems[1].holder, "AB        ");
    set_holder("");
    EXPECT_EQ(library.problems[1].holder, "          ");
    // Padding goes by bytes up to ten: three double-byte characters take 6, which leaves 4 spaces.
    set_holder("ＫＥＮ"_sj);
    EXPECT_EQ(library.problems[1].holder, std::string("ＫＥＮ"_sj) + "    ");
    set_holder("ABCDEFGHIJK");  // 11 bytes: the holder stays
    EXPECT_EQ(library.problems[1].holder, std::string("ＫＥＮ"_sj) + "    ");
}

TEST_F(Library, LoadingTurnsZeroAndEveryOtherCharacterIntoTen) {
    add_problem("1234567890");
    add_problem("12x4");
    EXPECT_EQ(record_count(), 0);  // no current problem yet
    select_problem(2);
    load_current_problem();
    // Index 0 is a filler. The "x" in cell 3 and the cells 5 to 10 past the end of the
    // four-character text all become 10.
    const std::uint16_t expected[11] = {0, 1, 2, 10, 4, 10, 10, 10, 10, 10, 10};
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(play.row.cell[k], expected[k]) << "cell " << k;
    select_problem(1);
    load_current_problem();
    EXPECT_EQ(row_text(play.row), "1234567890");
    select_problem(3);  // no such problem
    EXPECT_EQ(library.current_problem, 1);
}

TEST_F(Library, ATypedInProblemReplacesTheOpenProblem) {
    add_problem("2345678901", 4);
    add_problem("3456789012");
    library.current_problem = 1;
    page_top = 2;
    replace_open_problem("1023456789");
    EXPECT_EQ(library.problem_count, 2);
    EXPECT_EQ(library.current_problem, 2);
    EXPECT_EQ(page_top, 2);
    EXPECT_EQ(library.problems[2].digits, "1023456789");
    EXPECT_EQ(row_text(play.row), "1023456789");
    // Problem 1 has a record of 4, so a 0 here also shows that the count follows the newly
    // selected problem 2.
    EXPECT_EQ(record_count(), 0);
}
