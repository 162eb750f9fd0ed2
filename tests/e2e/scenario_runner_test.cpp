// End-to-end scenarios: the real program in a pseudo-terminal, in a folder
// of its own, driven by a script of keys read from a file under
// tests/e2e/scenarios/; its screen is read through the terminal model, in
// both ambiguous-width readings, and its KEL.DAT checked afterwards.
//
// A scenario file holds one directive a line ("#" starts a comment). Texts
// are in double quotes with the escapes \e \r \n \t \\ \" \xHH; {title}
// inside a text stands for the program's title line, and {n} (in the repeat
// forms only) for a problem number right-justified in three columns.
//
//   Before the start:
//     args "/L10" "/F"            the command line
//     locale "ja_JP.SJIS"         LANG, and a Shift-JIS terminal model; the
//                                 scenario is skipped where the machine lacks it
//     input-pipe                  standard input a pipe, not the terminal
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
//   KEL.DAT once the program has ended (byte for byte):
//     dat-after "line"   dat-after-repeat N "text {n}"
//     dat-after-same     (the fixture, unchanged)
//
// Every scenario also checks that the folder holds nothing but KEL.DAT at
// the end: no temporary file is left behind.
#include <dirent.h>
#include <locale.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/screen.h"
#include "tests/e2e/pty_session.h"
#include "tests/support/cp932_text.h"
#include "tests/support/terminal_model.h"

using namespace kel;

namespace {

// ---------------------------------------------------------------- texts

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string number3(int n) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%3d", n);
    return buffer;
}

// A screen text of the scenario, with the title line filled in.
std::string screen_text(const std::string& text) {
    return replace_all(text, "{title}", utf8_from_cp932(title_text()));
}

// A data-file line of the scenario as the program's CP932 bytes: the
// scenario's own text converted, the title line as the program has it.
std::string file_line(const std::string& text) {
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = text.find("{title}"); at != std::string::npos; at = text.find("{title}", from)) {
        out += cp932_from_utf8(text.substr(from, at - from));
        out += title_text();
        from = at + 7;
    }
    out += cp932_from_utf8(text.substr(from));
    return out + "\r\n";
}

// ------------------------------------------------------------- scenarios

enum class StepKind { START, KEYS, HANGUP, SIGNAL, CLOSE_INPUT, EXIT, FILES_CLOSED };
enum class CheckKind { EXPECT, EXPECT_NOT, EXPECT_ATTR, SAW, SAW_ATTR };

struct ScreenCheck {
    CheckKind kind = CheckKind::EXPECT;
    int row = 0;
    int column = 0;
    std::string text;  // UTF-8
    bool has_attr = false;
    Attr attr;
    int line = 0;
};

struct Step {
    StepKind kind = StepKind::START;
    std::string bytes;  // KEYS
    int number = 0;     // SIGNAL: the signal; EXIT: the exit code
    std::vector<ScreenCheck> checks;
    int line = 0;
};

enum class DatCheck { NONE, EXACT, SAME };

struct Scenario {
    std::string path;
    std::vector<std::string> args;
    std::string locale;
    std::string locale_path;  // LOCPATH for the game, when the locale was built here
    bool input_pipe = false;
    bool has_fixture = false;
    std::string fixture;  // CP932
    std::vector<Step> steps;
    DatCheck dat_check = DatCheck::NONE;
    std::string dat_after;  // CP932
};

struct Token {
    std::string text;
    bool quoted = false;
    bool named = false;  // <name>
};

bool tokenize(const std::string& line, std::vector<Token>& tokens, std::string& error) {
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t') { ++i; continue; }
        if (c == '#') break;
        Token token;
        if (c == '"') {
            token.quoted = true;
            for (++i;; ++i) {
                if (i >= line.size()) { error = "unterminated text"; return false; }
                char d = line[i];
                if (d == '"') { ++i; break; }
                if (d != '\\') { token.text += d; continue; }
                if (++i >= line.size()) { error = "lone backslash"; return false; }
                switch (line[i]) {
                    case 'e': token.text += '\x1b'; break;
                    case 'r': token.text += '\r'; break;
                    case 'n': token.text += '\n'; break;
                    case 't': token.text += '\t'; break;
                    case '\\': token.text += '\\'; break;
                    case '"': token.text += '"'; break;
                    case 'x': {
                        if (i + 2 >= line.size()) { error = "short \\x"; return false; }
                        token.text += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
                        i += 2;
                        break;
                    }
                    default: error = "unknown escape"; return false;
                }
            }
        } else {
            std::size_t end = line.find_first_of(" \t", i);
            if (end == std::string::npos) end = line.size();
            token.text = line.substr(i, end - i);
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

bool key_bytes(const std::string& name, std::string& bytes) {
    static const std::pair<const char*, const char*> KEYS[] = {
        {"esc", "\x1b"}, {"enter", "\r"}, {"tab", "\t"}, {"space", " "}, {"bs", "\x7f"},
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

bool attr_named(const std::string& name, Attr& attr) {
    static const std::pair<const char*, Attr> ATTRS[] = {
        {"PLAIN", PLAIN}, {"MAGENTA", MAGENTA}, {"GREEN", GREEN}, {"YELLOW", YELLOW},
        {"BRIGHT_WHITE", BRIGHT_WHITE}, {"BRIGHT_RED", BRIGHT_RED}, {"BRIGHT_BLUE", BRIGHT_BLUE},
        {"BRIGHT_MAGENTA", BRIGHT_MAGENTA}, {"BRIGHT_GREEN", BRIGHT_GREEN},
        {"BRIGHT_YELLOW", BRIGHT_YELLOW}, {"BRIGHT_CYAN", BRIGHT_CYAN}, {"ON_RED", ON_RED},
        {"ON_BLUE", ON_BLUE}, {"ON_YELLOW", ON_YELLOW}, {"RED_REVERSED", RED_REVERSED},
        {"BLUE_REVERSED", BLUE_REVERSED}, {"YELLOW_REVERSED", YELLOW_REVERSED},
    };
    for (const auto& [n, a] : ATTRS) {
        if (name == n) {
            attr = a;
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

bool is_number(const Token& t) {
    return !t.quoted && !t.text.empty() && std::all_of(t.text.begin(), t.text.end(), ::isdigit);
}

// One line of a scenario into `scenario`; false with `error` when malformed.
bool parse_line(const std::vector<Token>& t, int line, Scenario& scenario, std::string& error) {
    const std::string& word = t[0].text;
    auto count_is = [&](std::size_t n) {
        if (t.size() == n) return true;
        error = "'" + word + "' takes " + std::to_string(n - 1) + " arguments";
        return false;
    };
    auto add_step = [&](StepKind kind) -> Step& {
        if (scenario.steps.empty() && kind != StepKind::START) scenario.steps.push_back(Step{});
        Step step;
        step.kind = kind;
        step.line = line;
        scenario.steps.push_back(step);
        return scenario.steps.back();
    };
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
    } else if (word == "locale") {
        if (!count_is(2)) return false;
        scenario.locale = t[1].text;
    } else if (word == "input-pipe") {
        scenario.input_pipe = true;
    } else if (word == "dat") {
        if (!count_is(2) || !t[1].quoted) return error = "'dat' takes one text", false;
        scenario.has_fixture = true;
        scenario.fixture += file_line(t[1].text);
    } else if (word == "dat-repeat") {
        scenario.has_fixture = true;
        return repeat_lines(scenario.fixture);
    } else if (word == "start") {
        if (!scenario.steps.empty()) return error = "'start' must come first", false;
        add_step(StepKind::START);
    } else if (word == "keys") {
        if (t.size() < 2) return error = "'keys' without keys", false;
        Step& step = add_step(StepKind::KEYS);
        for (std::size_t i = 1; i < t.size(); ++i) {
            if (t[i].quoted) step.bytes += t[i].text;
            else if (!t[i].named || !key_bytes(t[i].text, step.bytes))
                return error = "unknown key '" + t[i].text + "'", false;
        }
    } else if (word == "hangup") {
        add_step(StepKind::HANGUP);
    } else if (word == "signal") {
        int number = 0;
        if (!count_is(2) || !signal_named(t[1].text, number)) return error = "'signal' takes TERM, INT, HUP or QUIT", false;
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
        check.kind = word == "expect"        ? CheckKind::EXPECT
                     : word == "expect-not"  ? CheckKind::EXPECT_NOT
                     : word == "saw"         ? CheckKind::SAW
                     : word == "expect-attr" ? CheckKind::EXPECT_ATTR
                                             : CheckKind::SAW_ATTR;
        check.line = line;
        std::size_t attr_at = attr_only ? 3 : 4;
        if (t.size() < attr_at || t.size() > attr_at + 1 || !is_number(t[1]) || !is_number(t[2]) ||
            (!attr_only && !t[3].quoted) || (attr_only && t.size() != attr_at + 1) ||
            (check.kind == CheckKind::EXPECT_NOT && t.size() != attr_at))
            return error = "malformed '" + word + "'", false;
        check.row = std::stoi(t[1].text);
        check.column = std::stoi(t[2].text);
        if (!attr_only) check.text = screen_text(t[3].text);
        if (t.size() == attr_at + 1) {
            if (!attr_named(t[attr_at].text, check.attr)) return error = "unknown attribute " + t[attr_at].text, false;
            check.has_attr = true;
        }
        if (scenario.steps.empty()) add_step(StepKind::START);
        scenario.steps.back().checks.push_back(check);
    } else if (word == "dat-after") {
        if (!count_is(2) || !t[1].quoted) return error = "'dat-after' takes one text", false;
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

bool parse_scenario(const std::string& path, Scenario& scenario, std::string& error) {
    std::ifstream in(path);
    if (!in) return error = "cannot read " + path, false;
    scenario.path = path;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::vector<Token> tokens;
        if (!tokenize(line, tokens, error) || (!tokens.empty() && !parse_line(tokens, number, scenario, error))) {
            error = path + ":" + std::to_string(number) + ": " + error;
            return false;
        }
    }
    if (scenario.steps.empty()) scenario.steps.push_back(Step{});
    return true;
}

std::string scenario_folder() {
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/scenarios";
}

std::vector<std::string> scenario_files() {
    std::vector<std::string> files;
    DIR* dir = opendir(scenario_folder().c_str());
    if (dir == nullptr) return files;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.size() > 4 && name.substr(name.size() - 4) == ".scn") files.push_back(name);
    }
    closedir(dir);
    std::sort(files.begin(), files.end());
    return files;
}

// ---------------------------------------------------------------- running

struct TempFolder {
    std::string path;
    TempFolder() {
        char pattern[] = "/tmp/kel-e2e-XXXXXX";
        if (mkdtemp(pattern) != nullptr) path = pattern;
    }
    ~TempFolder() {
        if (path.empty()) return;
        for (const std::string& name : entries()) unlink((path + "/" + name).c_str());
        rmdir(path.c_str());
    }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        if (DIR* dir = opendir(path.c_str())) {
            while (dirent* entry = readdir(dir)) {
                std::string name = entry->d_name;
                if (name != "." && name != "..") names.push_back(name);
            }
            closedir(dir);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

bool read_file(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream all;
    all << in.rdbuf();
    bytes = all.str();
    return true;
}

// Line by line, so that a difference in a 999-line file reads well.
::testing::AssertionResult same_file(const std::string& expected, const std::string& actual) {
    if (expected == actual) return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
    std::size_t line_start = expected.rfind('\n', at == 0 ? 0 : at - 1);
    line_start = line_start == std::string::npos ? 0 : line_start + 1;
    int line = 1 + static_cast<int>(std::count(expected.begin(), expected.begin() + static_cast<long>(line_start), '\n'));
    auto line_of = [&](const std::string& s) {
        std::size_t end = s.find('\n', line_start);
        return line_start >= s.size() ? std::string("(end of file)")
                                      : utf8_from_cp932(s.substr(line_start, end == std::string::npos ? std::string::npos : end + 1 - line_start));
    };
    return ::testing::AssertionFailure() << "KEL.DAT differs at byte " << at << ", line " << line << " ("
                                         << expected.size() << " bytes expected, " << actual.size() << " found)\n"
                                         << "  expected: " << ::testing::PrintToString(line_of(expected)) << "\n"
                                         << "  found:    " << ::testing::PrintToString(line_of(actual));
}

::testing::AssertionResult check_holds(const TerminalModel& model, const ScreenCheck& check) {
    switch (check.kind) {
        case CheckKind::EXPECT:
        case CheckKind::SAW:
            return check.has_attr ? model_reads(model, check.row, check.column, check.text, check.attr)
                                  : model_reads(model, check.row, check.column, check.text);
        case CheckKind::EXPECT_NOT:
            if (model_reads(model, check.row, check.column, check.text))
                return ::testing::AssertionFailure() << "the screen reads " << ::testing::PrintToString(check.text);
            return ::testing::AssertionSuccess();
        case CheckKind::EXPECT_ATTR:
        case CheckKind::SAW_ATTR:
            if (model_attr(model, check.row, check.column) == check.attr) return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << "another attribute at (" << check.row << "," << check.column << ")";
    }
    return ::testing::AssertionFailure();
}

bool is_saw(const ScreenCheck& c) { return c.kind == CheckKind::SAW || c.kind == CheckKind::SAW_ATTR; }

// Regular files the program holds open (the terminal and pipes are fine).
std::vector<std::string> open_files(pid_t pid) {
    std::vector<std::string> files;
    std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return {"(cannot read " + folder + ")"};
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        std::string link = folder + "/" + name;
        struct stat st {};
        if (stat(link.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        char target[4096];
        ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
        files.push_back("fd " + name + " -> " + (n > 0 ? std::string(target, static_cast<std::size_t>(n)) : "?"));
    }
    closedir(dir);
    return files;
}

class ScenarioRun {
public:
    ScenarioRun(const Scenario& scenario, AmbiguousWidth width) : scenario_(scenario) {
        model_->ambiguous = width;
        model_->input = scenario.locale.empty() ? ModelInput::UTF8 : ModelInput::SHIFT_JIS;
    }

    void run() {
        ASSERT_FALSE(folder_.path.empty()) << "no temporary folder";
        if (scenario_.has_fixture) {
            std::ofstream out(folder_.path + "/KEL.DAT", std::ios::binary);
            out << scenario_.fixture;
        }
        for (const Step& step : scenario_.steps) {
            SCOPED_TRACE(scenario_.path + ":" + std::to_string(step.line));
            if (!perform(step)) return;
            settle(step);
            bool failed = false;
            for (const ScreenCheck& check : step.checks) {
                SCOPED_TRACE(scenario_.path + ":" + std::to_string(check.line));
                if (is_saw(check)) {
                    EXPECT_TRUE(seen_[&check]) << "never on the screen during the step";
                    failed |= !seen_[&check];
                } else {
                    auto result = check_holds(*model_, check);
                    EXPECT_TRUE(result);
                    failed |= !result;
                }
            }
            if (failed) ADD_FAILURE() << "the screen after the step:\n" << model_dump(*model_);
        }
        if (!session_.exited) {
            ADD_FAILURE() << "the program was still running at the end of the scenario";
            return;
        }
        check_folder();
    }

private:
    const Scenario& scenario_;
    TempFolder folder_;
    PtySession session_;
    std::unique_ptr<TerminalModel> model_ = std::make_unique<TerminalModel>();
    std::map<const ScreenCheck*, bool> seen_;  // saw checks met so far

    bool perform(const Step& step) {
        switch (step.kind) {
            case StepKind::START: {
                PtyLaunch launch;
                launch.binary = KEL_BINARY;
                launch.args = scenario_.args;
                std::string lang = scenario_.locale.empty() ? "C.UTF-8" : scenario_.locale;
                launch.environment = {"LANG=" + lang, "TERM=xterm", "PATH=/usr/bin:/bin", "HOME=" + folder_.path};
                if (!scenario_.locale_path.empty()) launch.environment.push_back("LOCPATH=" + scenario_.locale_path);
                launch.directory = folder_.path;
                launch.input_from_pipe = scenario_.input_pipe;
                EXPECT_TRUE(pty_launch(session_, launch)) << "cannot start " << KEL_BINARY;
                return session_.pid > 0;
            }
            case StepKind::KEYS:
                EXPECT_TRUE(pty_send(session_, step.bytes)) << "the program no longer takes keys";
                return true;
            case StepKind::HANGUP:
                pty_close_master(session_);
                return true;
            case StepKind::SIGNAL:
                kill(session_.pid, step.number);
                return true;
            case StepKind::CLOSE_INPUT:
                pty_close_input(session_);
                return true;
            case StepKind::EXIT: {
                bool ended = pty_wait_exit(session_, 15000, [&](const std::string& got) { feed(got, step); });
                EXPECT_TRUE(ended) << "the program did not end";
                if (ended) {
                    EXPECT_EQ(pty_exit_code(session_), step.number) << "exit code (1000 + n: killed by signal n)";
                }
                return ended;
            }
            case StepKind::FILES_CLOSED: {
                auto files = open_files(session_.pid);
                EXPECT_TRUE(files.empty()) << "files open while the program waits: " << ::testing::PrintToString(files);
                return true;
            }
        }
        return true;
    }

    // The output in pieces that each begin at an escape sequence, so that
    // every text the program wrote is looked at before the next one lands.
    void feed(const std::string& bytes, const Step& step) {
        bool watching = std::any_of(step.checks.begin(), step.checks.end(), is_saw);
        if (!watching) {
            model_feed(*model_, bytes);
            return;
        }
        std::size_t from = 0;
        while (from < bytes.size()) {
            std::size_t next = bytes.find('\x1b', from + 1);
            if (next == std::string::npos) next = bytes.size();
            model_feed(*model_, std::string_view(bytes).substr(from, next - from));
            for (const ScreenCheck& check : step.checks)
                if (is_saw(check) && !seen_[&check] && check_holds(*model_, check)) seen_[&check] = true;
            from = next;
        }
    }

    bool checks_hold(const Step& step) {
        for (const ScreenCheck& check : step.checks) {
            if (is_saw(check) ? !seen_[&check] : !check_holds(*model_, check)) return false;
        }
        return true;
    }

    // Reads until the output has been quiet for a while, the step's checks
    // hold and the program sleeps (or it has gone quiet for good, or ended).
    void settle(const Step& step) {
        using clock = std::chrono::steady_clock;
        constexpr auto QUIET = std::chrono::milliseconds(150);
        constexpr auto GIVE_UP_QUIET = std::chrono::milliseconds(3000);
        constexpr auto LONGEST = std::chrono::seconds(20);
        if (step.kind == StepKind::EXIT || step.kind == StepKind::FILES_CLOSED) return;
        auto start = clock::now();
        auto last_output = start;
        while (session_.master >= 0 && !session_.output_ended) {
            std::string got = pty_read(session_, 30);
            auto now = clock::now();
            if (!got.empty()) {
                feed(got, step);
                last_output = now;
                continue;
            }
            // Asleep: the program waits for a key, and the next keys of
            // the scenario cannot land among keys it is about to drop.
            if (now - last_output >= QUIET && checks_hold(step) && pty_sleeping(session_)) break;
            if (now - last_output >= GIVE_UP_QUIET || now - start >= LONGEST) break;
        }
    }

    void check_folder() {
        std::string dat_path = folder_.path + "/KEL.DAT";
        std::string bytes;
        bool exists = read_file(dat_path, bytes);
        switch (scenario_.dat_check) {
            case DatCheck::NONE: break;
            case DatCheck::SAME:
                EXPECT_TRUE(exists) << "no KEL.DAT";
                EXPECT_TRUE(same_file(scenario_.fixture, bytes));
                break;
            case DatCheck::EXACT:
                EXPECT_TRUE(exists) << "no KEL.DAT";
                EXPECT_TRUE(same_file(scenario_.dat_after, bytes));
                break;
        }
        for (const std::string& name : folder_.entries())
            EXPECT_EQ(name, "KEL.DAT") << "left behind in the program's folder";
    }
};

struct ScenarioCase {
    std::string file;
    AmbiguousWidth width;
};

void PrintTo(const ScenarioCase& c, std::ostream* out) {
    *out << c.file << (c.width == AmbiguousWidth::WIDE ? " (ambiguous wide)" : " (ambiguous narrow)");
}

std::vector<ScenarioCase> all_cases() {
    std::vector<ScenarioCase> cases;
    for (const std::string& file : scenario_files()) {
        cases.push_back({file, AmbiguousWidth::NARROW});
        cases.push_back({file, AmbiguousWidth::WIDE});
    }
    return cases;
}

std::string case_name(const ::testing::TestParamInfo<ScenarioCase>& info) {
    std::string name = info.param.file.substr(0, info.param.file.size() - 4);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name + (info.param.width == AmbiguousWidth::WIDE ? "_wide" : "_narrow");
}

// Most machines have no Shift-JIS locale installed; glibc's localedef can
// build one from its sources into a folder of our own (once per run), which
// the game then finds through LOCPATH. Empty when that is not possible.
struct BuiltLocales {
    std::map<std::string, std::string> paths;
    ~BuiltLocales() {
        for (const auto& [name, path] : paths)
            if (!path.empty()) std::filesystem::remove_all(path);
    }
};

std::string built_locale_path(const std::string& locale) {
    static BuiltLocales locales;
    auto& built = locales.paths;
    auto known = built.find(locale);
    if (known != built.end()) return known->second;
    std::string& path = built[locale];
    std::size_t dot = locale.find('.');
    if (dot == std::string::npos || locale.substr(dot + 1) != "SJIS") return path;
    char folder[] = "/tmp/kel-locale-XXXXXX";
    if (mkdtemp(folder) == nullptr) return path;
    std::string command = "localedef --no-warnings=ascii -f SHIFT_JIS -i " + locale.substr(0, dot) + " " +
                          folder + "/" + locale + " >/dev/null 2>&1";
    struct stat made {};
    if (std::system(command.c_str()) == 0 && stat((std::string(folder) + "/" + locale).c_str(), &made) == 0)
        path = folder;
    else
        std::filesystem::remove_all(folder);
    return path;
}

class EndToEnd : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(EndToEnd, Scenario) {
    Scenario scenario;
    std::string error;
    ASSERT_TRUE(parse_scenario(scenario_folder() + "/" + GetParam().file, scenario, error)) << error;
    if (!scenario.locale.empty()) {
        locale_t available = newlocale(LC_ALL_MASK, scenario.locale.c_str(), nullptr);
        if (available != nullptr) {
            freelocale(available);
        } else {
            scenario.locale_path = built_locale_path(scenario.locale);
            if (scenario.locale_path.empty())
                GTEST_SKIP() << "no locale " << scenario.locale << " on this machine, and localedef cannot make it";
        }
    }
    ScenarioRun run(scenario, GetParam().width);
    run.run();
}

INSTANTIATE_TEST_SUITE_P(Scenarios, EndToEnd, ::testing::ValuesIn(all_cases()), case_name);

}  // namespace
