/*
 * Feeds short scenario texts straight to parse_scenario_text and compares the Scenario it fills,
 * or its error message, with the expected one. The bodies are held in memory, so no scenario file
 * is opened and no program started. Expected title lines come from the same title and CP932
 * helpers the program's texts use, so a reworded title does not break these tests.
 */
#include "tests/e2e/scenario_parser.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <string>

#include "terminal/screen.h"
#include "tests/support/cp932_text.h"

using namespace kel;

namespace {

// A helper that returns a value cannot use ASSERT_TRUE, so a failed parse is reported and the test
// goes on with a partly filled Scenario. Check the number of steps before indexing into them.
Scenario parsed(const std::string& text) {
    Scenario scenario;
    std::string error;
    EXPECT_TRUE(parse_scenario_text(text, "t.scn", scenario, error)) << error;
    return scenario;
}

TEST(ScenarioParser, ReadsSetUpStepsChecksAndTheFileAfterwards) {
    const Scenario s = parsed(
        "# a comment\n"
        "args \"/L10\" \"/F\"\n"
        "locale \"ja_JP.SJIS\"\n"
        "input-pipe\n"
        "dat \"※ {title}\"\n"
        "dat-repeat 2 \"{n}, 1\"   # trailing comment\n"
        "expect 8 5 \"★{title}\" BRIGHT_CYAN\n"
        "keys \"a\\e\\x41\\\\\\\"\" <up> <enter>\n"
        "saw-attr 24 5 ON_RED\n"
        "expect-not 1 1 \"x\"\n"
        "signal HUP\n"
        "exit 129\n"
        "dat-after-same\n");
    EXPECT_EQ(s.args, (std::vector<std::string>{"/L10", "/F"}));
    EXPECT_EQ(s.locale, "ja_JP.SJIS");
    EXPECT_TRUE(s.input_pipe);
    ASSERT_TRUE(s.has_fixture);
    // The dat and dat-repeat lines are joined in the order written, each ending in CR LF. Only {n}
    // is numbered: "{n}, 1" gives "  1, 1" and then "  2, 1".
    EXPECT_EQ(s.fixture, cp932_from_utf8("※ ") + std::string(title_text()) + "\r\n  1, 1\r\n  2, 1\r\n");
    EXPECT_EQ(s.dat_check, DatCheck::SAME);

    // The first check implies the start; every check belongs to the step before it.
    ASSERT_EQ(s.steps.size(), 4u);
    EXPECT_EQ(s.steps[0].kind, StepKind::START);
    ASSERT_EQ(s.steps[0].checks.size(), 1u);
    const ScreenCheck& title = s.steps[0].checks[0];
    EXPECT_EQ(title.text, "★" + utf8_from_cp932(title_text()));
    EXPECT_TRUE(title.has_attr);
    EXPECT_EQ(title.attr, BRIGHT_CYAN);
    EXPECT_EQ(title.line, 7);

    EXPECT_EQ(s.steps[1].kind, StepKind::KEYS);
    // The literal is split after \x1b because a hex escape takes every hex digit that follows, and
    // the A would be taken into it. The bytes are a, Esc, A (from \x41), a backslash and a quote,
    // then Esc [ A for <up> and CR for <enter>.
    EXPECT_EQ(s.steps[1].bytes, std::string("a\x1b") + "A\\\"" + "\x1b[A\r");
    ASSERT_EQ(s.steps[1].checks.size(), 2u);
    EXPECT_EQ(s.steps[1].checks[0].kind, CheckKind::SAW_ATTR);
    EXPECT_EQ(s.steps[1].checks[0].attr, ON_RED);
    EXPECT_EQ(s.steps[1].checks[1].kind, CheckKind::EXPECT_NOT);
    EXPECT_FALSE(s.steps[1].checks[1].has_attr);

    EXPECT_EQ(s.steps[2].kind, StepKind::SIGNAL);
    EXPECT_EQ(s.steps[2].number, SIGHUP);
    EXPECT_EQ(s.steps[3].kind, StepKind::EXIT);
    EXPECT_EQ(s.steps[3].number, 129);
    // Comment and set-up lines count too, so the twelfth line of the text is reported as 12.
    EXPECT_EQ(s.steps[3].line, 12);
}

TEST(ScenarioParser, AScenarioWithoutStepsStillStartsTheProgram) {
    // Neither line is a step, so the start must be added although nothing implies it.
    const Scenario s = parsed("args \"/L1\"\ndat-after-repeat 1 \"{n}\"\n");
    ASSERT_EQ(s.steps.size(), 1u);
    EXPECT_EQ(s.steps[0].kind, StepKind::START);
    EXPECT_EQ(s.dat_check, DatCheck::EXACT);
    EXPECT_EQ(s.dat_after, "  1\r\n");
}

// A text of the table is read in the language of the run, the title line
// too; the data file's lines stay Japanese. Naming one makes the scenario
// one for both languages.
TEST(ScenarioParser, TableTextsAreReadInTheLanguageOfTheRun) {
    const std::string text =
        "text MENU \"★メニュー\" \"★Menu\"\n"
        "english-env \"LC_ALL=en_US.UTF-8\"\n"
        "expect 8 5 \"{MENU} {title}\"\n"
        "keys \"１\"\n"
        "typed-japanese\n"
        "dat-after \"※ {title}\"\n";
    for (Language language : {Language::JAPANESE, Language::ENGLISH}) {
        Scenario s;
        // Set before parsing, since {MENU} and {title} are replaced while the text is read.
        s.language = language;
        std::string error;
        ASSERT_TRUE(parse_scenario_text(text, "t.scn", s, error)) << error;
        EXPECT_TRUE(s.bilingual);
        EXPECT_EQ(s.english_env, "LC_ALL=en_US.UTF-8");
        EXPECT_EQ(s.steps[0].checks[0].text,
                  (language == Language::ENGLISH ? "★Menu " : "★メニュー ") + utf8_from_cp932(title_text_in(language)));
        // The mark belongs to the step just before it, here the keys, and not to the start implied
        // by expect.
        EXPECT_FALSE(s.steps[0].typed_japanese);
        EXPECT_TRUE(s.steps[1].typed_japanese);
        EXPECT_EQ(s.dat_after, cp932_from_utf8("※ ") + std::string(title_text_in(Language::JAPANESE)) + "\r\n");
    }
    // Japanese written out in a check, or {title}, is not enough to ask for an English run.
    EXPECT_FALSE(parsed("expect 8 5 \"★メニュー {title}\"\n").bilingual);
}

TEST(ScenarioParser, AMalformedLineIsRefusedWithItsPlace) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"keys \"abc", "t.scn:1: unterminated text"},
        {"keys \"a\\q\"", "t.scn:1: unknown escape"},
        {"keys \"\\x4\"", "t.scn:1: \\x takes two hex digits"},
        {"keys \"\\xzz\"", "t.scn:1: \\x takes two hex digits"},
        {"keys <f13>", "t.scn:1: unknown key 'f13'"},
        {"keys up", "t.scn:1: unknown key 'up'"},
        {"keys", "t.scn:1: 'keys' without keys"},
        {"expect 8 5 \"x\"\nstart", "t.scn:2: 'start' must come first"},
        {"expect 8 \"x\"", "t.scn:1: malformed 'expect'"},
        {"expect-not 8 5 \"x\" PLAIN", "t.scn:1: malformed 'expect-not'"},
        {"expect 8 5 \"x\" PINK", "t.scn:1: unknown attribute PINK"},
        {"expect 99999999999 5 \"x\"", "t.scn:1: malformed 'expect'"},
        {"signal KILL", "t.scn:1: 'signal' takes TERM, INT, HUP or QUIT"},
        {"exit zero", "t.scn:1: 'exit' takes an exit code"},
        {"dat-repeat 3", "t.scn:1: 'dat-repeat' takes a count and a text"},
        {"\nwait 5", "t.scn:2: unknown directive 'wait'"},
        {"expect 8 5 \"{MENU}\"", "t.scn:1: no text {MENU} in the table"},
        {"text MENU \"x\"", "t.scn:1: 'text' takes a name, the Japanese and the English"},
        {"english-env \"LANG\"", "t.scn:1: 'english-env' takes one NAME=VALUE"},
        {"typed-japanese", "t.scn:1: 'typed-japanese' follows a step"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so no step or message from an earlier one can affect the result.
        Scenario scenario;
        std::string error;
        EXPECT_FALSE(parse_scenario_text(c.text, "t.scn", scenario, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

}  // namespace
