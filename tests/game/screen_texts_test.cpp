// Every screen in both languages: per screen a table of its texts, each
// with its place, its Japanese and its English and its colour, checked on
// the screen the real drawing leaves (or at the key wait it stands at).
// The English screens hold no Japanese character outside the banner and
// the board.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/completion.h"
#include "game/main_loop.h"
#include "game/menus.h"
#include "game/play.h"
#include "game/way_out.h"
#include "library/data_file.h"
#include "library/library.h"
#include "library/problem_entry.h"
#include "library/records_table.h"
#include "puzzle/board_view.h"
#include "puzzle/play_state.h"
#include "terminal/screen.h"
#include "terminal/screen_image.h"
#include "terminal/settings.h"
#include "tests/game/main_screen.h"
#include "tests/library/library_fixture.h"
#include "tests/support/cp932_text.h"
#include "tests/support/key_script.h"
#include "tests/support/screen_capture.h"

using namespace kel;

namespace {

// Lies below every index into the key waits, which start at 0, so it cannot be taken for one of
// them.
constexpr int FINAL = -1;  // the screen once the drawing is done

// A text of a screen: where it stands, in which colour (or any), at which
// key wait (0 for the first, read narrow) or at the end (read in both
// widths).
struct ShownText {
    // Rows and columns count from 1, as the terminal counts them.
    int row;
    int column;
    std::string japanese;
    // Blanks at the end belong to the text: they check that those columns really are empty, for
    // instance after a longer text stood there.
    std::string english;
    // Without a value only the characters are compared and the colour is left open.
    std::optional<Attr> attr = std::nullopt;
    // An index into the run's at_waits: 0 is the screen before the first key, 1 the screen after
    // the first key has been dealt with, and so on.
    int moment = FINAL;
};

// One run of the real code. Each string in keys is handed over at one key wait, so "NN\r" is three
// key presses at a single wait, and an empty list means the drawing must end without asking for a
// key.
struct ScreenCase {
    const char* name;
    std::function<void()> draw;
    std::vector<std::string> keys;
    std::vector<ShownText> texts;
};

// The main screen of two problems: problem 1 solved by ANN in 5 moves,
// problem 2 the open problem and current.
void draw_main_screen() {
    // Problem 1 alone has a record, so the statistics read ave. 5.000 and 5/1: five moves over one
    // solved problem.
    add_problem("2345678901", 5, "ANN       ", "23456");
    add_problem("6482019375");
    // Problem 2 becomes the current line on row 13 and the top of the list on row 15, which puts
    // problem 1 on row 16.
    draw_main_screen_at(2);
}

// The table is built once, on the first call, and shared by both languages. Anything that depends
// on the language or on game state must therefore happen inside a draw function, which runs after
// the test has reset the state and set the language. A text fetched while the table is built would
// keep the language of that moment.
const std::vector<ScreenCase>& screen_cases() {
    static const std::vector<ScreenCase> cases = {
        {"main menu",
         [] {
             draw_main_screen();
             main_menu();
         },
         {"\r"},
         {
             {8, 5, "★メニュー        [ENTER]...ゲームスタート      [↓]...問題をえらぶ  ",
              "★Menu            [ENTER]...Start the game      [↓]...Pick a problem", BRIGHT_CYAN},
             {11, 55, "| 番号 |記録|問題／名前|", "|  No. |Best|Prob./Name|", BRIGHT_MAGENTA},
             {13, 56, "  ２  |なし|6482019375", "   2  |none|6482019375"},
             {15, 56, "  ２  |なし|6482019375", "   2  |none|6482019375"},
             {16, 56, "  １  | ５ |ANN       ", "   1  |  5 |ANN       "},
             // The hint's last space lies under the title.
             {24, 5, "[ESC]...終わり       ", "[ESC]...Quit         ", PLAIN},
             {24, 26, "ＫＥＬ v", "KEL v", BRIGHT_BLUE},
             {24, 58, "ave. 5.000     5/1", "ave. 5.000     5/1"},
         }},
        {"problem menu",
         [] {
             // Esc leaves the problem menu without a choice, so the run ends after one key, and
             // the heading is read from the screen left behind.
             draw_main_screen();
             problem_menu();
         },
         {"\x1b"},
         {
             {8, 5, "★問題メニュー    [ENTER]...決定    [←],[↑],[↓],[→]...ほかの問題 ",
              "★Problem menu    [ENTER]...Choose  [←],[↑],[↓],[→]...Browse     ", BRIGHT_MAGENTA},
         }},
        {"play and the quit question",
         [] {
             // Three keys give three waits: moment 0 shows no moves, moment 1 shows the 7 in the
             // history, and moment 2 shows the question raised by the first Esc. The second Esc
             // ends the play.
             draw_main_screen();
             (void)play_problem();
         },
         {"7", "\x1b", "\x1b"},
         {
             {8, 5, "★リバース位置（", "★Reverse: keys ", BRIGHT_CYAN},
             {8, 21, "２", "2 ", BRIGHT_YELLOW},
             {8, 23, "〜", "to", BRIGHT_CYAN},
             {8, 25, "０", " 0", BRIGHT_YELLOW},
             {8, 27, "）をキー入力してください。    ［←］位置［→］  ", " (0 for all ten)              [←] cursor [→]  ",
              BRIGHT_CYAN},
             {24, 5, "  リバース  ０ 回    [", "  Moves      0       [", std::nullopt, 0},
             {24, 5, "  リバース  １ 回    [7", "  Moves      1       [7", std::nullopt, 1},
             {24, 5, "★とちゅうでやめますか？         [ESC]...やめる    [ENTER]...続ける       ",
              "★Stop this play?                [ESC]...Stop      [ENTER]...Go on        ", BRIGHT_YELLOW, 2},
         }},
        {"counter line of a trace, and over the limit",
         [] {
             // A local state is enough, because both functions draw the state they are given and
             // not the global play.
             PlayState s;
             s.move_count = 12;
             draw_counter_line(s, false);
             // Only the history field is drawn again below with 21 moves, so the counter at column
             // 16 still reads 12 at the end.
             s.move_count = 21;
             s.over_limit = true;
             s.off_trace_depth = 1;
             draw_history_field(s, true);
         },
         {},
         {
             {24, 5, "  トレース ", "  Trace    ", BRIGHT_RED},
             {24, 16, "１２", " 12 ", BRIGHT_WHITE},
             {24, 20, "回", "  ", BRIGHT_RED},
             {24, 22, "     ★ 回数オーバー ★   ", "     ★ Too many moves ★ ", BRIGHT_RED},
         }},
        {"completion with a new record",
         [] {
             // The problem has no record yet, so finishing it in any number of moves is a new
             // record and the name is asked for. The name comes in two parts so that moment 1
             // falls in the middle of typing, while the line under the field is still there; by
             // the end 42 blanks have replaced it.
             add_problem("2345678901");
             library.current_problem = 1;
             page_top = 1;
             // complete_problem works from the finished play in the globals, so the five moves are
             // set directly instead of being played.
             play.move_count = 5;
             play.history = "23456";
             complete_problem();
         },
         {"A", "NN\r"},
         {
             {24, 5, "★ おめでとう ★  ", "★ Well done! ★  ", BRIGHT_MAGENTA},
             {24, 23, " ５ ", "  5 ", BRIGHT_WHITE},
             {24, 27, "回   ", "moves", BRIGHT_MAGENTA},
             {24, 32, "  新記録！！ ", "  New record!", ON_RED},
             {8, 5, "★スコアに名前を記録します => [", "★Your name for the record => [", BRIGHT_MAGENTA},
             {8, 36, "ANN       ]", "ANN       ]"},
             {9, 5, "￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣￣", std::string(42, '-'), BRIGHT_RED, 1},
             {9, 5, "　　　　　　　　　　　　　　　　　　　　　", std::string(42, ' '), PLAIN},
             {15, 56, "  １  | ５ |ANN       ", "   1  |  5 |ANN       "},
         }},
        {"completion without a record, the fewest moves shown",
         [] {
             // One move only equals the stored record of 1. That is no new record, so no name is
             // asked for and the case needs no keys.
             settings.show_fewest = true;
             add_problem("2134567890", 1, "BOB       ", "2");
             library.current_problem = 1;
             page_top = 1;
             play.move_count = 1;
             play.history = "2";
             complete_problem();
         },
         {},
         {
             {24, 45, "最短", "Min:", BRIGHT_YELLOW},
             {24, 49, " １ ", "  1 ", BRIGHT_WHITE},
             {24, 53, "回！", "  OK", BRIGHT_YELLOW},
         }},
        {"problem entry",
         [] {
             // Both digits arrive at the first wait, so moment 1 shows them in the field before
             // Esc leaves the entry.
             add_problem("2345678901");
             enter_problem();
         },
         {"12", "\x1b"},
         {
             {24, 5, "◆問題を入力してください => [12        ]   ", "◆Type in a problem      => [12        ]   ",
              std::nullopt, 1},
         }},
        {"problem entry: 0 at an end",
         [] { show_entry_error(EntryError::ZERO_AT_END); },
         {},
         {{24, 5, "※エラー※　0を両端には置けません。     ", "※ Error ※ 0 cannot be at either end.  ", BRIGHT_YELLOW}}},
        {"problem entry: a digit twice",
         [] { show_entry_error(EntryError::REPEATED_DIGIT); },
         {},
         {{24, 5, "※エラー※　同じ数字が２つあります。　　", "※ Error ※ A digit appears twice.      ", BRIGHT_YELLOW}}},
        {"problem entry: not ten digits",
         [] { show_entry_error(EntryError::BAD_SEQUENCE); },
         {},
         {{24, 5, "※エラー※　数列が異常です。　　　　　　", "※ Error ※ That is not ten digits.     ", BRIGHT_YELLOW}}},
        {"problem entry: the library full",
         [] { show_entry_error(EntryError::LIBRARY_FULL); },
         {},
         {{24, 5, "※エラー※　問題データが満杯です。　　　", "※ Error ※ The library is full.        ", BRIGHT_YELLOW}}},
        {"key help of the main menu",
         [] {
             // The "?" opens the help, seen at moment 1, "x" closes it, and Enter then leaves the
             // main menu so that the run can finish.
             draw_main_screen();
             main_menu();
         },
         {"?", "x", "\r"},
         {
             {3, 5, "★キーの説明", "★Key help  ", BRIGHT_YELLOW, 1},
             {3, 19, "メニュー  main menu", "Main menu          ", BRIGHT_CYAN, 1},
             {6, 5, "Enter", "Enter", BRIGHT_CYAN, 1},
             // The English screen has no Japanese column: its English stands there.
             {6, 18, "ゲームスタート", "start the game", std::nullopt, 1},
             {6, 47, "start the game", "              ", std::nullopt, 1},
             {18, 5, "?", "?", BRIGHT_CYAN, 1},
             {18, 18, "このキーの説明", "this help     ", std::nullopt, 1},
             {21, 5, "何かキーを押すともどります。  Any key goes back.",
              "Press any key to go back.                       ", BRIGHT_GREEN, 1},
         }},
        {"key help of the problem menu",
         [] {
             // The same way through the help, but this menu is left with Esc.
             draw_main_screen();
             problem_menu();
         },
         {"?", "x", "\x1b"},
         {
             {3, 19, "問題メニュー  problem menu", "Problem menu              ", BRIGHT_CYAN, 1},
             {8, 18, "前のページ・次のページ", "newer page, older page", std::nullopt, 1},
         }},
        {"key help of play",
         [] {
             // Closing the help returns to the play, which takes two Escs to stop: one for the
             // question and one to answer it.
             draw_main_screen();
             (void)play_problem();
         },
         {"?", "x", "\x1b", "\x1b"},
         {
             {3, 19, "プレイ中  while playing", "While playing          ", BRIGHT_CYAN, 1},
             {8, 5, "同じ数字", "Same key", BRIGHT_CYAN, 1},
             {8, 18, "直前の手を取り消す", "the same position again: take back", std::nullopt, 1},
         }},
        {"the window's notice",
         [] { put_text(window_notice_text(20, 60)); },
         {},
         {
             {1, 1, "画面が小さすぎます", "Window too small  "},
             {2, 1, "必要 80x24 / 今 60x20", "need 80x24, now 60x20"},
             {3, 1, "Window too small", "                "},
             {4, 1, "need 80x24, now 60x20", "                     "},
         }},
        {"the data file's error lines",
         [] {
             // Each message gets a row of its own, so that the four can be told apart by their
             // place.
             int row = 1;
             for (std::string_view line :
                  {load_error_text(), load_error_text(LoadResult::TOO_MANY_FILES),
                   save_error_text(SaveResult::PATH_NOT_FOUND), save_error_text(SaveResult::CREATE_FAILED)}) {
                 locate(row++, 1);
                 put_text(line);
             }
         },
         {},
         {
             {1, 1, "オープンされていないファイルをアクセスしました。",
              "KEL.DAT could not be read.                      "},
             {2, 1, "ディスク上の総ファイル数が限界です。", "Too many files are open.            "},
             {3, 1, "パス名が誤りです。", "The path is wrong."},
             {4, 1, "ファイルの生成に異常が有ります。", "KEL.DAT could not be written.   "},
         }},
        {"exit screen",
         [] {
             // The exit screen takes its number from problem_count, so no problems need to be
             // stored. Two digits check that the number is centred in its six columns.
             library.problem_count = 12;
             draw_exit_screen();
         },
         {},
         {
             {13, 26, "◆ 問題データ数　", "◆ Problems saved", GREEN},
             {13, 43, " １２ ", "  12  ", PLAIN},
             {13, 49, "保存しました ◆", "◆             ", GREEN},
         }},
        {"exit screen with nothing kept",
         [] {
             // A count of zero selects the farewell line in place of the number.
             library.problem_count = 0;
             draw_exit_screen();
         },
         {},
         {
             {13, 26, "　　　　　　 ◆ またね ◆ 　　　　　", "             ◆ See you! ◆         ", BRIGHT_MAGENTA},
         }},
    };
    return cases;
}

// Runs once per language. The reset afterwards keeps the language set here from reaching other
// tests in the same program.
class ScreenTexts : public ::testing::TestWithParam<Language> {
protected:
    void SetUp() override { reset_game_state(); }
    void TearDown() override { reset_game_state(); }
};

// The result becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores, and it must differ between the parameters.
std::string language_name(const ::testing::TestParamInfo<Language>& info) {
    return info.param == Language::ENGLISH ? "English" : "Japanese";
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ScreenTexts, ::testing::Values(Language::JAPANESE, Language::ENGLISH),
                         language_name);

TEST_P(ScreenTexts, EveryScreenShowsItsTextsInItsLanguage) {
    const bool english = GetParam() == Language::ENGLISH;
    // All screens share one test, so the trace with the case's name is what tells in a failure
    // message which screen was wrong.
    for (const ScreenCase& c : screen_cases()) {
        SCOPED_TRACE(c.name);
        // Each case starts from a clean state, since the one before it leaves problems and a play
        // behind. The language is set after the reset so that the reset cannot undo it.
        reset_game_state();
        settings.language = GetParam();
        // The screen is drawn once and its output replayed for each width below, so both widths
        // judge the same bytes.
        const ScriptedRun run = run_with_keys(c.draw, c.keys);
        EXPECT_TRUE(run.finished);
        for (AmbiguousWidth width : {AmbiguousWidth::NARROW, AmbiguousWidth::WIDE}) {
            SCOPED_TRACE(width_name(width));
            const TerminalModel final_screen = run_screen(run, width);
            for (const ShownText& t : c.texts) {
                const std::string& text = english ? t.english : t.japanese;
                // An ASSERT, because the next line indexes at_waits with this number and must not
                // be reached when the run had fewer waits. The size is cast to int so that FINAL,
                // -1, passes as smaller; compared as unsigned it would become a huge number.
                ASSERT_LT(t.moment, static_cast<int>(run.at_waits.size()));
                // Screens at key waits exist in the narrow reading only, so both passes of the
                // width loop check the same one.
                const TerminalModel& s = t.moment == FINAL ? final_screen : run.at_waits[t.moment];
                if (t.attr) EXPECT_TRUE(model_reads(s, t.row, t.column, text, *t.attr));
                else EXPECT_TRUE(model_reads(s, t.row, t.column, text));
            }
            if (english) {
                // This looks at the whole screen and not just the places in the table, so a
                // Japanese text that no entry lists is found as well. The screens at the key waits
                // are searched too, because help pages and questions are gone by the end.
                EXPECT_TRUE(model_shows_no_japanese(final_screen));
                for (const TerminalModel& s : run.at_waits) EXPECT_TRUE(model_shows_no_japanese(s));
            }
        }
    }
}

}  // namespace
