// End-to-end scenarios as read from their files under tests/e2e/scenarios/.
//
// A scenario file holds one directive a line ("#" starts a comment). Texts
// are in double quotes with the escapes \e \r \n \t \\ \" \xHH; {title}
// inside a text stands for the program's title line, and {n} (in the repeat
// forms only) for a problem number right-justified in three columns.
// {NAME} in a screen text stands for a text of the screens' table
// (screen_texts.tbl beside the scenarios: "text NAME "japanese" "english""
// lines, per screen) in the language of the run: a scenario that names one
// runs twice, in Japanese and in English (with "/E", or with the
// environment of an `english-env` line), and its English run also checks
// after every step, while the program runs, that no Japanese character is
// on the screen outside the banner and the board.
//
//   Before the start:
//     args "/L10" "/F"            the command line
//     english-env "LC_ALL=en"     how the English run asks for English, instead
//                                 of "/E"
//     locale "ja_JP.SJIS"         LANG, and a Shift-JIS terminal model; the
//                                 scenario is skipped where the machine lacks it
//     input-pipe                  standard input a pipe, not the terminal
//     no-background-erase         a terminal whose erase leaves its own
//                                 background (GNU screen), not the current one
//     dat "line"                  a line of the KEL.DAT fixture (CR LF added)
//     dat-repeat 998 "text {n}"   that many lines, numbered from 1
//   Steps (each waits for the output to settle and for its checks to hold):
//     start                       (implied by the first other step)
//     keys "text" <esc> <enter> <tab> <space> <up> <down> <left> <right> <bs>
//     hangup                      the terminal's master side is closed
//     signal TERM|INT|HUP|QUIT
//     close-input                 end of input on the pipe
//     exit CODE                   the program ends with this exit code
//     files-closed                no regular file is open in the program
//   Checks of the step before them:
//     expect ROW COL "text" [ATTR]      the screen reads the text there
//     expect-not ROW COL "text"
//     expect-attr ROW COL ATTR
//     saw ROW COL "text" [ATTR]         the text stood there at some moment
//     saw-attr ROW COL ATTR             during the step
//     cursor ROW COL                    the cursor stands there, shown, and the
//                                       attributes and the cursor's colour are
//                                       the terminal's own
//     typed-japanese                    a player typed Japanese (a name): the English
//                                       run's check skips the step's screen
//     on-black                          every cell in the game's colours, none
//                                       in the terminal's (model_all_on_black),
//                                       and the cursor in a colour of its own
//   KEL.DAT once the program has ended (byte for byte):
//     dat-after "line"   dat-after-repeat N "text {n}"
//     dat-after-same     (the fixture, unchanged)
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/settings.h"
#include "tests/support/terminal_model.h"

namespace kel {

enum class StepKind { START, KEYS, HANGUP, SIGNAL, CLOSE_INPUT, EXIT, FILES_CLOSED };
enum class CheckKind { EXPECT, EXPECT_NOT, EXPECT_ATTR, SAW, SAW_ATTR, CURSOR, ON_BLACK };

struct ScreenCheck {
    CheckKind kind = CheckKind::EXPECT;
    int row = 0;
    int column = 0;
    std::string text;  // UTF-8
    bool has_attr = false;
    Attr attr;             // as the UTF-8 form draws it
    Attr attr_as_written;  // as the Shift-JIS form sends it
    int line = 0;
};

struct Step {
    StepKind kind = StepKind::START;
    std::string bytes;  // KEYS
    int number = 0;     // SIGNAL: the signal; EXIT: the exit code
    std::vector<ScreenCheck> checks;
    bool typed_japanese = false;  // the English run's check skips its screen
    int line = 0;
};

enum class DatCheck { NONE, EXACT, SAME };

// A screen text in both languages.
struct ScreenTextPair {
    std::string japanese;  // UTF-8
    std::string english;
};

struct Scenario {
    std::string path;
    Language language = Language::JAPANESE;       // of the run the texts are read for
    std::map<std::string, ScreenTextPair> texts;  // the screens' table
    bool bilingual = false;                       // names a text of the table
    std::string english_env;                      // NAME=VALUE, or empty: "/E"
    std::vector<std::string> args;
    std::string locale;
    std::string locale_path;  // LOCPATH for the game, when the locale was built here
    bool input_pipe = false;
    bool no_background_erase = false;
    bool has_fixture = false;
    std::string fixture;  // CP932
    std::vector<Step> steps;
    DatCheck dat_check = DatCheck::NONE;
    std::string dat_after;  // CP932
};

// Reads a scenario from its text; false with `error` ("path:line: what")
// when a line is malformed. `path` names the scenario in messages. The
// screen texts are read for `scenario.language` and from `scenario.texts`.
bool parse_scenario_text(std::string_view text, const std::string& path, Scenario& scenario, std::string& error);
// The same, from the file at `path`, for a run in `language`, with the
// screens' table from screen_texts.tbl in the file's folder (when there).
bool parse_scenario(const std::string& path, Scenario& scenario, std::string& error,
                    Language language = Language::JAPANESE);

}  // namespace kel
