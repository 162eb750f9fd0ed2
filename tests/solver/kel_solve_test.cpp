#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/data_file.h"
#include "solver/arrangement.h"
#include "solver/census.h"
#include "terminal/sjis.h"
#include "tests/support/cp932_text.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_locale.h"

using namespace kel;

namespace {

struct ProgramRun {
    int exit_code = -1;
    std::string out;
    std::string err;
};

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

// The error line of a bad row of standard input.
std::string row_error(int line, std::string_view what) {
    return "kel-solve: standard input, line " + std::to_string(line) + ": " + std::string(what) + "\n";
}

// A directory of its own for each test, removed afterwards.
class KelSolveTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(dir.empty()); }

    // The real binary, run in the test's directory, `input` on its
    // standard input.
    ProgramRun run(const std::vector<std::string>& args, std::string_view input = "", const std::string& locale = "C",
                   const std::string& locale_path = "") {
        const std::string in_path = dir + "/.stdin", out_path = dir + "/.stdout", err_path = dir + "/.stderr";
        write_file(in_path, input);
        const pid_t child = fork();
        if (child == 0) {
            const int in = open(in_path.c_str(), O_RDONLY);
            const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
                chdir(dir.c_str()) != 0)
                _exit(127);
            setenv("LC_ALL", locale.c_str(), 1);  // C: error texts of the system in English
            if (!locale_path.empty()) setenv("LOCPATH", locale_path.c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(KEL_SOLVE_BINARY)};
            for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(KEL_SOLVE_BINARY, argv.data());
            _exit(127);
        }
        ProgramRun result;
        int status = 0;
        if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status))
            result.exit_code = WEXITSTATUS(status);
        result.out = read_file(out_path);
        result.err = read_file(err_path);
        return result;
    }

    const TempFolder folder{"kel-solve-test"};
    const std::string dir = folder.path;
};

TEST_F(KelSolveTest, ArrangementsGetOneLineEach) {
    const ProgramRun r = run({"2345678901", "1234567890", "0987654321"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "2 90\n0\n1 0\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(KelSolveTest, CensusCountsEveryArrangement) {
    const ProgramRun r = run({"--census"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out.substr(0, 15), "0 1\n1 9\n2 72\n3 ");
    EXPECT_NE(r.out.find("\n11 73232\ntotal 3628800\n"), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 13);
}

TEST_F(KelSolveTest, HelpAndVersionGoToStandardOutput) {
    for (const char* option : {"--help", "-h"}) {
        const ProgramRun r = run({option});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out.rfind("usage: kel-solve ", 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    }
    const ProgramRun r = run({"--version"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "kel-solve " KEL_VERSION "\n");
}

// Blanks and tabs around an argument are dropped, as around a row of
// standard input; those inside it are not.
TEST_F(KelSolveTest, ArgumentsAreTrimmedAsRowsAre) {
    ProgramRun r = run({" 2134567890 ", "\t2345678901", "-e", "1234567890\t "});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "2134567890 1 2\n2345678901 2 90\n1234567890 0\n");
    r = run({" \t "});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "kel-solve: \"\": an arrangement has ten characters, this one has 0\n");
    r = run({" 12345 67890 "});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "kel-solve: \"12345 67890\": an arrangement has ten characters, this one has 11\n");
}

TEST_F(KelSolveTest, DashDashEndsTheOptions) {
    ProgramRun r = run({"--", "2345678901"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "2 90\n");
    r = run({"--", "--census"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "kel-solve: \"--census\": an arrangement has ten characters, this one has 8\n");
}

// "-": rows from standard input in their place among the arguments, one
// answer line each; blanks and tabs around a row, CR LF line ends and
// blank lines are fine. A bad row gets its error line (its line number
// counting the blank ones), and the exit status 2 once every other row is
// answered.
TEST_F(KelSolveTest, DashReadsRowsFromStandardInput) {
    const std::string input =
        "2345678901\n12345\n \t1234567890 \t\r\n\n\r\n   \n" + std::string(300, '1') + "\n0987654321\r\n\t2345678901";
    ProgramRun r = run({"3214567890", "-", "2345678901"}, input);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "1 3\n2 90\n0\n1 0\n2 90\n2 90\n");
    EXPECT_EQ(r.err,
              row_error(2, "\"12345\": an arrangement has ten characters, this one has 5") +
                  row_error(7, "an arrangement has ten characters, this one has 300"));
    r = run({"-"}, "2345678901\n1234567890\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "2 90\n0\n");
    EXPECT_EQ(r.err, "");
    for (const char* blank : {"", "\n", " \t\r\n\r\n"}) {
        r = run({"-"}, blank);
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
    }
}

// kel-solve as a co-process: it gets each row through a pipe and must
// answer it before the next one is written (no later than the end of
// input would otherwise make it); a bad row's error line comes as soon.
TEST(KelSolveCoProcess, AnswersEachRowBeforeTheNextIsWritten) {
    int to_child[2], from_child[2], errors[2];
    ASSERT_EQ(pipe(to_child), 0);
    ASSERT_EQ(pipe(from_child), 0);
    ASSERT_EQ(pipe(errors), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(to_child[0], 0);
        dup2(from_child[1], 1);
        dup2(errors[1], 2);
        for (const int fd : {to_child[0], to_child[1], from_child[0], from_child[1], errors[0], errors[1]}) close(fd);
        execl(KEL_SOLVE_BINARY, KEL_SOLVE_BINARY, "-e", "-", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    close(to_child[0]);
    close(from_child[1]);
    close(errors[1]);
    // One line from `fd`, or what came before the child stopped answering
    // (a generous wait, so that a slow machine is no failure).
    const auto line_from = [](int fd) {
        std::string line;
        char c = 0;
        while (line.empty() || line.back() != '\n') {
            pollfd ready{fd, POLLIN, 0};
            if (poll(&ready, 1, 30000) != 1 || read(fd, &c, 1) != 1) break;
            line += c;
        }
        return line;
    };
    const struct {
        const char* row;
        int answers;  // the fd the line comes on: 1 standard output, 2 standard error
        const char* line;
    } steps[] = {
        {"2134567890\n", 1, "2134567890 1 2\n"},
        {"1234567890\r\n", 1, "1234567890 0\n"},
        {"12345\n", 2,
         "kel-solve: standard input, line 3: \"12345\": an arrangement has ten characters, this one has 5\n"},
        {"  0987654321\n", 1, "0987654321 1 0\n"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.row);
        const std::string_view row = step.row;
        ASSERT_EQ(write(to_child[1], row.data(), row.size()), static_cast<ssize_t>(row.size()));
        EXPECT_EQ(line_from(step.answers == 1 ? from_child[0] : errors[0]), step.line);
    }
    close(to_child[1]);
    EXPECT_EQ(line_from(from_child[0]), "");  // nothing more after the end of input
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
    close(from_child[0]);
    close(errors[0]);
}

// Many rows: past the first few tens of thousands kel-solve answers from
// the census's table, still each with the fewest moves and moves that
// solve it, in the order of the rows.
TEST_F(KelSolveTest, ManyRowsAreAnsweredWithTheFewestMoves) {
    const Census census = run_census();
    std::string input;
    std::vector<std::uint32_t> ranks;
    for (std::uint32_t r = 0; r < ARRANGEMENT_COUNT; r += 29) {
        ranks.push_back(r);
        input += arrangement_text(arrangement_unrank(r)) + "\n";
    }
    ASSERT_GT(ranks.size(), 100000u);
    const ProgramRun r = run({"-e", "-"}, input);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::istringstream lines(r.out);
    std::size_t wrong = 0, answered = 0;
    for (std::string text, moves, move_text; lines >> text;) {
        const std::uint32_t rank = ranks[std::min(answered++, ranks.size() - 1)];
        lines >> moves;
        if (moves != "0") lines >> move_text;
        else move_text.clear();
        PackedRow row = parse_arrangement(text).row;
        const bool in_order = row == arrangement_unrank(rank);
        for (const char c : move_text) row = flip_prefix(row, c == '0' ? 10 : c - '0');
        if (!in_order || moves != std::to_string(census.distance[rank]) || move_text.size() != census.distance[rank] ||
            row != SOLVED_PACKED_ROW) {
            if (++wrong <= 5) ADD_FAILURE() << text << " " << moves << " " << move_text;
        }
    }
    EXPECT_EQ(answered, ranks.size());
    EXPECT_EQ(wrong, 0u);
}

// Only blanks, tabs and the line end's CR are dropped: a blank inside the
// row, a lone CR or a CR before the blanks is part of the row.
TEST_F(KelSolveTest, RowsKeepWhatIsInsideThem) {
    const ProgramRun r = run({"-"},
                             "12345 67890\n1234567890\r \n12345\r67890\n" + std::string(5000, '1') + "\n" +
                                 "1234567890" + std::string(5000, ' ') + "\r\n");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "0\n");
    EXPECT_EQ(r.err,
              row_error(1, "\"12345 67890\": an arrangement has ten characters, this one has 11") +
                  row_error(2, "\"1234567890\\x0D\": an arrangement has ten characters, this one has 11") +
                  row_error(3, "\"12345\\x0D67890\": an arrangement has ten characters, this one has 11") +
                  row_error(4, "an arrangement has ten characters, this one has more than 4096"));
}

// Full-width digits, as a Japanese input method types them, are digits;
// error lines count characters and show the input as typed.
TEST_F(KelSolveTest, FullWidthDigitsAreDigits) {
    ProgramRun r = run({"２３４５６７８９０１", "-"}, "  ３２１4567890\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "2 90\n1 3\n");
    r = run({"-"}, "１２３\n１１２３４５６７８９\n12345６７８９ｘ\n");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              row_error(1, "\"１２３\": an arrangement has ten characters, this one has 3") +
                  row_error(2, "\"１１２３４５６７８９\": the digit 1 appears twice") +
                  row_error(3, "\"12345６７８９ｘ\": 'ｘ' is not a digit"));
    r = run({"１２３４５６７８９\xEF\xBC"});  // the last character cut short
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err,
              "kel-solve: \"１２３４５６７８９\\xEF\\xBC\": an arrangement has ten characters, this one has 11\n");
}

// In a Shift-JIS locale arguments and rows are Shift-JIS, full-width
// digits included, and so are the error lines.
TEST_F(KelSolveTest, AShiftJisLocaleReadsAndShowsShiftJis) {
    const TestLocale sjis = test_locale("ja_JP.SJIS");
    if (!sjis.available) GTEST_SKIP() << "no Shift-JIS locale on this machine, and localedef cannot make it";
    const std::string row = sj_string("３２１４５６７８９０"_sj);
    const ProgramRun r = run({"-e", sj_string("２３４５６７８９０１"_sj), "-"},
                             "\t" + row + "\r\n" + sj_string("１２ア"_sj) + "\n", "ja_JP.SJIS", sjis.locale_path);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "2345678901 2 90\n3214567890 1 3\n");
    // Appended piece by piece: g++ 12 in Release form warns of an overlap in
    // "…" + std::string.
    std::string fault = "\"";
    fault += "１２ア"_sj;
    fault += "\": an arrangement has ten characters, this one has 3";
    EXPECT_EQ(r.err, row_error(2, fault));
}

// --echo: each answer line starts with its arrangement, in ASCII digits,
// so a sorted list keeps each row beside its answer.
TEST_F(KelSolveTest, EchoRepeatsTheArrangement) {
    ProgramRun r = run({"-e", "2345678901", "-", "--", "1234567890"}, " ３２１４５６７８９０\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "2345678901 2 90\n3214567890 1 3\n1234567890 0\n");
    r = run({"--echo", "0987654321"});
    EXPECT_EQ(r.out, "0987654321 1 0\n");
}

struct BadInput {
    std::vector<std::string> args;
    const char* names;  // part of the error line
};

TEST_F(KelSolveTest, BadInputGivesOneLineOnStandardErrorAndExitCode2) {
    mkdir((dir + "/folder").c_str(), 0700);
    const BadInput table[] = {
        {{}, "nothing to solve"},
        {{"12345"}, "\"12345\": an arrangement has ten characters, this one has 5"},
        {{"12345678901"}, "this one has 11"},
        {{""}, "\"\": an arrangement has ten characters, this one has 0"},
        {{"1123456789"}, "the digit 1 appears twice"},
        {{"1234567800"}, "the digit 0 appears twice"},
        {{"12345678x0"}, "'x' is not a digit"},
        {{"1234567890", "1234 56789"}, "\"1234 56789\": ' ' is not a digit"},  // nothing printed for the good one
        {{"12345678\x1b"
          "0"},
         "\"12345678\\x1B0\": '\\x1B' is not a digit"},
        {{"--foo"}, "unknown option --foo"},
        {{"1234567890", "-5"}, "unknown option -5"},
        {{"1234567890", "--census"}, "--census cannot be combined with arrangements"},
        {{"-e", "--library"}, "--library cannot be combined with --echo"},
        {{"-e"}, "nothing to solve"},
        {{"--library", "-e"}, "cannot read \"-e\""},
        {{"--unknown\x7f"}, "unknown option --unknown\\x7F"},
        {{"--census", "1234567890"}, "--census takes no other argument"},
        {{"--help", "x"}, "--help takes no other argument"},
        {{"--library", "a", "b"}, "--library takes at most one FILE"},
        {{"--library"}, "cannot read \"KEL.DAT\": No such file or directory"},
        {{"--library", ""}, "cannot read \"\": No such file or directory"},
        {{"--library", "missing.dat"}, "cannot read \"missing.dat\": No such file or directory"},
        {{"--library", "nowhere/KEL.DAT"}, "cannot read \"nowhere/KEL.DAT\": No such file or directory"},
        {{"--library", "folder"}, "cannot read \"folder\": Is a directory"},
    };
    for (const BadInput& bad : table) {
        std::string shown;
        for (const std::string& arg : bad.args) shown += "[" + arg + "]";
        SCOPED_TRACE(shown);
        const ProgramRun r = run(bad.args);
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("kel-solve: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(bad.names), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
    }
}

// The game's reader is a stub until the data file module is built.
std::string data_file() {
    return std::string(data_file_header()) + "\r\n" +
        "  1, 2,2345678901,ABC       ,90\r\n"
        "  2,12,6482019375,PLAYER TWO,098642303528\r\n"
        "  3, 0,3214567890,          ,\r\n";
}

constexpr const char* REPORT =
    " No. Record Fewest  Holder\n"
    "   1      2      2  ABC        *\n"
    "   2     12     11  PLAYER TWO\n"
    "   3      -      1\n"
    "1 of 2 records are optimal (*)\n";

TEST_F(KelSolveTest, LibraryIsReadWhereverTheFileIs) {
    mkdir((dir + "/folder").c_str(), 0700);
    write_file(dir + "/KEL.DAT", data_file());
    write_file(dir + "/folder/KEL.DAT", data_file());
    write_file(dir + "/saved.dat", data_file());
    const std::vector<std::string> ways[] = {
        {"--library"},
        {"--library", "KEL.DAT"},
        {"--library", "folder/KEL.DAT"},
        {"--library", dir + "/folder/KEL.DAT"},
        {"--library", "saved.dat"},
    };
    for (const std::vector<std::string>& args : ways) {
        SCOPED_TRACE(args.back());
        const ProgramRun r = run(args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, REPORT);
    }
}

// Records whose moves do not bear them out: moves that leave the problem
// unsolved, a move and its take-back, a count that is not the number of
// moves; and one below the fewest possible. Each is marked and counted,
// and the exit status says that some record cannot be right.
TEST_F(KelSolveTest, LibraryRecordsThatCannotBeRightGiveExitStatus1) {
    write_file(dir + "/KEL.DAT",
               std::string(data_file_header()) + "\r\n" +
                   "  1, 3,3214567890,UNSOLVED  ,232\r\n"
                   "  2, 2,2345678901,UNDONE    ,33\r\n"
                   "  3, 5,3214567890,ONE MOVE  ,3\r\n"
                   "  4, 2,2345678901,RIGHT     ,90\r\n"
                   "  5, 1,2345678901,TOO FEW   ,90\r\n");
    const ProgramRun r = run({"--library"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              " No. Record Fewest  Holder\n"
              "   1      3      1  UNSOLVED   x\n"
              "   2      2      2  UNDONE     x\n"
              "   3      5      1  ONE MOVE   x\n"
              "   4      2      2  RIGHT      *\n"
              "   5      1      2  TOO FEW    !\n"
              "1 of 5 records are optimal (*), 1 below the fewest possible (!), 3 not made by their moves (x)\n");
    // Bad input still outranks them.
    EXPECT_EQ(run({"--library", "missing.dat"}).exit_code, 2);
}

}  // namespace
