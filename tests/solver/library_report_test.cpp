#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "library/data_file.h"
#include "solver/library_report.h"
#include "terminal/sjis.h"
#include "tests/support/temp_folder.h"

using namespace kel;

namespace {

void add_problem(ProblemLibrary& lib, std::string_view digits, int record, std::string_view holder) {
    Problem& problem = lib.problems[++lib.problem_count];
    problem.digits = digits;
    problem.record = static_cast<std::uint16_t>(record);
    problem.holder = holder;
}

TEST(LibraryReport, MarksOptimalRecordsAndListsWhatCannotBeSolved) {
    auto lib = std::make_unique<ProblemLibrary>();
    add_problem(*lib, "2345678901", 2, "ABC       ");
    add_problem(*lib, "6482019375", 12, "PLAYER TWO");
    add_problem(*lib, "3214567890", 0, "          ");
    add_problem(*lib, "12345", 5, "ABC       ");
    add_problem(*lib, "2345678901", 1, "ABC       ");  // only by editing the file
    add_problem(*lib, "0987654321", 1, std::string("テスト"_sj) + "    ");

    EXPECT_EQ(library_report(*lib, OutputForm::UTF8),
              " No. Record Fewest  Holder\n"
              "   1      2      2  ABC        *\n"
              "   2     12     11  PLAYER TWO\n"
              "   3      -      1\n"
              "   4      5  not an arrangement of the ten digits: \"12345\"\n"
              "   5      1      2  ABC        !\n"
              "   6      1      1  テスト     *\n"
              "2 of 4 records are optimal (*), 1 below the fewest possible (!)\n");
    const std::string shift_jis = library_report(*lib, OutputForm::SHIFT_JIS);
    EXPECT_NE(shift_jis.find(std::string("1  ") + std::string("テスト"_sj) + "     *\n"), std::string::npos);
}

TEST(LibraryReport, EmptyLibraryAndBrokenHolder) {
    auto lib = std::make_unique<ProblemLibrary>();
    EXPECT_EQ(library_report(*lib, OutputForm::UTF8), " No. Record Fewest  Holder\n0 of 0 records are optimal (*)\n");
    add_problem(*lib, "1234567890", 0, "AB\x81");       // a lead byte with no trail byte
    add_problem(*lib, "1234567890", 0, "\x1b[2J\x07");  // no escape reaches the terminal
    EXPECT_EQ(library_report(*lib, OutputForm::UTF8),
              " No. Record Fewest  Holder\n"
              "   1      -      0  AB?\n"
              "   2      -      0  ?[2J?\n"
              "0 of 0 records are optimal (*)\n");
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
