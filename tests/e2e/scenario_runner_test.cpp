// End-to-end scenarios: the real program in a pseudo-terminal, in a folder
// of its own, driven by a script of keys read from a file under
// tests/e2e/scenarios/ (the format is in scenario_parser.h); its KEL.DAT is
// checked afterwards. The program's output does not depend on how wide the
// terminal draws ambiguous-width characters, so each scenario runs once and
// its output is read by a narrow and a wide terminal model, both of which
// must show what the scenario expects.
//
// Every scenario also checks that the folder holds nothing but KEL.DAT at
// the end: no temporary file is left behind.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/key_decoder.h"
#include "tests/e2e/game_on_pty.h"
#include "tests/e2e/scenario_parser.h"
#include "tests/support/cp932_text.h"
#include "tests/support/terminal_model.h"
#include "tests/support/test_locale.h"

using namespace kel;

namespace {

// The build names the folder, which holds wherever the sources and the
// build folder are and whatever the compiler makes of source paths.
std::string scenario_folder() { return KEL_SCENARIO_FOLDER; }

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

// The names in a folder, sorted.
std::vector<std::string> folder_entries(const std::string& path) {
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
    int line =
        1 + static_cast<int>(std::count(expected.begin(), expected.begin() + static_cast<long>(line_start), '\n'));
    auto line_of = [&](const std::string& s) {
        std::size_t end = s.find('\n', line_start);
        return line_start >= s.size()
            ? std::string("(end of file)")
            : utf8_from_cp932(
                  s.substr(line_start, end == std::string::npos ? std::string::npos : end + 1 - line_start));
    };
    return ::testing::AssertionFailure() << "KEL.DAT differs at byte " << at << ", line " << line << " ("
                                         << expected.size() << " bytes expected, " << actual.size() << " found)\n"
                                         << "  expected: " << ::testing::PrintToString(line_of(expected)) << "\n"
                                         << "  found:    " << ::testing::PrintToString(line_of(actual));
}

::testing::AssertionResult check_holds(const TerminalModel& model, const ScreenCheck& check) {
    const Attr attr = model.input == ModelInput::SHIFT_JIS ? check.attr_as_written : check.attr;
    switch (check.kind) {
        case CheckKind::EXPECT:
        case CheckKind::SAW:
            return check.has_attr ? model_reads(model, check.row, check.column, check.text, attr)
                                  : model_reads(model, check.row, check.column, check.text);
        case CheckKind::EXPECT_NOT:
            if (model_reads(model, check.row, check.column, check.text))
                return ::testing::AssertionFailure() << "the screen reads " << ::testing::PrintToString(check.text);
            return ::testing::AssertionSuccess();
        case CheckKind::EXPECT_ATTR:
        case CheckKind::SAW_ATTR:
            if (model_attr(model, check.row, check.column) == attr) return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure() << "another attribute at (" << check.row << "," << check.column << ")";
        case CheckKind::ON_BLACK:
            // A terminal that draws the cursor in its own foreground would
            // draw it black on black.
            if (model.cursor_colour.empty()) return ::testing::AssertionFailure() << "the cursor in the terminal's colour";
            return model_all_on_black(model);
        case CheckKind::CURSOR:
            if (model.row == check.row && model.column == check.column && model.cursor_visible &&
                model.current == Attr{} && model.cursor_colour.empty())
                return ::testing::AssertionSuccess();
            return ::testing::AssertionFailure()
                << "the cursor at (" << model.row << "," << model.column << ")"
                << (model.cursor_visible ? "" : ", hidden") << (model.current == Attr{} ? "" : ", attributes set")
                << (model.cursor_colour.empty() ? "" : ", in the colour " + model.cursor_colour);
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

// The output as one terminal shows it, and the saw checks met there so far.
struct Reading {
    std::unique_ptr<TerminalModel> model = std::make_unique<TerminalModel>();
    std::map<const ScreenCheck*, bool> seen;
};

class ScenarioRun {
public:
    explicit ScenarioRun(const Scenario& scenario) : scenario_(scenario) {
        const AmbiguousWidth widths[] = {AmbiguousWidth::NARROW, AmbiguousWidth::WIDE};
        for (int i = 0; i < 2; ++i) {
            readings_[i].model->ambiguous = widths[i];
            readings_[i].model->input = scenario.locale.empty() ? ModelInput::UTF8 : ModelInput::SHIFT_JIS;
            readings_[i].model->background_erase = !scenario.no_background_erase;
        }
    }

    void run() {
        ASSERT_FALSE(folder_.path.empty()) << "no temporary folder";
        if (scenario_.has_fixture) {
            std::ofstream out(folder_.path + "/KEL.DAT", std::ios::binary);
            out << scenario_.fixture;
        }
        for (const Step& step : scenario_.steps) {
            SCOPED_TRACE(scenario_.path + ":" + std::to_string(step.line));
            const long sleeps_before = pty_sleep_count(session_);
            if (!perform(step)) return;
            settle(step, sleeps_before);
            for (Reading& reading : readings_) report_checks(step, reading);
        }
        if (!session_.exited) {
            ADD_FAILURE() << "the program was still running at the end of the scenario";
            return;
        }
        check_folder();
    }

private:
    const Scenario& scenario_;
    TempFolder folder_{"kel-e2e"};
    PtySession session_;
    Reading readings_[2];  // narrow, wide

    bool english() const { return scenario_.language == Language::ENGLISH; }

    void report_checks(const Step& step, Reading& reading) {
        SCOPED_TRACE(std::string(width_name(reading.model->ambiguous)) + " terminal");
        bool failed = false;
        // Once the program has ended the screen may have scrolled for the
        // shell's prompt; its last screen was checked before.
        const bool ended = step.kind == StepKind::EXIT || session_.exited || session_.output_ended;
        if (english() && !step.typed_japanese && !ended) {
            auto result = model_shows_no_japanese(*reading.model);
            EXPECT_TRUE(result);
            failed |= !result;
        }
        for (const ScreenCheck& check : step.checks) {
            SCOPED_TRACE(scenario_.path + ":" + std::to_string(check.line));
            if (is_saw(check)) {
                EXPECT_TRUE(reading.seen[&check]) << "never on the screen during the step";
                failed |= !reading.seen[&check];
            } else {
                auto result = check_holds(*reading.model, check);
                EXPECT_TRUE(result);
                failed |= !result;
            }
        }
        if (failed) ADD_FAILURE() << "the screen after the step:\n" << model_dump(*reading.model);
    }

    bool perform(const Step& step) {
        switch (step.kind) {
            case StepKind::START: {
                PtyLaunch launch = game_launch(folder_.path, scenario_.args);
                if (!scenario_.locale.empty()) launch.environment = game_environment(folder_.path, scenario_.locale);
                if (!scenario_.locale_path.empty()) launch.environment.push_back("LOCPATH=" + scenario_.locale_path);
                if (english()) {
                    if (scenario_.english_env.empty()) launch.args.push_back("/E");
                    else launch.environment.push_back(scenario_.english_env);
                }
                launch.input_from_pipe = scenario_.input_pipe;
                EXPECT_TRUE(pty_launch(session_, launch)) << "cannot start " << KEL_BINARY;
                return session_.pid > 0;
            }
            case StepKind::KEYS:
                EXPECT_TRUE(pty_send(session_, step.bytes)) << "the program no longer takes keys";
                return true;
            case StepKind::HANGUP: pty_close_master(session_); return true;
            case StepKind::SIGNAL: kill(session_.pid, step.number); return true;
            case StepKind::CLOSE_INPUT: pty_close_input(session_); return true;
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
        for (Reading& reading : readings_) {
            if (!watching) {
                model_feed(*reading.model, bytes);
                continue;
            }
            std::size_t from = 0;
            while (from < bytes.size()) {
                std::size_t next = bytes.find('\x1b', from + 1);
                if (next == std::string::npos) next = bytes.size();
                model_feed(*reading.model, std::string_view(bytes).substr(from, next - from));
                for (const ScreenCheck& check : step.checks)
                    if (is_saw(check) && !reading.seen[&check] && check_holds(*reading.model, check))
                        reading.seen[&check] = true;
                from = next;
            }
        }
    }

    bool checks_hold(const Step& step) {
        for (Reading& reading : readings_) {
            for (const ScreenCheck& check : step.checks) {
                if (is_saw(check) ? !reading.seen[&check] : !check_holds(*reading.model, check)) return false;
            }
        }
        return true;
    }

    // Reads until the step's checks hold and the program has gone back to
    // sleep since the step began (every key, signal or hang-up wakes it, and
    // it sleeps only in its key wait, in the short wait that tells a lone Esc
    // from a key sequence, or on a full terminal) with its output quiet; or
    // until it has gone quiet for good, or ended. After a lone Esc the quiet
    // lasts well beyond that short wait.
    void settle(const Step& step, long sleeps_before) {
        using clock = std::chrono::steady_clock;
        const bool lone_esc_last = !step.bytes.empty() && step.bytes.back() == '\x1b';
        const auto QUIET = std::chrono::milliseconds(lone_esc_last ? ESC_WAIT_MS + 70 : 30);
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
            // Asleep again: the program waits for a key, and the next keys
            // of the scenario cannot land among keys it is about to drop.
            if (now - last_output >= QUIET && checks_hold(step) && pty_sleeping(session_) &&
                pty_sleep_count(session_) > sleeps_before)
                break;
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
        // The save's lock file stays, as it must.
        for (const std::string& name : folder_entries(folder_.path))
            if (name != "KEL.DAT.lock") {
                EXPECT_EQ(name, "KEL.DAT") << "left behind in the program's folder";
            }
    }
};

// A scenario file and the language of its run: every scenario in
// Japanese, and those that name texts of the screens' table in English too.
struct ScenarioCase {
    std::string file;
    Language language = Language::JAPANESE;
};

std::vector<ScenarioCase> scenario_cases() {
    std::vector<ScenarioCase> cases;
    for (const std::string& file : scenario_files()) {
        cases.push_back({file, Language::JAPANESE});
        Scenario scenario;
        std::string error;
        // A scenario that cannot be read fails in its Japanese run.
        if (parse_scenario(scenario_folder() + "/" + file, scenario, error) && scenario.bilingual)
            cases.push_back({file, Language::ENGLISH});
    }
    return cases;
}

void PrintTo(const ScenarioCase& c, std::ostream* out) {
    *out << c.file << (c.language == Language::ENGLISH ? " in English" : "");
}

// The scenario files, named in test names without their ".scn", and
// "_English" for the English runs.
std::string case_name(const ::testing::TestParamInfo<ScenarioCase>& info) {
    std::string name = info.param.file.substr(0, info.param.file.size() - 4);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return info.param.language == Language::ENGLISH ? name + "_English" : name;
}

class EndToEnd : public ::testing::TestWithParam<ScenarioCase> {};

TEST_P(EndToEnd, Scenario) {
    Scenario scenario;
    std::string error;
    ASSERT_TRUE(parse_scenario(scenario_folder() + "/" + GetParam().file, scenario, error, GetParam().language))
        << error;
    if (!scenario.locale.empty()) {
        const TestLocale locale = test_locale(scenario.locale);
        if (!locale.available)
            GTEST_SKIP() << "no locale " << scenario.locale << " on this machine, and localedef cannot make it";
        scenario.locale_path = locale.locale_path;
    }
    ScenarioRun run(scenario);
    run.run();
}

INSTANTIATE_TEST_SUITE_P(Scenarios, EndToEnd, ::testing::ValuesIn(scenario_cases()), case_name);

// A folder that was moved or mistyped would leave no scenario to run, and
// so none to fail.
TEST(EndToEndScenarios, TheFolderHoldsScenarios) {
    EXPECT_FALSE(scenario_files().empty()) << "no *.scn file in " << scenario_folder();
}

}  // namespace
