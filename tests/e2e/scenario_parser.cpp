/*
 * Turns the text of a scenario, one directive to a line, into a Scenario: how the game is to be
 * launched, the data file before and after, and a list of steps that carry their own screen
 * checks. Each line is split into tokens, and parse_line then acts on the first of them. The lines
 * build on each other: a check belongs to the step last added, and a {name} in a screen text is
 * replaced while its line is parsed, so language and text table have to be in place earlier.
 * Failures travel up as false with a message in `error`, to which path and line number are added
 * at the top.
 */
#include "tests/e2e/scenario_parser.h"

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "terminal/screen.h"
#include "tests/support/cp932_text.h"

namespace kel {

namespace {

// The search goes on behind the inserted text, so a `to` that contains `from` is not replaced
// again. `from` must not be empty: it would be found at every position and the loop would not end.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Pads with blanks to three places, 7 becoming "  7" and 42 " 42", so numbered lines keep one
// width up to 999; 1000 simply comes out wider.
std::string number3(int n) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%3d", n);
    return buffer;
}

// A screen text of the scenario, with the title line and the table's texts
// filled in for the language of the run; false with `error` for a name the
// table lacks.
bool screen_text(const std::string& text, Scenario& scenario, std::string& out, std::string& error) {
    // The title goes in first, since the loop below would look {title} up in the table and fail.
    // It is converted because the program's title is CP932 while the checks are compared as UTF-8.
    out = replace_all(text, "{title}", utf8_from_cp932(title_text_in(scenario.language)));
    for (std::size_t at = out.find('{'); at != std::string::npos; at = out.find('{', at)) {
        const std::size_t end = out.find('}', at);
        // An opening brace without a closing one is left in the text as it stands.
        if (end == std::string::npos) break;
        const std::string name = out.substr(at + 1, end - at - 1);
        const auto found = scenario.texts.find(name);
        if (found == scenario.texts.end()) return error = "no text {" + name + "} in the table", false;
        const std::string& shown =
            scenario.language == Language::ENGLISH ? found->second.english : found->second.japanese;
        out.replace(at, end + 1 - at, shown);
        // Stepping over the inserted text keeps braces inside a table text from being taken for
        // names themselves.
        at += shown.size();
        // Set only when a table text was really used; a text with no more than {title} in it does
        // not make the scenario bilingual.
        scenario.bilingual = true;
    }
    return true;
}

// A data-file line of the scenario as the program's CP932 bytes: the
// scenario's own text converted, the title line as the program has it.
std::string file_line(const std::string& text) {
    std::string out;
    std::size_t from = 0;
    // The title is already CP932, so it is copied between the converted pieces and must not pass
    // through cp932_from_utf8 itself. It is the Japanese one whatever language the run has.
    for (std::size_t at = text.find("{title}"); at != std::string::npos; at = text.find("{title}", from)) {
        out += cp932_from_utf8(text.substr(from, at - from));
        out += title_text_in(Language::JAPANESE);
        // 7 is the length of "{title}".
        from = at + 7;
    }
    out += cp932_from_utf8(text.substr(from));
    return out + "\r\n";
}

// One word or text of a line, without its quotes or angle brackets; the flags keep apart what
// would otherwise look alike, such as the key <up> and the typed letters "up".
struct Token {
    std::string text;
    bool quoted = false;
    bool named = false;  // <name>
};

// Appends the tokens of one line; a blank or comment line gives none and still succeeds. For
// example, keys "a#b" <enter> # go gives three tokens: keys, a quoted a#b and a named enter.
bool tokenize(std::string_view line, std::vector<Token>& tokens, std::string& error) {
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        // A comment starts only where a token could start; a '#' inside a text or a bare word is
        // an ordinary character.
        if (c == '#') break;
        Token token;
        if (c == '"') {
            token.quoted = true;
            for (++i;; ++i) {
                if (i >= line.size()) {
                    error = "unterminated text";
                    return false;
                }
                char d = line[i];
                if (d == '"') {
                    // Moves past the closing quote, so that the outer loop does not take it for
                    // the start of another text.
                    ++i;
                    break;
                }
                if (d != '\\') {
                    token.text += d;
                    continue;
                }
                if (++i >= line.size()) {
                    error = "lone backslash";
                    return false;
                }
                switch (line[i]) {
                    case 'e': token.text += '\x1b'; break;
                    case 'r': token.text += '\r'; break;
                    case 'n': token.text += '\n'; break;
                    case 't': token.text += '\t'; break;
                    case '\\': token.text += '\\'; break;
                    case '"': token.text += '"'; break;
                    case 'x': {
                        // Here `i` stands on the x, and both digits must still lie within the
                        // line. Exactly two are taken, unlike in C++, so \x411 is the letter A
                        // followed by the digit 1.
                        if (i + 2 >= line.size() || !std::isxdigit(static_cast<unsigned char>(line[i + 1])) ||
                            !std::isxdigit(static_cast<unsigned char>(line[i + 2]))) {
                            error = "\\x takes two hex digits";
                            return false;
                        }
                        token.text += static_cast<char>(std::stoi(std::string(line.substr(i + 1, 2)), nullptr, 16));
                        // Leaves `i` on the second digit; the loop's own ++i then goes on to the
                        // next character.
                        i += 2;
                        break;
                    }
                    default: error = "unknown escape"; return false;
                }
            }
        } else {
            std::size_t end = line.find_first_of(" \t", i);
            if (end == std::string::npos) end = line.size();
            token.text = std::string(line.substr(i, end - i));
            // The size test leaves "<>" a plain word, as there would be no name between the
            // brackets.
            if (token.text.size() > 2 && token.text.front() == '<' && token.text.back() == '>') {
                token.named = true;
                token.text = token.text.substr(1, token.text.size() - 2);
            }
            i = end;
        }
        tokens.push_back(std::move(token));
    }
    return true;
}

// Appends to `bytes` rather than replacing it, so that one step can gather several keys; an
// unknown name leaves it as it was.
bool key_bytes(const std::string& name, std::string& bytes) {
    static const std::pair<const char*, const char*> KEYS[] = {
        {"esc", "\x1b"},  {"enter", "\r"},    {"tab", "\t"},       {"space", " "},     {"bs", "\x7f"},
        {"up", "\x1b[A"}, {"down", "\x1b[B"}, {"right", "\x1b[C"}, {"left", "\x1b[D"},
    };
    for (const auto& [key, sequence] : KEYS) {
        if (name == key) {
            bytes += sequence;
            return true;
        }
    }
    return false;
}

// A colour by its name: as the UTF-8 form draws it, and as written (the
// Shift-JIS form).
bool attr_named(const std::string& name, Attr& attr, Attr& attr_as_written) {
    struct Named {
        const char* name;
        Attr utf8;
        Attr written;
    };
    static const Named ATTRS[] = {
        {"PLAIN", PLAIN, as_written::PLAIN},
        {"MAGENTA", MAGENTA, as_written::MAGENTA},
        {"GREEN", GREEN, as_written::GREEN},
        {"YELLOW", YELLOW, as_written::YELLOW},
        {"BRIGHT_WHITE", BRIGHT_WHITE, as_written::BRIGHT_WHITE},
        {"BRIGHT_RED", BRIGHT_RED, as_written::BRIGHT_RED},
        {"BRIGHT_BLUE", BRIGHT_BLUE, as_written::BRIGHT_BLUE},
        {"BRIGHT_MAGENTA", BRIGHT_MAGENTA, as_written::BRIGHT_MAGENTA},
        {"BRIGHT_GREEN", BRIGHT_GREEN, as_written::BRIGHT_GREEN},
        {"BRIGHT_YELLOW", BRIGHT_YELLOW, as_written::BRIGHT_YELLOW},
        {"BRIGHT_CYAN", BRIGHT_CYAN, as_written::BRIGHT_CYAN},
        {"ON_RED", ON_RED, as_written::ON_RED},
        {"ON_BLUE", ON_BLUE, as_written::ON_BLUE},
        {"ON_YELLOW", ON_YELLOW, as_written::ON_YELLOW},
        {"RED_REVERSED", RED_REVERSED, as_written::RED_REVERSED},
        {"BLUE_REVERSED", BLUE_REVERSED, as_written::BLUE_REVERSED},
        {"YELLOW_REVERSED", YELLOW_REVERSED, as_written::YELLOW_REVERSED},
    };
    // Both forms are set together or, for an unknown name, neither.
    for (const Named& a : ATTRS) {
        if (name == a.name) {
            attr = a.utf8;
            attr_as_written = a.written;
            return true;
        }
    }
    return false;
}

bool signal_named(const std::string& name, int& number) {
    if (name == "TERM") number = SIGTERM;
    else if (name == "INT") number = SIGINT;
    else if (name == "HUP") number = SIGHUP;
    else if (name == "QUIT") number = SIGQUIT;
    else return false;
    return true;
}

// Unquoted digits only, with no sign. The limit of nine digits keeps the value at 999999999 or
// less, so the std::stoi calls on such tokens cannot overflow a 32-bit int and throw.
bool is_number(const Token& t) {
    return !t.quoted && !t.text.empty() && t.text.size() <= 9 &&
        std::all_of(t.text.begin(), t.text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// One line of a scenario into `scenario`; false with `error` when malformed.
bool parse_line(const std::vector<Token>& t, int line, Scenario& scenario, std::string& error) {
    // The token list must not be empty; parse_scenario_text passes over lines without tokens.
    const std::string& word = t[0].text;
    // `n` counts the directive word too: count_is(2) means one argument.
    auto count_is = [&](std::size_t n) {
        if (t.size() == n) return true;
        error = "'" + word + "' takes " + std::to_string(n - 1) + " arguments";
        return false;
    };
    // A scenario that goes straight to another kind of step gets a default Step put in front of
    // it, so the start may be left unwritten. The reference is to the newest step, and callers
    // fill it in before adding another.
    auto add_step = [&](StepKind kind) -> Step& {
        if (scenario.steps.empty() && kind != StepKind::START) scenario.steps.push_back(Step{});
        Step step;
        step.kind = kind;
        step.line = line;
        scenario.steps.push_back(step);
        return scenario.steps.back();
    };
    // {n} becomes the running number from 1 before the line is converted: a count of 3 with "R{n}"
    // appends "R  1", "R  2" and "R  3", each ended by CR LF. A count of 0 appends nothing.
    auto repeat_lines = [&](std::string& into) {
        if (!count_is(3) || !is_number(t[1]) || !t[2].quoted) {
            error = "'" + word + "' takes a count and a text";
            return false;
        }
        int n = std::stoi(t[1].text);
        for (int i = 1; i <= n; ++i) into += file_line(replace_all(t[2].text, "{n}", number3(i)));
        return true;
    };

    if (word == "args") {
        for (std::size_t i = 1; i < t.size(); ++i) scenario.args.push_back(t[i].text);
    } else if (word == "text") {
        if (!count_is(4) || t[1].quoted || !t[2].quoted || !t[3].quoted)
            return error = "'text' takes a name, the Japanese and the English", false;
        // A later definition replaces an earlier one, so a scenario can override the shared table.
        // It has to stand above the checks that use the name, because they are filled in as they
        // are read.
        scenario.texts[t[1].text] = ScreenTextPair{t[2].text, t[3].text};
    } else if (word == "english-env") {
        if (!count_is(2) || !t[1].quoted || t[1].text.find('=') == std::string::npos)
            return error = "'english-env' takes one NAME=VALUE", false;
        scenario.english_env = t[1].text;
    } else if (word == "locale") {
        if (!count_is(2)) return false;
        scenario.locale = t[1].text;
    } else if (word == "input-pipe") {
        scenario.input_pipe = true;
    } else if (word == "no-background-erase") {
        scenario.no_background_erase = true;
    } else if (word == "dat") {
        if (!count_is(2) || !t[1].quoted) return error = "'dat' takes one text", false;
        // A flag of its own, because the fixture text can be empty and still be wanted, as after a
        // 'dat-repeat' with count 0.
        scenario.has_fixture = true;
        scenario.fixture += file_line(t[1].text);
    } else if (word == "dat-repeat") {
        scenario.has_fixture = true;
        return repeat_lines(scenario.fixture);
    } else if (word == "start") {
        // Steps and checks bring in the start by themselves when it is missing, so a 'start' below
        // them, or a second one, would be one start too many.
        if (!scenario.steps.empty()) return error = "'start' must come first", false;
        add_step(StepKind::START);
    } else if (word == "keys") {
        if (t.size() < 2) return error = "'keys' without keys", false;
        Step& step = add_step(StepKind::KEYS);
        // Texts and named keys are joined in order into the bytes of a single step: keys "N"
        // <enter> gives N and a carriage return. A bare word is refused, so a forgotten quote or
        // bracket is reported instead of typed.
        for (std::size_t i = 1; i < t.size(); ++i) {
            if (t[i].quoted) step.bytes += t[i].text;
            else if (!t[i].named || !key_bytes(t[i].text, step.bytes))
                return error = "unknown key '" + t[i].text + "'", false;
        }
    } else if (word == "hangup") {
        add_step(StepKind::HANGUP);
    } else if (word == "signal") {
        int number = 0;
        if (!count_is(2) || !signal_named(t[1].text, number))
            return error = "'signal' takes TERM, INT, HUP or QUIT", false;
        add_step(StepKind::SIGNAL).number = number;
    } else if (word == "close-input") {
        add_step(StepKind::CLOSE_INPUT);
    } else if (word == "exit") {
        if (!count_is(2) || !is_number(t[1])) return error = "'exit' takes an exit code", false;
        add_step(StepKind::EXIT).number = std::stoi(t[1].text);
    } else if (word == "files-closed") {
        add_step(StepKind::FILES_CLOSED);
    } else if (word == "expect" || word == "expect-not" || word == "saw" || word == "expect-attr" ||
               word == "saw-attr") {
        bool attr_only = word == "expect-attr" || word == "saw-attr";
        ScreenCheck check;
        check.kind = word == "expect" ? CheckKind::EXPECT
            : word == "expect-not"    ? CheckKind::EXPECT_NOT
            : word == "saw"           ? CheckKind::SAW
            : word == "expect-attr"   ? CheckKind::EXPECT_ATTR
                                      : CheckKind::SAW_ATTR;
        check.line = line;
        // Index of the colour name among the tokens: 3 after the row and column, 4 when a text
        // stands between. The colour is optional for 'expect' and 'saw', required for the two attr
        // forms and refused for 'expect-not'. So expect 8 5 "x" GREEN has five tokens and its
        // colour in t[4], while expect-attr 8 5 GREEN has four and its colour in t[3].
        std::size_t attr_at = attr_only ? 3 : 4;
        if (t.size() < attr_at || t.size() > attr_at + 1 || !is_number(t[1]) || !is_number(t[2]) ||
            (!attr_only && !t[3].quoted) || (attr_only && t.size() != attr_at + 1) ||
            (check.kind == CheckKind::EXPECT_NOT && t.size() != attr_at))
            return error = "malformed '" + word + "'", false;
        check.row = std::stoi(t[1].text);
        check.column = std::stoi(t[2].text);
        // No message is set here, as screen_text has already named the text it could not find.
        if (!attr_only && !screen_text(t[3].text, scenario, check.text, error)) return false;
        if (t.size() == attr_at + 1) {
            if (!attr_named(t[attr_at].text, check.attr, check.attr_as_written))
                return error = "unknown attribute " + t[attr_at].text, false;
            check.has_attr = true;
        }
        // Checks written before any step describe the screen after the start, so that step is made
        // for them to hang on.
        if (scenario.steps.empty()) add_step(StepKind::START);
        scenario.steps.back().checks.push_back(check);
    } else if (word == "typed-japanese") {
        // Unlike a check, this does not bring in a start step; it marks the step above it and is
        // an error without one.
        if (!count_is(1) || scenario.steps.empty()) return error = "'typed-japanese' follows a step", false;
        scenario.steps.back().typed_japanese = true;
    } else if (word == "on-black") {
        if (!count_is(1)) return error = "'on-black' takes nothing", false;
        ScreenCheck check;
        check.kind = CheckKind::ON_BLACK;
        check.line = line;
        if (scenario.steps.empty()) add_step(StepKind::START);
        scenario.steps.back().checks.push_back(check);
    } else if (word == "cursor") {
        if (!count_is(3) || !is_number(t[1]) || !is_number(t[2]))
            return error = "'cursor' takes a row and a column", false;
        ScreenCheck check;
        check.kind = CheckKind::CURSOR;
        check.line = line;
        check.row = std::stoi(t[1].text);
        check.column = std::stoi(t[2].text);
        if (scenario.steps.empty()) add_step(StepKind::START);
        scenario.steps.back().checks.push_back(check);
    } else if (word == "dat-after") {
        if (!count_is(2) || !t[1].quoted) return error = "'dat-after' takes one text", false;
        // 'dat-after' and 'dat-after-repeat' add to the same expected contents, so they can be
        // mixed, and their order in the scenario is the order of the lines in the file.
        scenario.dat_check = DatCheck::EXACT;
        scenario.dat_after += file_line(t[1].text);
    } else if (word == "dat-after-repeat") {
        scenario.dat_check = DatCheck::EXACT;
        return repeat_lines(scenario.dat_after);
    } else if (word == "dat-after-same") {
        scenario.dat_check = DatCheck::SAME;
    } else {
        return error = "unknown directive '" + word + "'", false;
    }
    return true;
}

}  // namespace

// Adds to `scenario` without clearing it: parse_scenario sets the language and the table's texts
// beforehand and counts on their being kept.
bool parse_scenario_text(std::string_view text, const std::string& path, Scenario& scenario, std::string& error) {
    scenario.path = path;
    int number = 1;
    for (std::size_t from = 0; from < text.size(); ++number) {
        std::size_t end = text.find('\n', from);
        // The last line may lack its newline; `from` then ends up one past the size, which ends
        // the loop.
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(from, end - from);
        from = end + 1;
        std::vector<Token> tokens;
        // The test for no tokens has to come before parse_line, which reads the first one
        // unchecked.
        if (!tokenize(line, tokens, error) || (!tokens.empty() && !parse_line(tokens, number, scenario, error))) {
            error = path + ":" + std::to_string(number) + ": " + error;
            return false;
        }
    }
    // After a success there is at least one step, even for an empty text.
    if (scenario.steps.empty()) scenario.steps.push_back(Step{});
    return true;
}

namespace {

// False only when the file cannot be opened, with `text` left alone; an empty file is a success
// with an empty text.
bool read_text(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    text = all.str();
    return true;
}

}  // namespace

bool parse_scenario(const std::string& path, Scenario& scenario, std::string& error, Language language) {
    scenario.language = language;
    std::string text;
    // The table lies beside the scenario: "a/b" leads to "a/screen_texts.tbl". Without a slash,
    // rfind gives npos and adding 1 wraps to 0, so the plain file name is used.
    const std::string table_path = path.substr(0, path.rfind('/') + 1) + "screen_texts.tbl";
    // The table may be absent; a {name} is then an error only if the scenario does not define it
    // itself. A table that is there but malformed fails the whole parse.
    if (read_text(table_path, text)) {
        // Parsed into a Scenario of its own, from which only the texts are taken, so the step that
        // parsing adds does not end up in front of the real scenario's steps.
        Scenario table;
        if (!parse_scenario_text(text, table_path, table, error)) return false;
        scenario.texts = table.texts;
    }
    if (!read_text(path, text)) return error = "cannot read " + path, false;
    return parse_scenario_text(text, path, scenario, error);
}

}  // namespace kel
