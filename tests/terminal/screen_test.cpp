/*
 * Checks the drawing functions at two levels: the exact CP932 bytes they send, and the screen
 * those bytes make on a terminal model. The byte tests go through bytes_of, which captures one
 * operation at a time, and repeat the highlights under the settings that change their attributes.
 * Other tests cover number and banner texts, whose fixed byte widths the layout counts on, the
 * replacement of unprintable bytes, and the fatal exit on a bad table index. The settings are
 * global, so tests that depend on them reset the state first.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "terminal/screen.h"
#include "terminal/settings.h"
#include "terminal/texts.h"
#include "tests/support/cp932_text.h"
#include "tests/support/screen_capture.h"

using namespace kel;

namespace {

// The CP932 bytes one drawing operation hands to the console.
std::string bytes_of(const std::function<void()>& draw) {
    // A new capture for each call, so the result holds the bytes of this operation alone.
    ScreenCapture cap;
    draw();
    return cap.cp932;
}

TEST(Screen, OperationsWriteTheirExactBytes) {
    reset_terminal_state();
    struct Case {
        const char* name;
        std::function<void()> draw;
        std::string_view bytes;
    };
    // Each coloured print closes with "\x1b[0m", so no attribute carries over to the next one;
    // put_text sends the text bare.
    const Case cases[] = {
        {"locate 24,74", [] { locate(24, 74); }, "\x1b[24;74H"},
        {"locate 2,6", [] { locate(2, 6); }, "\x1b[2;6H"},
        {"locate 8,5", [] { locate(8, 5); }, "\x1b[8;5H"},
        {"locate 24,1", [] { locate(24, 1); }, "\x1b[24;1H"},
        {"new_line", [] { new_line(); }, "\r\n"},
        {"ring_bell", [] { ring_bell(); }, "\a"},
        {"clear_screen", [] { clear_screen(); }, "\x1b[2J"},
        {"put_magenta", [] { put_magenta("x"); }, "\x1b[35mx\x1b[0m"},
        {"put_bright_yellow", [] { put_bright_yellow("★"_sj); }, "\x1b[1;33m\x81\x9a\x1b[0m"},
        {"put_text", [] { put_text("\x82\xa0 a"); }, "\x82\xa0 a"},
    };
    for (const auto& c : cases) EXPECT_EQ(bytes_of(c.draw), c.bytes) << c.name;
}

TEST(Screen, HighlightsFollowColourBackgrounds) {
    reset_terminal_state();
    struct Case {
        const char* name;
        void (*put)(std::string_view);
        std::string_view background;
        std::string_view reversed;
    };
    // Without colour backgrounds the colour moves to the foreground and reverse video brings it
    // behind the text: 41 becomes 31 with 7 added. Bold stays in both forms.
    const Case cases[] = {
        {"on red", put_bright_on_red, "\x1b[1;41m", "\x1b[1;31;7m"},
        {"on blue", put_bright_on_blue, "\x1b[1;44m", "\x1b[1;34;7m"},
        {"on yellow", put_bright_on_yellow, "\x1b[1;43m", "\x1b[1;33;7m"},
    };
    for (bool backgrounds : {true, false}) {
        settings.colour_backgrounds = backgrounds;
        for (const auto& c : cases) {
            std::string attribute(backgrounds ? c.background : c.reversed);
            EXPECT_EQ(bytes_of([&] { c.put("x"); }), attribute + "x\x1b[0m") << c.name << " " << backgrounds;
        }
    }
    // The last pass left the global setting off.
    settings.colour_backgrounds = true;
}

TEST(Screen, WithoutColoursOnlyBoldAndReverseVideoStay) {
    reset_terminal_state();
    settings.without_colours = true;
    struct Case {
        const char* name;
        std::function<void()> draw;
        std::string_view bytes;
    };
    // A plain colour leaves no opening sequence at all, though the closing reset is still sent. A
    // bright one keeps 1 for bold, and all highlights shrink to the same "1;7", whether colour
    // backgrounds are on or off.
    const Case cases[] = {
        {"green", [] { put_green("x"); }, "x\x1b[0m"},
        {"bright yellow", [] { put_bright_yellow("x"); }, "\x1b[1mx\x1b[0m"},
        {"on red", [] { put_bright_on_red("x"); }, "\x1b[1;7mx\x1b[0m"},
        {"on blue, /F",
         [] {
             // Stays off for the cases after this one; their expected bytes do not depend on it.
             settings.colour_backgrounds = false;
             put_bright_on_blue("x");
         },
         "\x1b[1;7mx\x1b[0m"},
        {"on yellow", [] { put_bright_on_yellow("x"); }, "\x1b[1;7mx\x1b[0m"},
        {"magenta", [] { put_magenta("x"); }, "x\x1b[0m"},
        {"bright cyan", [] { put_bright_cyan("x"); }, "\x1b[1mx\x1b[0m"},
    };
    for (const auto& c : cases) EXPECT_EQ(bytes_of(c.draw), c.bytes) << c.name;
    // This test changed two global settings, so it resets them itself.
    reset_terminal_state();
}

// A full-width digit is two bytes, and half-width spaces make up the rest: " ７ " is 1 + 2 + 1 = 4
// bytes like "１０", and "  ９  " is 2 + 2 + 2 = 6 like "１００".
TEST(Screen, NumberTextsHaveTheirWidths) {
    EXPECT_EQ(fw_number_text(7), " ７ "_sj);
    EXPECT_EQ(fw_number_text(10), "１０"_sj);
    EXPECT_EQ(fw_number_text(42), "４２"_sj);
    EXPECT_EQ(problem_number_text(9), "  ９  "_sj);
    EXPECT_EQ(problem_number_text(10), " １０ "_sj);
    EXPECT_EQ(problem_number_text(100), "１００"_sj);
    EXPECT_EQ(problem_number_text(999), "９９９"_sj);
    for (int n = 1; n <= 99; ++n) EXPECT_EQ(fw_number_text(n).size(), 4u) << n;
    for (int n = 1; n <= 999; ++n) EXPECT_EQ(problem_number_text(n).size(), 6u) << n;
    // The argument is a position, not the number shown: position 10 is written with two half-width
    // digits and 11 shows "０". Each label checked here is two bytes wide.
    EXPECT_EQ(position_label_text(1), "１"_sj);
    EXPECT_EQ(position_label_text(9), "９"_sj);
    EXPECT_EQ(position_label_text(10), "10");
    EXPECT_EQ(position_label_text(11), "０"_sj);
}

TEST(Screen, TitleTextIs22Bytes) {
    // The total is fixed while the version is not. "ＫＥＬ v" takes 8 bytes and the two spaces 2,
    // which leaves 12 for the version and whatever follows.
    EXPECT_EQ(title_text().size(), 22u);
    // The adjacent literals are joined before the suffix applies, so the version is converted
    // along with the text around it. KEL_VERSION has to be a string literal for this.
    EXPECT_TRUE(title_text().starts_with("ＫＥＬ v" KEL_VERSION "  "_sj));
}

// A banner row read as 70 columns: '#' under a block, '.' under a space.
// Fails on any byte that is not "■", "　" or a half-width space.
::testing::AssertionResult banner_columns(std::string_view row, std::string& columns) {
    columns.clear();
    // The loop has no step of its own, because a character takes one byte or two and each branch
    // advances by what it has read.
    for (std::size_t i = 0; i < row.size();) {
        if (row[i] == ' ') {
            columns += '.';
            i += 1;
        } else if (row.substr(i, 2) == "■"_sj) {
            columns += "##";
            i += 2;
        } else if (row.substr(i, 2) == "　"_sj) {
            columns += "..";
            i += 2;
        } else {
            return ::testing::AssertionFailure() << "foreign byte at " << i;
        }
    }
    // Every accepted character has as many bytes as columns, so both counts must reach 70; two
    // half-width spaces and 34 full-width characters, for example, give 2 + 68.
    if (row.size() != 70 || columns.size() != 70)
        return ::testing::AssertionFailure() << row.size() << " bytes, " << columns.size() << " columns";
    return ::testing::AssertionSuccess();
}

TEST(Screen, MirrorBannerIsTheTitleBannerReversedColumnByColumn) {
    int blocks = 0;
    for (int r = 1; r <= BANNER_ROWS; ++r) {
        std::string title, mirror;
        ASSERT_TRUE(banner_columns(title_banner_row(r), title)) << "title row " << r;
        ASSERT_TRUE(banner_columns(mirror_banner_row(r), mirror)) << "mirror row " << r;
        // The comparison runs on columns because reversing the row's bytes would swap the two
        // halves of each full-width character.
        EXPECT_EQ(std::string(mirror.rbegin(), mirror.rend()), title) << "row " << r;
        // The outer half-width spaces frame every row.
        EXPECT_EQ(title.front(), '.');
        EXPECT_EQ(title.back(), '.');
        for (char c : title) blocks += c == '#';
    }
    // Two blank banners would also mirror each other, so this count makes sure there is something
    // to compare. It counts columns, two for each "■", so it asks for more than 50 of them.
    EXPECT_GT(blocks, 100);  // the letters are there
}

// Every byte that starts no character becomes "?", keeping the length:
// no escape sequence and no 8-bit control reaches the terminal.
TEST(Screen, PrintableTextReplacesWhatStartsNoCharacterKeepingTheLength) {
    // Only the byte that starts nothing is replaced, and the one after it is judged afresh: in
    // "\x82,\x81 " the comma and the space survive.
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"\x1b[2Jab\x7f\t", "?[2Jab??"},
        {std::string("テスト ｱ"_sj), std::string("テスト ｱ"_sj)},
        {std::string("a\0b", 3), "a?b"},
        {"\x9b"
         "2J",
         "?2J"},                                   // a lead byte before a digit: an 8-bit CSI
        {"A\x82", "A?"},                           // a lead byte at the end
        {"\x82,\x81 ", "?,? "},                    // lead bytes before bytes that cannot be trail bytes
        {"\x80\xa0\xfd\xfe\xff", "?????"},         // bytes no character starts with
        {"\x82\xa0\x81\x9b", "\x82\xa0\x81\x9b"},  // 0xA0 and 0x9B as trail bytes: whole characters
    };
    // PrintToString shows control and non-ASCII bytes as escapes, so a failure message does not
    // send them raw to the terminal.
    for (const auto& c : cases) EXPECT_EQ(printable_text(c.text), c.shown) << ::testing::PrintToString(c.text);
}

TEST(ScreenDeathTest, TableIndexOutOfRangeIsFatal) {
    reset_terminal_state();
    // The fatal path writes to standard output; the death test reads stderr.
    auto fatal_on = [](std::string_view (*table)(int), int index) {
        capture_console_output(nullptr, nullptr);
        // This runs in the child process that EXPECT_EXIT starts, so the test program's own
        // standard output stays as it was.
        dup2(STDERR_FILENO, STDOUT_FILENO);
        table(index);
    };
    const char* message = "配列要素番号が異常です。";
    // Position 11 is still valid, as the width test shows, so 12 is the first index past the end
    // and 0 the last before the start. In the same way 100 and 1000 follow the highest numbers
    // tested above.
    EXPECT_EXIT(fatal_on(position_label_text, 12), ::testing::ExitedWithCode(1), message);
    EXPECT_EXIT(fatal_on(position_label_text, 0), ::testing::ExitedWithCode(1), message);
    EXPECT_EXIT(fatal_on(title_banner_row, 6), ::testing::ExitedWithCode(1), message);
    EXPECT_EXIT(fatal_on(mirror_banner_row, 0), ::testing::ExitedWithCode(1), message);
    EXPECT_EXIT(fatal_on(fw_number_text, 100), ::testing::ExitedWithCode(1), message);
    EXPECT_EXIT(fatal_on(problem_number_text, 1000), ::testing::ExitedWithCode(1), message);
}

}  // namespace

namespace {

class ScreenBothWidths : public ::testing::TestWithParam<AmbiguousWidth> {
protected:
    void SetUp() override { reset_terminal_state(); }
};

INSTANTIATE_TEST_SUITE_P(Widths, ScreenBothWidths, both_widths(), width_case_name);

// The banner is made of ambiguous-width blocks: drawn at column 6, every
// row stands at its 70 columns, and the highlight after it starts where it
// should, in either width mode.
TEST_P(ScreenBothWidths, BannerAndHighlightStandColumnForColumn) {
    ScreenCapture cap;
    for (int r = 1; r <= BANNER_ROWS; ++r) {
        locate(r + 1, 6);
        put_bright_green(title_banner_row(r));
        // Printed without a locate of its own, so its place depends on where the banner row left
        // the cursor: column 6 + 70 = 76.
        put_bright_on_red("★A"_sj);
    }
    locate(8, 6);
    put_bright_white(mirror_banner_row(3));
    // The width mode matters only here: the drawing above is the same for both parameters, and the
    // model replays it with ambiguous characters one or two columns wide.
    auto s = cap.screen(GetParam());
    for (int r = 1; r <= BANNER_ROWS; ++r) {
        // The tables hold CP932 while the model is compared in UTF-8, hence the conversion.
        EXPECT_TRUE(model_reads(s, r + 1, 6, utf8_from_cp932(title_banner_row(r)), BRIGHT_GREEN)) << "row " << r << "\n"
                                                                                                  << model_dump(s);
        EXPECT_TRUE(model_reads(s, r + 1, 76, "★A", ON_RED)) << "row " << r;
    }
    EXPECT_TRUE(model_reads(s, 8, 6, utf8_from_cp932(mirror_banner_row(3)), BRIGHT_WHITE));
}

}  // namespace
