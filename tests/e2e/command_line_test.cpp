// The real game on a pseudo-terminal, for what is decided before the game
// starts: --help, --version, an unknown option and a terminal it cannot
// use leave the terminal's modes as they were and write no KEL.DAT;
// NO_COLOR draws the game without a colour.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/game_on_pty.h"
#include "tests/support/terminal_model.h"

using namespace kel;

namespace {

// The defaults describe a run that never took place, so a failed launch shows up as exit code -1
// and modes not kept.
struct ProgramRun {
    int exit_code = -1;
    std::string terminal;            // what reached the terminal
    std::string err;                 // standard error, when it went to a file
    std::vector<std::string> files;  // the folder's contents afterwards
    bool modes_kept = false;         // the terminal's modes are as they were
};

// Compares the four flag words only; control characters and line speeds are left out.
bool same_modes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag;
}

class CommandLineTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no game is launched with an empty
    // folder path.
    void SetUp() override { ASSERT_FALSE(directory.empty()); }

    PtyLaunch launch(const std::vector<std::string>& args, const std::string& term) {
        PtyLaunch l = game_launch(directory, args);
        l.environment = game_environment(directory, "C.UTF-8", term);
        return l;
    }

    // Runs to the end without a key; standard error into a file when asked.
    ProgramRun run(const std::vector<std::string>& args, const std::string& term, bool err_to_file = false) {
        PtyLaunch l = launch(args, term);
        if (err_to_file) {
            // The shell takes the word after the script as $0 and the rest as "$@": for {"-x"} it
            // runs the game's binary with -x. exec puts the game in the shell's place, so the exit
            // code is the game's own. The binary's path has to be copied in here before the next
            // line overwrites it.
            l.args.insert(l.args.begin(), {"-c", "exec \"$0\" \"$@\" 2>.stderr", l.binary});
            l.binary = "/bin/sh";
        }
        ProgramRun r;
        PtySession session;
        if (!pty_launch(session, l)) return r;
        termios before{};
        tcgetattr(session.master, &before);
        // Output gathers in r.terminal while waiting; unless the wait succeeds, exit_code stays
        // -1, which no test expects.
        if (pty_wait_exit(session, 20000, [&](const std::string& got) { r.terminal += got; }))
            r.exit_code = pty_exit_code(session);
        termios after{};
        // The master end is still open after the program has gone, so the modes it left behind can
        // be read here.
        r.modes_kept = tcgetattr(session.master, &after) == 0 && same_modes(before, after);
        for (const auto& entry : std::filesystem::directory_iterator(directory)) {
            const std::string name = entry.path().filename();
            // The redirect's own file is kept out of the list, so `files` holds just what the game
            // left.
            if (name == ".stderr") r.err = read_file(entry.path());
            else r.files.push_back(name);
        }
        return r;
    }

    // A file that cannot be opened reads as empty text.
    static std::string read_file(const std::filesystem::path& path) {
        std::string text;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
            std::fclose(f);
        }
        return text;
    }

    // Must stay declared before `directory`, which is initialised from it; members are initialised
    // in order of declaration. Each test has its own fixture object and so its own folder.
    const TempFolder folder{"kel-command-line"};
    const std::string directory = folder.path;
};

TEST_F(CommandLineTest, HelpAndVersionLeaveTheTerminalAndTheFolderAlone) {
    struct Case {
        std::vector<std::string> args;
        std::string starts;
    };
    // The second case puts -h between two other options, so help must be found anywhere on the
    // line. The version's line ends in "\r\n" because the terminal turns the program's "\n" into
    // that.
    const Case cases[] = {
        {{"--help"}, "Usage: kel "},
        {{"/F", "-h", "/O"}, "Usage: kel "},
        {{"--version"}, "kel " KEL_VERSION "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const ProgramRun r = run(c.args, "xterm");
        EXPECT_EQ(r.exit_code, 0);
        // substr stops at the end of a shorter output, so too little text fails the comparison
        // instead of throwing.
        EXPECT_EQ(r.terminal.substr(0, c.starts.size()), c.starts);
        EXPECT_EQ(r.terminal.find('\x1b'), std::string::npos) << "no escape sequence";
        EXPECT_TRUE(r.modes_kept);
        EXPECT_TRUE(r.files.empty()) << r.files.front();
    }
    // The usage names the manual.
    EXPECT_NE(run({"--help"}, "xterm").terminal.find("kel(6)"), std::string::npos);
}

TEST_F(CommandLineTest, AnUnknownOptionGetsOneLineOnStandardErrorAndExitCode2) {
    struct Case {
        std::vector<std::string> args;
        std::string word;
    };
    const Case cases[] = {{{"--bogus"}, "--bogus"}, {{"/F", "--verison", "/O"}, "--verison"}, {{"-x"}, "-x"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        // With standard error in a file, the terminal receives standard output alone, and the
        // message cannot be mistaken for drawing.
        const ProgramRun r = run(c.args, "xterm", true);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.terminal, "") << "nothing drawn";
        EXPECT_NE(r.err.find(c.word), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("kel --help"), std::string::npos) << r.err;
        // The first newline must be the last character: "ab\n" has it at 2 with size 3. Empty text
        // would match too, npos being equal to 0 - 1, but the searches above rule that out.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_TRUE(r.modes_kept);
        EXPECT_TRUE(r.files.empty()) << "KEL.DAT untouched";
    }
}

TEST_F(CommandLineTest, DumbTerminalGetsOneLineOnStandardErrorAndExitCode1) {
    // /L10 also starts the game in the colour test below, so the refusal here comes from the
    // terminal type.
    const ProgramRun r = run({"/L10"}, "dumb", true);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.terminal, "") << "nothing drawn";
    EXPECT_NE(r.err.find("TERM=dumb"), std::string::npos);
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_TRUE(r.modes_kept);
    EXPECT_TRUE(r.files.empty());
}

TEST_F(CommandLineTest, NoColorDrawsBoldAndReverseVideoOnly) {
    PtyLaunch l = launch({"/L10"}, "xterm");
    l.environment.push_back("NO_COLOR=1");
    GameOnPty game;
    ASSERT_TRUE(game.start(l));
    const TerminalModel& screen = *game.screen;
    // Until the main menu waits for a key: its status line on row 24 and the
    // game asleep in the kernel.
    const bool menu = game.wait_for_key_wait(
        [&] { return model_text(screen, 24, 5, 10).find_first_not_of(' ') != std::string::npos; });
    ASSERT_TRUE(menu) << model_dump(screen);
    bool bold = false, reverse = false;
    int coloured = 0;
    for (int row = 1; row <= MODEL_ROWS; ++row)
        for (int column = 1; column <= MODEL_COLUMNS; ++column) {
            const Attr a = model_attr(screen, row, column);
            // Counts a cell once whether its foreground, its background or both differ from -1,
            // the value for no colour set.
            coloured += a.fg != -1 || a.bg != -1;
            bold |= a.bold;
            reverse |= a.reverse;
        }
    EXPECT_EQ(coloured, 0) << "cells in colour";
    EXPECT_TRUE(bold);
    EXPECT_TRUE(reverse) << "the numerals' band";
    game.type("\x1b");
    const int exit_code = game.wait_for_exit(20000);
    // -1 means no exit was seen in time, so it is told apart from a wrong exit code.
    ASSERT_NE(exit_code, -1) << "the game did not end";
    EXPECT_EQ(exit_code, 0);
    const std::string& all = game.output;
    // Not even for a moment: no colour in any attribute sequence.
    for (std::size_t at = all.find("\x1b["); at != std::string::npos; at = all.find("\x1b[", at + 1)) {
        // Finds the byte that ends the sequence's numbers. In "\x1b[?25l" that is the '?' right
        // away, so the sequence is skipped as not being an attribute one.
        const std::size_t end = all.find_first_not_of("0123456789;", at + 2);
        if (end == std::string::npos || all[end] != 'm') continue;
        // The added semicolons let a number match only as a whole: "1;31" becomes ";1;31;", which
        // contains ";31;", while "131" would not.
        const std::string params = ";" + all.substr(at + 2, end - at - 2) + ";";
        for (int colour = 30; colour <= 47; ++colour)
            EXPECT_EQ(params.find(";" + std::to_string(colour) + ";"), std::string::npos) << params;
    }
}

}  // namespace
