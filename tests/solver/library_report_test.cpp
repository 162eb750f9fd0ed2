#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "library/data_file.h"
#include "solver/library_report.h"
#include "terminal/sjis.h"
#include "tests/support/temp_folder.h"

using namespace kel;

namespace {

void add_problem(ProblemLibrary& lib, std::string_view digits, int record, std::string_view holder,
                 std::string_view solution = "") {
    Problem& problem = lib.problems[++lib.problem_count];
    problem.digits = digits;
    problem.record = static_cast<std::uint16_t>(record);
    problem.holder = holder;
    problem.solution = solution;
}

TEST(LibraryReport, MarksOptimalRecordsAndListsWhatCannotBeSolved) {
    auto lib = std::make_unique<ProblemLibrary>();
    add_problem(*lib, "2345678901", 2, "ABC       ", "90");
    add_problem(*lib, "3214567890", 5, "PLAYER TWO", "23232");
    add_problem(*lib, "3214567890", 0, "          ");
    add_problem(*lib, "12345", 5, "ABC       ");
    add_problem(*lib, "2345678901", 1, "ABC       ", "0");  // only by editing the file
    add_problem(*lib, "0987654321", 1, std::string("テスト"_sj) + "    ", "0");

    const LibraryReport report = library_report(*lib, OutputForm::UTF8);
    EXPECT_EQ(report.text,
              " No. Record Fewest  Holder\n"
              "   1      2      2  ABC        *\n"
              "   2      5      1  PLAYER TWO\n"
              "   3      -      1\n"
              "   4      5  not an arrangement of the ten digits: \"12345\"\n"
              "   5      1      2  ABC        !\n"
              "   6      1      1  テスト     *\n"
              "2 of 4 records are optimal (*), 1 below the fewest possible (!)\n");
    EXPECT_FALSE(report.all_possible);
    const std::string shift_jis = library_report(*lib, OutputForm::SHIFT_JIS).text;
    EXPECT_NE(shift_jis.find(std::string("1  ") + std::string("テスト"_sj) + "     *\n"), std::string::npos);
}

// Each record's moves are replayed as the player would type them: the
// newest move's position again is a take-back.
struct Replay {
    const char* digits;
    int record;
    std::string_view moves;  // CP932, as the data file holds them
    const char* mark;
};

TEST(LibraryReport, ARecordIsReplayedWithTheGamesMoveRule) {
    const Replay table[] = {
        {"3214567890", 1, "3", "*"},       {"3214567890", 5, "23232", ""},  // right, and can be beaten
        {"3214567890", 3, "232", "x"},                                      // leaves the row unsolved
        {"2345678901", 2, "33", "x"},                                       // a move and its take-back: none in effect
        {"3214567890", 5, "3", "x"},                                        // solves it, in one move, not five
        {"3214567890", 1, "", "x"},                                         // no moves stored
        {"2345678901", 2, "9550", "*"},                                     // the 5 taken back: two moves in effect
        {"2345678901", 2, "９０"_sj, "*"},                                // full-width digits, as the trace reads them
        {"3214567890", 2, "31", "x"},                                     // "1" is no position of a move
        {"3214567890", 2, "3,", "x"},      {"2345678901", 1, "90", "!"},  // below the fewest, whatever the moves
    };
    for (const Replay& r : table) {
        SCOPED_TRACE(std::string(r.digits) + " " + std::to_string(r.record) + " " + std::string(r.moves));
        auto lib = std::make_unique<ProblemLibrary>();
        add_problem(*lib, r.digits, r.record, "ABC       ", r.moves);
        const LibraryReport report = library_report(*lib, OutputForm::UTF8);
        std::istringstream lines(report.text);
        std::string line;
        std::getline(lines, line);  // the header
        std::getline(lines, line);
        const std::string mark = line.size() > 31 ? line.substr(31) : "";  // column 32 on
        EXPECT_EQ(mark, r.mark) << report.text;
        EXPECT_EQ(report.all_possible, mark != "x" && mark != "!");
    }
    auto lib = std::make_unique<ProblemLibrary>();
    add_problem(*lib, "3214567890", 3, "ABC       ", "232");
    add_problem(*lib, "2345678901", 2, "ABC       ", "33");
    add_problem(*lib, "2345678901", 2, "ABC       ", "90");
    const std::string text = library_report(*lib, OutputForm::UTF8).text;
    EXPECT_NE(text.find("\n1 of 3 records are optimal (*), 2 not made by their moves (x)\n"), std::string::npos)
        << text;
}

TEST(LibraryReport, EmptyLibraryAndBrokenHolder) {
    auto lib = std::make_unique<ProblemLibrary>();
    const LibraryReport empty = library_report(*lib, OutputForm::UTF8);
    EXPECT_EQ(empty.text, " No. Record Fewest  Holder\n0 of 0 records are optimal (*)\n");
    EXPECT_TRUE(empty.all_possible);
    add_problem(*lib, "1234567890", 0, "AB\x81");       // a lead byte with no trail byte
    add_problem(*lib, "1234567890", 0, "\x1b[2J\x07");  // no escape reaches the terminal
    add_problem(*lib, "12345\x1b", 0, "          ");    // a problem without a record is no fault
    const LibraryReport report = library_report(*lib, OutputForm::UTF8);
    EXPECT_EQ(report.text,
              " No. Record Fewest  Holder\n"
              "   1      -      0  AB?\n"
              "   2      -      0  ?[2J?\n"
              "   3      -  not an arrangement of the ten digits: \"12345\\x1B\"\n"
              "0 of 0 records are optimal (*)\n");
    EXPECT_TRUE(report.all_possible);
}

// A file of any name is read in place, with the game's own reader.
TEST(LibraryReport, ReadsAFileOfAnyName) {
    const TempFolder folder("kel-solve-report");
    ASSERT_FALSE(folder.path.empty());
    const std::string dir = folder.path;
    std::ofstream(dir + "/saved.dat", std::ios::binary)
        << data_file_header() << "\r\n  1, 2,2345678901,ABC       ,90\r\n";

    const LibraryLoad load = load_library_file(dir + "/saved.dat");

    EXPECT_TRUE(load.ok) << load.error;
    EXPECT_EQ(library.problem_count, 1);
    EXPECT_EQ(library.problems[1].solution, "90");
}

}  // namespace
