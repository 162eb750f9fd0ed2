/*
 * Plays the end of a solved problem against a captured screen and checks what is drawn on it and
 * what lands in the library. Each test goes through `solve`, which fills the global play state by
 * hand and calls `complete_problem`; the captured output is then read back through the terminal
 * model. Library, play state, settings and the last name typed are globals, so the fixture resets
 * them before and after each test. Console input must be scripted, and leftovers of the counter
 * line drawn, before `solve`, since the name is read inside it.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "game/completion.h"
#include "game/main_loop.h"
#include "library/library.h"
#include "puzzle/play_state.h"
#include "terminal/console_input.h"
#include "terminal/screen.h"
#include "terminal/settings.h"
#include "terminal/sjis.h"
#include "tests/library/library_fixture.h"
#include "tests/support/cp932_text.h"
#include "tests/support/screen_capture.h"

using namespace kel;

namespace {

class Completion : public ::testing::Test {
protected:
    // Problem 1 has no record (0); problem 2 has 8 moves by ANN, so the records total starts at 8.
    // With `page_top` at 2 the list shows problem 2 on row 15 and problem 1 on row 16.
    void SetUp() override {
        reset_game_state();
        add_problem("2345678901", 0);
        add_problem("3456789012", 8, "ANN       ", "23456789");
        library.current_problem = 2;
        page_top = 2;
    }
    void TearDown() override { reset_game_state(); }

    // Starts from a fresh `PlayState`, so nothing carries over from an earlier solve. The history
    // is all '2's, one per move but at most 30, while `move_count` keeps the full number.
    // `over_limit` is not worked out from `moves`: the caller has to pass it.
    void solve(int problem, int moves, bool over_limit = false) {
        library.current_problem = problem;
        play = PlayState{};
        play.move_count = moves;
        play.history = std::string(static_cast<std::size_t>(moves > 30 ? 30 : moves), '2');
        play.over_limit = over_limit;
        complete_problem();
    }
    ScreenCapture cap;
};

// The screens that hold ambiguous-width characters, read in both widths.
class CompletionInBothWidths : public Completion, public ::testing::WithParamInterface<AmbiguousWidth> {};

INSTANTIATE_TEST_SUITE_P(BothWidths, CompletionInBothWidths, both_widths(), width_case_name);

}  // namespace

TEST_P(CompletionInBothWidths, AnEqualCountIsNoNewRecord) {
    solve(2, 8);
    auto w = cap.screen(GetParam());
    EXPECT_TRUE(model_reads(w, 24, 5, "★ おめでとう ★  ", BRIGHT_MAGENTA));
    EXPECT_TRUE(model_reads(w, 24, 23, " ８ ", BRIGHT_WHITE));
    EXPECT_TRUE(model_reads(w, 24, 27, "回                 ", BRIGHT_MAGENTA));
    auto s = cap.screen();
    EXPECT_EQ(s.bells, 1);
    EXPECT_TRUE(model_reads(s, 8, 5, std::string(69, ' '), PLAIN));
    const Problem& p = library.problems[2];
    EXPECT_EQ(p.record, 8);
    EXPECT_EQ(p.holder, "ANN       ");
    // A solve of 8 moves has the history "22222222", so finding "23456789" here shows that the old
    // solution was not overwritten.
    EXPECT_EQ(p.solution, "23456789");
    EXPECT_EQ(library.records_total, 8);
    // The page is drawn again all the same.
    EXPECT_TRUE(model_reads(s, 15, 56, "  ２  | ８ |ANN       "));
    EXPECT_TRUE(model_reads(s, 13, 68, "3456789012", BRIGHT_YELLOW));
}

TEST_F(Completion, MoreThanTwentyMovesEarnOnlyTheCongratulation) {
    locate(24, 23);
    put_text("OVER");  // what the counter line left to the right
    solve(1, 21, true);
    auto s = cap.screen();
    EXPECT_TRUE(model_reads(s, 24, 5, "★ おめでとう ★  ", BRIGHT_MAGENTA));
    // The count would be drawn from column 23, so the untouched "OVER" proves it was left out.
    EXPECT_TRUE(model_reads(s, 24, 23, "OVER", PLAIN));
    EXPECT_EQ(library.problems[1].record, 0);
    EXPECT_EQ(library.records_total, 8);
    EXPECT_TRUE(model_reads(s, 15, 56, "                      "));  // no list redrawn
}

TEST_F(Completion, ASolveWithoutMovesShowsZeroAndSetsNoRecord) {
    // Only a hand-edited data file can hold an arrangement that is already solved.
    solve(1, 0);
    auto s = cap.screen();
    EXPECT_TRUE(model_reads(s, 24, 23, " ０ ", BRIGHT_WHITE));
    // A record of 0 means none, so a solve in 0 moves must leave the total and the list's average
    // alone.
    EXPECT_EQ(library.problems[1].record, 0);
    EXPECT_EQ(library.records_total, 8);
}

TEST_P(CompletionInBothWidths, AFirstRecordStoresCountMovesAndTheNameTyped) {
    script_console_input("ANN\r");
    solve(1, 5);
    auto w = cap.screen(GetParam());
    EXPECT_TRUE(model_reads(w, 24, 23, " ５ ", BRIGHT_WHITE));
    EXPECT_TRUE(model_reads(w, 24, 32, "  新記録！！ ", ON_RED));
    EXPECT_TRUE(model_reads(w, 8, 5, "★スコアに名前を記録します => [", BRIGHT_MAGENTA));
    EXPECT_TRUE(model_reads(w, 8, 36, "ANN       ]"));
    auto s = cap.screen();
    EXPECT_TRUE(model_reads(s, 9, 5, "　　　　　　　　　　　　　　　　　　　　　", PLAIN));  // the overline is gone
    EXPECT_TRUE(model_reads(s, 2, 6, utf8_from_cp932(title_banner_row(1)), BRIGHT_GREEN));
    EXPECT_EQ(display_style, DisplayStyle::PLAIN);
    const Problem& p = library.problems[1];
    EXPECT_EQ(p.record, 5);
    EXPECT_EQ(p.solution, "22222");
    // The holder is padded with blanks to ten bytes; `last_record_name` keeps the name as typed,
    // without them.
    EXPECT_EQ(p.holder, "ANN       ");
    EXPECT_EQ(library.records_total, 13);
    EXPECT_EQ(last_record_name, "ANN");
    EXPECT_TRUE(model_reads(s, 16, 56, "  １  | ５ |ANN       "));
    // The total is 8 + 5 = 13 over two problems with a record, hence 6.500.
    EXPECT_TRUE(model_reads(s, 24, 58, "ave. 6.500    13/2"));
}

TEST_F(Completion, TheSecondNameEntryOpensWithTheFirstName) {
    script_console_input("ANN\r");
    solve(1, 5);
    // Drops the first solve's output, so the "ANN" read below can only come from the second name
    // entry, where a bare Enter accepts it.
    cap.clear();
    script_console_input("\r");
    solve(2, 7);  // one fewer than the record
    auto s = cap.screen();
    EXPECT_TRUE(model_reads(s, 8, 36, "ANN       "));
    EXPECT_EQ(library.problems[2].holder, "ANN       ");
    EXPECT_EQ(library.problems[2].record, 7);
    EXPECT_EQ(library.records_total, 12);  // 8 gave way to 7
}

TEST_F(Completion, ACommaInTheNameBecomesAFullStop) {
    // Typed as UTF-8; double-byte characters are kept whole.
    script_console_input("ＫＥＮ,1\r");
    solve(1, 3);
    // Three double-byte characters and ".1" make 8 bytes, so two blanks fill the ten. A comma
    // separates the fields of a data file line, so it could not stand inside a name.
    EXPECT_EQ(library.problems[1].holder, std::string("ＫＥＮ.1"_sj) + "  ");
    EXPECT_EQ(last_record_name, "ＫＥＮ.1"_sj);
}

// "/S": the fewest moves possible on row 24, between the new-record mark
// (or the over message) and the statistics; "！" when the play took no more.
struct FewestCase {
    const char* name;
    int problem;
    int moves;
    bool over_limit;
    // 45 when "！" follows, 46 otherwise.
    int column;
    const char* label;
    Attr colour;
    const char* count;
    const char* after;  // what stands after the count
};

// Found by GoogleTest through its name, so a failing case is reported by its label.
void PrintTo(const FewestCase& c, std::ostream* out) { *out << c.name; }

class CompletionWithFewest : public Completion,
                              public ::testing::WithParamInterface<std::tuple<FewestCase, AmbiguousWidth>> {};

TEST_P(CompletionWithFewest, TellsTheFewestMoves) {
    const FewestCase& c = std::get<0>(GetParam());
    settings.show_fewest = true;
    add_problem("1234567890", 0);  // solved already: only a hand-edited file holds it
    // Read only by the case that sets a record, "FewestReached"; the others ask for no name.
    script_console_input("ANN\r");
    if (c.over_limit) {
        // `solve` bypasses the counter line, so its message is put there by hand. The five blanks
        // bring the first star to column 27.
        locate(24, 22);
        put_text("     ★ 回数オーバー ★   "_sj);  // what the counter line showed
    }
    solve(c.problem, c.moves, c.over_limit);
    auto w = cap.screen(std::get<1>(GetParam()));
    EXPECT_TRUE(model_reads(w, 24, c.column, c.label, c.colour));
    // The label and the count take four columns each, hence the offsets 4 and 8.
    EXPECT_TRUE(model_reads(w, 24, c.column + 4, c.count, BRIGHT_WHITE));
    EXPECT_TRUE(model_reads(w, 24, c.column + 8, c.after, c.colour));
    EXPECT_TRUE(model_reads(w, 24, 57, " "));  // a blank before the statistics
    if (c.over_limit) {
        EXPECT_TRUE(model_reads(w, 24, 27, "★ 回数オーバー ★ "));  // still there
    }
    clear_fewest_moves();
    // Thirteen blanks from column 45 reach column 57, which covers the text from either starting
    // column.
    EXPECT_TRUE(model_reads(cap.screen(), 24, 45, std::string(13, ' ')));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompletionWithFewest,
    ::testing::Combine(
        ::testing::Values(FewestCase{"FewestReached", 1, 2, false, 45, "最短", BRIGHT_YELLOW, " ２ ", "回！"},
                          FewestCase{"EqualToTheRecordButNotTheFewest", 2, 8, false, 46, "最短", BRIGHT_CYAN, " ３ ",
                                     "回"},
                          FewestCase{"OverTheLimit", 1, 21, true, 46, "最短", BRIGHT_CYAN, " ２ ", "回"},
                          FewestCase{"NoMovesNeeded", 3, 0, false, 45, "最短", BRIGHT_YELLOW, " ０ ", "回！"}),
        both_widths()),
    [](const ::testing::TestParamInfo<std::tuple<FewestCase, AmbiguousWidth>>& info) {
        // GoogleTest allows only letters, digits and underscores here, and each name must be
        // unique, so the width is appended to the case.
        return std::string(std::get<0>(info.param).name) + "_" + width_name(std::get<1>(info.param));
    });

// Without "/S" nothing of it is drawn, and taking it away writes nothing.
TEST_F(Completion, WithoutTheSwitchNothingTellsTheFewest) {
    solve(2, 8);
    EXPECT_TRUE(model_reads(cap.screen(), 24, 45, std::string(13, ' ')));
    // Searches the raw output, which would also reveal text drawn and then overwritten.
    EXPECT_EQ(cap.cp932.find("最短"_sj), std::string::npos);
    cap.clear();
    clear_fewest_moves();
    EXPECT_EQ(cap.written, "");
}
