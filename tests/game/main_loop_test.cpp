/*
 * Draws the parts of the main screen and the exit screen and checks the text and colours they
 * leave at fixed rows and columns. The output goes into a ScreenCapture, which screen() turns into
 * a TerminalModel for one ambiguous-character width, and model_reads compares cells of that model.
 * The drawing functions take their input from globals such as library, settings and display_style,
 * so a test sets these before it draws. One test also takes a real KEL.DAT in a temporary folder
 * through load_library and save_library before it draws.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "game/main_loop.h"
#include "game/way_out.h"
#include "library/data_file.h"
#include "library/library.h"
#include "library/records_table.h"
#include "terminal/banner.h"
#include "terminal/screen.h"
#include "terminal/settings.h"
#include "terminal/texts.h"
#include "tests/support/cp932_text.h"
#include "tests/support/screen_capture.h"
#include "tests/support/temp_folder.h"

using namespace kel;

namespace {

// Each test runs once per width. The globals are reset on both sides of a test, so that a style or
// language set in one does not reach the next.
class MainScreen : public ::testing::TestWithParam<AmbiguousWidth> {
protected:
    void SetUp() override { reset_game_state(); }
    void TearDown() override { reset_game_state(); }
    TerminalModel screen() const { return capture.screen(GetParam()); }
    ScreenCapture capture;
};

INSTANTIATE_TEST_SUITE_P(BothWidths, MainScreen, both_widths(), width_case_name);

TEST_P(MainScreen, BoardFrameStandsAtItsColumns) {
    draw_board_frame();
    auto s = screen();
    const char* frame = "◇―１―２―３―４―５―６―７―８―９―０―◇";
    EXPECT_TRUE(model_reads(s, 10, 3, frame, BRIGHT_YELLOW));
    EXPECT_TRUE(model_reads(s, 22, 3, frame, BRIGHT_YELLOW));
    // A side bar is two columns wide: the left one fills columns 3 and 4, the 42 blanks fill 5 to
    // 46, and the right one starts at 47.
    for (int row = 11; row <= 21; ++row) {
        EXPECT_TRUE(model_reads(s, row, 3, "｜", BRIGHT_YELLOW)) << row;
        EXPECT_TRUE(model_reads(s, row, 47, "｜", BRIGHT_YELLOW)) << row;
        EXPECT_TRUE(model_reads(s, row, 5, std::string(42, ' '), PLAIN)) << row;
    }
    // Position p's label stands at column 3 + 4p.
    EXPECT_TRUE(model_reads(s, 10, 7, "１"));
    EXPECT_TRUE(model_reads(s, 10, 43, "０"));
}

TEST_P(MainScreen, TitleBannerColoursFollowTheDisplayStyle) {
    struct Case {
        std::uint16_t style;
        Attr rows[5];
    };
    // Style 0 alone gives the rows different colours; in the others one colour must hold for all
    // five rows.
    const Case cases[] = {
        {0, {BRIGHT_WHITE, BRIGHT_YELLOW, BRIGHT_RED, BRIGHT_YELLOW, BRIGHT_WHITE}},
        {1, {BRIGHT_GREEN, BRIGHT_GREEN, BRIGHT_GREEN, BRIGHT_GREEN, BRIGHT_GREEN}},
        {2, {GREEN, GREEN, GREEN, GREEN, GREEN}},
        {3, {BRIGHT_BLUE, BRIGHT_BLUE, BRIGHT_BLUE, BRIGHT_BLUE, BRIGHT_BLUE}},
        {4, {YELLOW, YELLOW, YELLOW, YELLOW, YELLOW}},
        {5, {BRIGHT_RED, BRIGHT_RED, BRIGHT_RED, BRIGHT_RED, BRIGHT_RED}},
    };
    for (const auto& c : cases) {
        // Without this the output of the earlier styles would be replayed in front of this
        // style's.
        capture.clear();
        display_style = static_cast<DisplayStyle>(c.style);
        draw_title_banner();
        auto s = screen();
        for (int r = 1; r <= 5; ++r)
            EXPECT_TRUE(model_reads(s, r + 1, 6, utf8_from_cp932(title_banner_row(r)), c.rows[r - 1]))
                << "style " << c.style << " row " << r;
    }
}

TEST_P(MainScreen, MirrorBannerIsWhiteOrHighlighted) {
    display_style = DisplayStyle::PLAIN;
    draw_mirror_banner();
    auto s = screen();
    for (int r = 1; r <= 5; ++r)
        EXPECT_TRUE(model_reads(s, r + 1, 6, utf8_from_cp932(mirror_banner_row(r)), BRIGHT_WHITE));

    for (bool backgrounds : {true, false}) {
        capture.clear();
        settings.colour_backgrounds = backgrounds;
        display_style = DisplayStyle::HIGHLIGHT;
        draw_mirror_banner();
        auto t = screen();
        EXPECT_TRUE(model_reads(t, 4, 6, utf8_from_cp932(mirror_banner_row(3)), backgrounds ? ON_RED : RED_REVERSED));
    }
}

TEST_P(MainScreen, StatusLineShowsTheHintAndTheTitle) {
    draw_status_line();
    auto s = screen();
    // The hint's last space lies under the title, which starts at column 26.
    EXPECT_TRUE(model_reads(s, 24, 5, "[ESC]...終わり       ", PLAIN));
    EXPECT_TRUE(model_reads(s, 24, 26, utf8_from_cp932(title_text()), BRIGHT_BLUE));
    // 33 blanks from column 48 reach column 80, the end of the line.
    EXPECT_TRUE(model_reads(s, 24, 48, std::string(33, ' ')));  // no statistics without records
}

TEST_P(MainScreen, ExitScreenCountsTheSavedProblems) {
    library.problem_count = 3;
    draw_exit_screen();
    auto s = screen();
    EXPECT_TRUE(model_reads(s, 10, 33, utf8_from_cp932(title_text()), PLAIN));
    EXPECT_TRUE(model_reads(s, 13, 26, "◆ 問題データ数　", GREEN));
    EXPECT_TRUE(model_reads(s, 13, 43, "  ３  ", PLAIN));
    EXPECT_TRUE(model_reads(s, 13, 49, "保存しました ◆", GREEN));
}

TEST_P(MainScreen, ExitScreenSaysGoodbyeWhenNothingWasSaved) {
    library.problem_count = 0;
    draw_exit_screen();
    EXPECT_TRUE(model_reads(screen(), 13, 26, "　　　　　　 ◆ またね ◆ 　　　　　", BRIGHT_MAGENTA));
}

// Another game filled the file to 999 while this run solved a new
// problem: the exit screen counts the 999 saved and, on a line of its own,
// this run's problem that could not be kept.
TEST_P(MainScreen, ExitScreenTellsWhatAFullFileCouldNotTake) {
    namespace fs = std::filesystem;
    // KEL.DAT is written by a relative name, so the test moves the whole process into the
    // temporary folder and must remember the way back.
    const fs::path home = fs::current_path();
    const TempFolder folder("kel-full");
    ASSERT_FALSE(folder.path.empty());
    fs::current_path(folder.path);
    // Binary mode keeps the CR LF exactly as written. Each line gets digits of its own, for
    // example 1000000005 for n = 5, and a record of 7 that agrees with the seven-digit solution.
    auto write_lines = [](int count) {
        std::ofstream out("KEL.DAT", std::ios::binary | std::ios::trunc);
        out << data_file_header() << "\r\n";
        for (int n = 1; n <= count; ++n) {
            char line[64];
            std::snprintf(line, sizeof line, "%3d, 7,%d,ABC       ,1234567\r\n", n, 1000000000 + n);
            out << line;
        }
    };
    write_lines(998);
    ASSERT_EQ(load_library(), LoadResult::OK);
    // Problems count from 1: after loading 998, the increment comes first and the new problem
    // takes slot 999.
    Problem& solved = library.problems[++library.problem_count];
    solved = Problem{"5678901234", 6, "OUR       ", "234567"};
    write_lines(999);  // as the other game left it
    // Memory and file now both hold 999 problems but differ in the last one: 5678901234 here,
    // 1000000999 in the file.
    const SaveResult saved = save_library();
    // Go back before the assertion, because a failing ASSERT leaves the test at once and later
    // tests would run in the temporary folder.
    fs::current_path(home);
    ASSERT_EQ(saved, SaveResult::OK);
    draw_exit_screen();
    auto s = screen();
    EXPECT_TRUE(model_reads(s, 13, 26, "◆ 問題データ数　９９９保存しました ◆"));
    EXPECT_TRUE(model_reads(s, 15, 26, "◆ 満杯で保存できなかった問題数　", BRIGHT_RED));
    EXPECT_TRUE(model_reads(s, 15, 59, "  １  ", PLAIN));
    EXPECT_TRUE(model_reads(s, 15, 65, " ◆", BRIGHT_RED));
    // The same lines on the English screens.
    capture.clear();
    settings.language = Language::ENGLISH;
    clear_screen();
    draw_exit_screen();
    auto e = screen();
    EXPECT_TRUE(model_reads(e, 13, 26, "◆ Problems saved 999  ◆             "));
    EXPECT_TRUE(model_reads(e, 15, 26, "◆ Not saved, the file was full: ", BRIGHT_RED));
    EXPECT_TRUE(model_reads(e, 15, 59, "   1  ", PLAIN));
    EXPECT_TRUE(model_reads(e, 15, 65, " ◆", BRIGHT_RED));
    EXPECT_TRUE(model_shows_no_japanese(e));
}

}  // namespace
