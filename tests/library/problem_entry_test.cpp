#include "library/problem_entry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "library/library.h"
#include "terminal/console_input.h"
#include "terminal/screen.h"
#include "terminal/sjis.h"
#include "terminal/texts.h"
#include "tests/support/cp932_text.h"
#include "tests/support/screen_capture.h"

using namespace kel;

TEST(ProblemEntry, ChecksTable) {
    using E = EntryError;
    struct Case {
        std::string text;
        std::optional<EntryError> expected;
    };
    const Case cases[] = {
        {"2345678901", std::nullopt},
        {"1023456789", std::nullopt},
        {"1234567890", E::ZERO_AT_END},
        {"0234567891", E::ZERO_AT_END},
        {"123456789", E::BAD_SEQUENCE},
        {"a234567891", E::BAD_SEQUENCE},
        {"1234 67890", E::BAD_SEQUENCE},
        {"123456789a", E::BAD_SEQUENCE},
        {"123456789 ", E::BAD_SEQUENCE},
        {"1234567891", E::REPEATED_DIGIT},
        {"1123456789", E::REPEATED_DIGIT},
        {"12345a7800", E::BAD_SEQUENCE},  // before the second "0" and the "0" at the end
        // A full-width digit counts as its digit but takes two bytes.
        {std::string("１23456789"_sj), E::BAD_SEQUENCE},
        {std::string("２34567890"_sj), E::BAD_SEQUENCE},
        {std::string("１１2345678"_sj), E::REPEATED_DIGIT},
        {std::string("0１2345678"_sj), E::ZERO_AT_END},
        {std::string("０12345678"_sj), E::BAD_SEQUENCE},  // "０" is not the half-width "0"
        {std::string("1234567８9"_sj), E::BAD_SEQUENCE},
        {std::string("123456780"_sj) + "\x82", E::BAD_SEQUENCE},  // a lone lead byte last
    };
    for (const Case& c : cases) {
        std::optional<EntryError> got = check_entry(c.text);
        EXPECT_EQ(got, c.expected) << c.text;
    }
}

namespace {

// The entry as the player sees it, in both widths of the ambiguous
// characters ("※", "◆").
class EntryScreen : public ::testing::TestWithParam<AmbiguousWidth> {
protected:
    void SetUp() override { reset_library_state(); }
    ScreenCapture capture;

    // The screen as it stands while the error line is shown: what went
    // to the terminal by the last wait, before the status line was drawn
    // over row 24.
    TerminalModel before_status_line() const {
        TerminalModel model;
        model.ambiguous = GetParam();
        model_feed(model, ScreenCapture::cleared_by_the_program());
        model_feed(model, capture.written);
        return model;
    }
    TerminalModel after() const { return capture.screen(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(BothWidths, EntryScreen, both_widths(), width_case_name);

// Problem 1 solved and current, problem 2 the open problem.
void library_with_an_open_problem() {
    library.problem_count = 1;
    library.problems[1] = Problem{"2345678901", 5, "ABC       ", "23456"};
    library.records_total = 5;
    append_new_problem();
    select_problem(1);
}

void expect_status_line(const TerminalModel& s) {
    EXPECT_TRUE(model_reads(s, 24, 5, utf8_from_cp932(shown(TEXT_STATUS_HINT).substr(0, 21)), PLAIN));
    EXPECT_TRUE(model_reads(s, 24, 26, utf8_from_cp932(title_text()), BRIGHT_BLUE));
}

}  // namespace

TEST_P(EntryScreen, ARefusalShowsItsLineOverThePromptThenTheStatusLine) {
    struct Case {
        const char* keys;
        std::string_view line;
    };
    const Case cases[] = {
        {"1234567890\r", shown(TEXT_ERROR_ZERO_AT_END)},
        {"1234567891\r", shown(TEXT_ERROR_REPEATED_DIGIT)},
        {"123456789\r", shown(TEXT_ERROR_BAD_SEQUENCE)},
    };
    library_with_an_open_problem();
    const std::string open_digits = library.problems[2].digits;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        capture.clear();
        script_console_input(c.keys);
        enter_problem();
        EXPECT_EQ(library.problems[2].digits, open_digits);
        EXPECT_EQ(library.current_problem, 1);
        auto shown = before_status_line();
        EXPECT_TRUE(model_reads(shown, 24, 5, utf8_from_cp932(c.line), BRIGHT_YELLOW));
        // The prompt's three spaces after its "]" stay.
        EXPECT_TRUE(model_reads(shown, 24, 45, "   ", BRIGHT_GREEN));
        expect_status_line(after());
    }
}

// No open problem to replace: one error line at once, no prompt, the
// library as it was and the keys left for the menu.
TEST_P(EntryScreen, AFullLibraryTakesNoProblem) {
    for (int n = 1; n <= MAX_PROBLEMS; ++n) library.problems[n] = Problem{"2345678901", 3, "ABC       ", "234"};
    library.problem_count = MAX_PROBLEMS;
    library.records_total = 3 * MAX_PROBLEMS;
    select_problem(5);
    script_console_input("3456789012\r");
    enter_problem();
    EXPECT_EQ(library.problems[MAX_PROBLEMS].digits, "2345678901");
    EXPECT_EQ(library.problems[MAX_PROBLEMS].record, 3);
    EXPECT_EQ(library.current_problem, 5);
    EXPECT_EQ(capture.cp932.find(shown(TEXT_ENTRY_PROMPT).substr(0, 10)), std::string::npos);
    EXPECT_TRUE(model_reads(before_status_line(), 24, 5, utf8_from_cp932(shown(TEXT_ERROR_LIBRARY_FULL)), BRIGHT_YELLOW));
    expect_status_line(after());
    EXPECT_EQ(console_take_key(), '3');
}

TEST_P(EntryScreen, EscOrAnEmptyFieldEndsWithoutAnErrorLine) {
    for (const char* keys : {"\x1b", "\r", "12\x1b"}) {
        SCOPED_TRACE(keys);
        capture.clear();
        script_console_input(keys);
        enter_problem();
        // The keys were there before the prompt waited for them: it was
        // printed (in bright green), and the status line drawn over it
        // before anything went to the terminal.
        EXPECT_NE(capture.cp932.find("\x1b[24;5H\x1b[1;32m" + std::string(shown(TEXT_ENTRY_PROMPT).substr(0, 29))),
                  std::string::npos);
        EXPECT_EQ(capture.cp932.find(shown(TEXT_ERROR_BAD_SEQUENCE).substr(0, 10)), std::string::npos);
        expect_status_line(after());
    }
}

TEST_P(EntryScreen, AnAcceptedProblemTakesThePlaceOfTheOpenProblem) {
    library_with_an_open_problem();
    // The same digits as problem 1: the library may hold a problem twice.
    script_console_input("2345678901\r");
    enter_problem();
    EXPECT_EQ(library.problem_count, 2);
    EXPECT_EQ(library.problems[2].digits, "2345678901");
    EXPECT_EQ(library.problems[2].record, 0);
    EXPECT_EQ(library.current_problem, 2);
    auto s = after();
    EXPECT_TRUE(model_reads(s, 15, 68, "2345678901", BRIGHT_WHITE));  // the top line of the list page
    EXPECT_EQ(capture.cp932.find(shown(TEXT_ERROR_BAD_SEQUENCE).substr(0, 10)), std::string::npos);
    expect_status_line(s);
}
