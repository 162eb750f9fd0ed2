/*
 * Checks the way from the program's arguments to its settings. command_tail joins the arguments
 * into one CP932 text, and parse_command_line reads the slash switches from it into the global
 * settings and empties the library. Dash options take a separate path: command_request and
 * unknown_option_text look at the argument words themselves. The tests are mostly tables, and
 * those that parse switches reset the shared state before each case, so that no switch carries
 * over to the next.
 */
#include "library/options.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "library/library.h"
#include "puzzle/board_view.h"
#include "terminal/screen.h"
#include "terminal/settings.h"
#include "terminal/sjis.h"
#include "terminal/timing.h"
#include "tests/support/screen_capture.h"

using namespace kel;

namespace {

// Gathers the three settings so that a case can compare them in one step; the table's braces fill
// them in this order.
struct Switches {
    bool colour_backgrounds;
    std::int32_t units_per_second;
    bool block_redraw;
    bool operator==(const Switches&) const = default;
};

// Lets a failed comparison print the settings by name. It stands in the same namespace as
// Switches, which is how the test library finds it.
std::ostream& operator<<(std::ostream& out, const Switches& s) {
    return out << "{colour " << s.colour_backgrounds << ", units " << s.units_per_second << ", block " << s.block_redraw
               << "}";
}

}  // namespace

TEST(Options, CommandLineTable) {
    struct Case {
        std::string tail;
        Switches expected;
    };
    // Only the "/" and the letter after it, in either case, make a switch, so "/Fast" is "/F". The
    // count must follow the "L" directly, and a later "/Lx" without a number leaves an earlier 200
    // alone. The large values would show a 32-bit wrap: 4294967396 would turn into 100, and
    // -4294967000 into 296.
    const Case cases[] = {
        {"", {true, 0, false}},
        {"/L350", {true, 350, false}},
        {" /l350", {true, 350, false}},
        {"/L 350", {true, 0, false}},
        {"/L0", {true, 0, false}},
        {"/L", {true, 0, false}},
        {"/Lx", {true, 0, false}},
        {"/L-5", {true, -5, false}},
        {"/L" + std::string("１２"_sj), {true, 12, false}},
        // Past the bound the bound, however large, and no wrap to a
        // smaller count or a negative one.
        {"/L1000000", {true, MAX_UNITS_PER_SECOND, false}},
        {"/L1000001", {true, MAX_UNITS_PER_SECOND, false}},
        {"/L10000000", {true, MAX_UNITS_PER_SECOND, false}},
        {"/L4294967396", {true, MAX_UNITS_PER_SECOND, false}},
        {"/L99999999999", {true, MAX_UNITS_PER_SECOND, false}},
        {"/L" + std::string(200, '9'), {true, MAX_UNITS_PER_SECOND, false}},
        {"/L-4294967000", {true, INT32_MIN, false}},
        {"/Fast", {false, 0, false}},
        {"/Off", {true, 0, true}},
        {"/f /o", {false, 0, true}},
        {"/F,/O", {false, 0, true}},
        {"/O /F", {false, 0, true}},
        {std::string("/F　/O"_sj), {false, 0, true}},
        {"/L100 /L200 /Lx", {true, 200, false}},
        {"/X -F F /", {true, 0, false}},
        // Two characters make the switch, a double-byte one counting as one:
        // "／F" is not "/F".
        {std::string("／F /L"_sj), {true, 0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        reset_library_state();
        settings.colour_backgrounds = false;  // the command line makes it true first
        // Starts as false so that a true afterwards can only come from the parse.
        settings.settle_wait = false;
        // A count other than 0, to show that reading the command line also empties the library.
        library.problem_count = 5;
        parse_command_line(c.tail);
        // The extra parentheses are needed: without them the macro would take the commas inside
        // the braces as separators between its arguments.
        EXPECT_EQ((Switches{settings.colour_backgrounds, settings.units_per_second, settings.block_redraw}),
                  c.expected);
        EXPECT_EQ(settings.settle_wait, settings.colour_backgrounds) << "\"/F\" also ends the settle wait";
        EXPECT_EQ(library.problem_count, 0);
    }
}

// "/S" (the fewest moves after a solve) changes nothing else.
TEST(Options, SwitchSShowsTheFewestMoves) {
    const std::pair<std::string, bool> cases[] = {
        {"", false}, {"/S", true}, {"/s", true}, {"/Short /F", true}, {"/L100,/s", true}, {"S /X -S", false},
    };
    for (const auto& [tail, shown] : cases) {
        SCOPED_TRACE(tail);
        reset_library_state();
        parse_command_line(tail);
        EXPECT_EQ(settings.show_fewest, shown);
        // None of these tails holds "/O", so block_redraw has to stay off.
        EXPECT_FALSE(settings.block_redraw);
    }
}

// "/E" asks for the English screens, read by the same rule as the other
// switches both before the first screen and with them; nothing else
// changes, and without it the language stays as the locale chose it.
TEST(Options, SwitchEAsksForEnglish) {
    const std::pair<std::string, bool> cases[] = {
        {"", false},          {"/E", true},   {"/e", true},     {"/English /F", true},
        {"/L100,/e", true},   {"E /X -E", false}, {std::string("／E"_sj), false}, {"/S /O", false},
    };
    for (const auto& [tail, english] : cases) {
        SCOPED_TRACE(tail);
        reset_library_state();
        // Asked before the parse, as the answer must come from the text alone and not from the
        // settings.
        EXPECT_EQ(english_switch_given(tail), english);
        parse_command_line(tail);
        EXPECT_EQ(settings.language, english ? Language::ENGLISH : Language::JAPANESE);
        // A neighbouring "/L100" still has to be read, whether it stands before or after the
        // language switch.
        EXPECT_EQ(settings.units_per_second, tail.find("/L100") != std::string::npos ? 100 : 0);
    }
    reset_library_state();
    // Unlike colour_backgrounds, which the parse first sets back to true, the language is left
    // alone when no "/E" is given.
    settings.language = Language::ENGLISH;  // from the locale
    parse_command_line("/F");
    EXPECT_EQ(settings.language, Language::ENGLISH);
}

namespace {

// Builds an argc and argv as main receives them, with the program name first and a null pointer
// last. argv points into words, so a copy of this object would still point at the strings of the
// one it was copied from.
struct Arguments {
    std::vector<std::string> words;
    std::vector<char*> argv;
    explicit Arguments(std::vector<std::string> w) : words(std::move(w)) {
        // This must come before the pointers are taken: inserting moves the strings, and pointers
        // taken earlier would no longer match them.
        words.insert(words.begin(), "kel");
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
    }
    // Counts the words with the program name, but not the closing null pointer, which is in argv
    // only.
    int argc() const { return static_cast<int>(words.size()); }
};

}  // namespace

TEST(Options, CommandTailIsTheArgumentsInCp932UpTo127Bytes) {
    struct Case {
        std::vector<std::string> args;
        OutputForm form;
        std::string expected;
    };
    const std::string a100(100, 'a');
    // The program name is left out and the arguments are joined by single spaces. The limit counts
    // CP932 bytes: 100 + 1 + 26 = 127. After 125 letters the two bytes of "あ" just fit; after 126
    // they would make 128, so the whole character is dropped.
    const Case cases[] = {
        {{}, OutputForm::UTF8, ""},
        {{"/L350", "/F"}, OutputForm::UTF8, "/L350 /F"},
        {{a100, a100}, OutputForm::UTF8, a100 + " " + std::string(26, 'a')},
        // Full-width forms typed in a UTF-8 locale become the CP932 the
        // switches are read in; a Shift-JIS locale's bytes stay as they are.
        {{"/L１０００", "/f"}, OutputForm::UTF8, "/L" + std::string("１０００"_sj) + " /f"},
        {{"/L1000　/F"}, OutputForm::UTF8, std::string("/L1000　/F"_sj)},
        {{std::string("/L１２"_sj)}, OutputForm::SHIFT_JIS, std::string("/L１２"_sj)},
        // No CP932 form, or no UTF-8 at all: one "?" each.
        {{"é\xff😀\xe3\x81", "x"}, OutputForm::UTF8, "???? x"},
        // The cut never leaves half a character.
        {{std::string(126, 'a') + "あ"}, OutputForm::UTF8, std::string(126, 'a')},
        {{std::string(125, 'a') + "あ"}, OutputForm::UTF8, std::string(125, 'a') + std::string("あ"_sj)},
    };
    for (const Case& c : cases) {
        Arguments args(c.args);
        EXPECT_EQ(command_tail(args.argc(), args.argv.data(), c.form), c.expected) << args.argc();
    }
}

TEST(Options, FullWidthSwitchesWorkFromAUtf8CommandLine) {
    reset_library_state();
    // A single argument holding two switches. The full-width space separates them only once the
    // text has been converted, so this runs both steps in their real order.
    Arguments args({"/L１０００　/O"});
    parse_command_line(command_tail(args.argc(), args.argv.data(), OutputForm::UTF8));
    EXPECT_EQ(settings.units_per_second, 1000);
    EXPECT_TRUE(settings.block_redraw);
}

TEST(Options, RequestsAreWholeArgumentsAndTheFirstCounts) {
    struct Case {
        std::vector<std::string> args;
        CommandRequest expected;
    };
    // The first word that counts as an option decides, and later ones are not looked at. An option
    // is a "--" with more behind it or a "-" followed by a letter. Unlike the switches, it must
    // match in full and in its exact case, so "--helpme" and "-H" are unknown.
    const Case cases[] = {
        {{}, CommandRequest::PLAY},
        {{"/F", "--help"}, CommandRequest::HELP},
        {{"-h"}, CommandRequest::HELP},
        {{"--version", "--help"}, CommandRequest::VERSION},
        // Not options: switches, plain words, a dash without a letter.
        {{"/h", "/--help", "help", "x--y", "-", "-5", "-/F", "－－help"}, CommandRequest::PLAY},
        {{"--helpme"}, CommandRequest::UNKNOWN_OPTION},
        {{"/F", "--verison"}, CommandRequest::UNKNOWN_OPTION},
        {{"-H"}, CommandRequest::UNKNOWN_OPTION},
        {{"-version"}, CommandRequest::UNKNOWN_OPTION},
        {{"-hx"}, CommandRequest::UNKNOWN_OPTION},
        // "--" ends the options.
        {{"--"}, CommandRequest::PLAY},
        {{"/F", "--", "--help", "--bogus", "-x"}, CommandRequest::PLAY},
        {{"--version", "--"}, CommandRequest::VERSION},
        {{"--help", "--bogus"}, CommandRequest::HELP},
        {{"--bogus", "--version"}, CommandRequest::UNKNOWN_OPTION},
    };
    for (const Case& c : cases) {
        Arguments args(c.args);
        // c is a reference into the table, so its address minus the start of the table gives the
        // number of the case.
        EXPECT_EQ(command_request(args.argc(), args.argv.data()), c.expected) << "case " << &c - cases;
    }
    for (std::string_view line : {usage_text(), version_text()}) {
        std::size_t start = 0;
        while (start < line.size()) {
            const std::size_t end = line.find('\n', start);
            // Has to stop the test here: with no line end found, end + 1 would wrap to 0 and the
            // loop would start over without end.
            ASSERT_NE(end, std::string_view::npos);
            // The length is in bytes and leaves out the line end.
            EXPECT_LE(end - start, 80u) << line.substr(start, end - start);
            start = end + 1;
        }
    }
    // The pieces are joined at compile time, so KEL_VERSION has to be a string literal.
    EXPECT_EQ(version_text(), "kel " KEL_VERSION "\n");
}

TEST(Options, TheUnknownOptionsLineNamesTheFirstOneSafely) {
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    // The text is empty unless an unknown option comes first: a "--version" before "--bogus" has
    // already decided, and words behind "--" are not options. Bytes outside printable ASCII are
    // written as a backslash, "x" and two capital hex digits, so 0x1B becomes "\x1B".
    const Case cases[] = {
        {{"/F", "--verison", "-x"}, "kel: unknown option --verison (kel --help shows the usage)\n"},
        {{"-x"}, "kel: unknown option -x (kel --help shows the usage)\n"},
        // No escape sequence or 8-bit byte of the word reaches the terminal.
        {{"--\x1b]2;t\x07\xe3\x81\x82"},
         "kel: unknown option --\\x1B]2;t\\x07\\xE3\\x81\\x82 (kel --help shows the usage)\n"},
        {{"/F", "--version", "--bogus"}, ""},
        {{"/X", "-5"}, ""},
        {{"--", "--bogus"}, ""},
        {{"-x", "--"}, "kel: unknown option -x (kel --help shows the usage)\n"},
    };
    for (const Case& c : cases) {
        Arguments args(c.args);
        EXPECT_EQ(unknown_option_text(args.argc(), args.argv.data()), c.expected) << "case " << &c - cases;
    }
}
