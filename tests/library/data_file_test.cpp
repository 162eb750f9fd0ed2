#include "library/data_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "library/library.h"
#include "terminal/screen.h"
#include "terminal/sjis.h"
#include "terminal/texts.h"
#include "tests/library/data_file_fixture.h"
#include "tests/support/cp932_text.h"
#include "tests/support/screen_capture.h"

using namespace kel;

namespace fs = std::filesystem;

namespace {

using namespace data_file_test;

using DataFile = DataFolder;

struct Expected {
    std::string digits;
    int record;
    std::string holder;
    std::string solution;
};

struct ReadCase {
    const char* name;
    std::string file;
    std::vector<Expected> problems;
};

std::string many_lines(int count) {
    std::vector<std::string> lines;
    for (int n = 1; n <= count; ++n)
        lines.push_back(n % 2 ? "  1, 7,2345678901,ABC       ,1234567" : "  2, 0,3456789012,          ,");
    return data_file(lines);
}

}  // namespace

TEST_F(DataFile, ReaderTable) {
    const std::string header = std::string(data_file_header()) + "\r\n";
    const std::string yamada = sj_string("山田　太郎"_sj);
    const ReadCase cases[] = {
        {"the example line", data_file({"  1, 2,2345678901,ABC       ,90"}), {{"2345678901", 2, "ABC       ", "90"}}},
        {"holders with spaces and double-byte characters",
         data_file({"  1, 3,1234567890,A B       ,234", "  2, 4,2345678901,  AB      ,2345",
                    "  3, 5,3456789012," + yamada + ",23456"}),
         {{"1234567890", 3, "A B       ", "234"},
          {"2345678901", 4, "  AB      ", "2345"},
          {"3456789012", 5, yamada, "23456"}}},
        {"an empty line is skipped, not the end",
         data_file({"  1, 2,2345678901,ABC       ,90", "", "", "  3, 4,3456789012,DEF       ,9876"}),
         {{"2345678901", 2, "ABC       ", "90"}, {"3456789012", 4, "DEF       ", "9876"}}},
        {"numbers in the file are ignored",
         data_file(
             {"  5, 1,1111111111,A         ,2", "  9, 2,2222222222,B         ,23", "  2, 3,3333333333,C         ,234"}),
         {{"1111111111", 1, "A         ", "2"},
          {"2222222222", 2, "B         ", "23"},
          {"3333333333", 3, "C         ", "234"}}},
        {"a record that is not a number is 0",
         data_file({"  1, x,2345678901,ABC       ,90"}),
         {{"2345678901", 0, "ABC       ", "90"}}},
        {"full-width and out-of-range records",
         data_file({"  1," + sj_string("１２"_sj) + ",2345678901,A         ,9", "  2,-3,2345678901,B         ,9",
                    "  3,70000,2345678901,C         ,9"}),
         {{"2345678901", 12, "A         ", "9"},
          {"2345678901", 0, "B         ", "9"},
          {"2345678901", 0, "C         ", "9"}}},
        {"a header only", header, {}},
        {"an empty file", "", {}},
        {"a header without its line end", std::string(data_file_header()), {}},
        {"lines without digits are no problems; fields after the digits may be missing",
         data_file({"  1", "  2, 5", "  3, 6,2345678901"}),
         {{"2345678901", 6, "          ", ""}}},
        {"no final line end, LF-only line ends",
         header + "  1, 2,2345678901,ABC       ,90\n  2, 3,3456789012,DEF       ,987",
         {{"2345678901", 2, "ABC       ", "90"}, {"3456789012", 3, "DEF       ", "987"}}},
        {"words longer than their fields are cut to whole characters that fit",
         data_file({"  1, 2,23456789012,ABC       ,123456789012345678901", "  2,1234567,2345678901,X,",
                    "  3, 4,123456789" + sj_string("山"_sj) + ",Y,1234567890123456789" + sj_string("山"_sj)}),
         {{"2345678901", 2, "ABC       ", "12345678901234567890"},
          {"2345678901", 0, "X         ", ""},
          {"123456789", 4, "Y         ", "1234567890123456789"}}},
        {"a lead byte before a comma does not swallow it",
         data_file({"  1, 2,2345678901,ABCDEFGHI\x82,90", "  2, 3,234567890\x82,AB,9"}),
         {{"2345678901", 2, "ABCDEFGHI\x82", "90"}, {"234567890\x82", 3, "AB        ", "9"}}},
        {"a line ending inside a double-byte character",
         header + "  1, 2,2345678901,AB\x82\r\n  2, 3,2345678901,CD       ,\x82",
         {{"2345678901", 2, "AB\x82       ", ""}, {"2345678901", 3, "CD        ", "\x82"}}},
        {"NUL bytes delimit words and stay in holders",
         header + std::string("  1,\0 2,2345678901,A\0B       ,90\r\n", 34),
         {{"2345678901", 2, std::string("A\0B       ", 10), "90"}}},
        {"an over-long line",
         data_file({"  1, 2,2345678901,ABC       ,90," + std::string(200000, 'x')}),
         {{"2345678901", 2, "ABC       ", "90"}}},
        {"lines end at CR LF, LF or a lone CR",
         header + "\r\r\n  1, 2,2345678901,AB        ,9\r  2, 3,3456789012,CD        ,8\n",
         {{"2345678901", 2, "AB        ", "9"}, {"3456789012", 3, "CD        ", "8"}}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_library();
        write_file("KEL.DAT", c.file);
        ASSERT_EQ(load_library(), LoadResult::OK);
        ASSERT_EQ(library.problem_count, static_cast<int>(c.problems.size()));
        std::int32_t total = 0;
        for (std::size_t i = 0; i < c.problems.size(); ++i) {
            const Problem& p = library.problems[i + 1];
            const Expected& e = c.problems[i];
            EXPECT_EQ(p.digits, e.digits) << "problem " << i + 1;
            EXPECT_EQ(p.record, e.record) << "problem " << i + 1;
            EXPECT_EQ(p.holder, e.holder) << "problem " << i + 1;
            EXPECT_EQ(p.solution, e.solution) << "problem " << i + 1;
            total += e.record;
        }
        EXPECT_EQ(library.records_total, total);
    }
}

// Whatever a file held, what the game saved from it reads back into the
// same library and saves to the same bytes (each save as a run makes it:
// after an open problem that is left out).
TEST_F(DataFile, WhatTheGameSavedReadsBackAsItWasWritten) {
    const std::string header = std::string(data_file_header()) + "\r\n";
    const std::string yama = sj_string("山"_sj);
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"digits too long", data_file({" 41, 2,23456789012,ABC       ,90"})},
        {"a lead byte at the holder's end", data_file({"  1, 2,2345678901,ABCDEFGHI\x82,90"})},
        {"a lead byte at the end of the digits and of the line", data_file({"  1, 2,234567890\x82,AB,9\x82"})},
        {"an empty line in the middle",
         data_file({"  1, 2,2345678901,ABC       ,90", "", "  3, 4,3456789012,DEF,9876"})},
        {"missing fields", data_file({"  1", "  2, 5", "  3, 6,2345678901", "  4, 7,2345678901,"})},
        {"a holder too long, a character across its end",
         data_file({"  1, 2,2345678901,ABCDEFGHIJKL,90", "  2, 3,2345678901,ABCDEFGHI" + yama + "X,9"})},
        {"a solution too long", data_file({"  1, 2,2345678901,ABC,1234567890123456789" + yama + "0"})},
        {"full-width delimiters and odd records",
         data_file({"  1" + sj_string("　"_sj) + "300" + sj_string("，"_sj) + "2345678901、ABC,9", "  2, x,2,3,4"})},
        {"control bytes, NUL, a CR inside",
         header +
             std::string("  1, 2,2345678901,A\0B\rC\x1b"
                         "D,90\r\n",
                         31)},
        {"a line longer than anything the fields use",
         data_file({"  1, 2,2345678901,ABC,90," + std::string(5000, 'x')})},
        {"no line end at all", header + "  1, 2,2345678901,ABC       ,90"},
    };
    auto save_as_a_run = [] {
        add_problem("", 0, "", "");  // the open problem
        EXPECT_EQ(save_library(), SaveResult::OK);
        return read_file("KEL.DAT");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset_library_state();
        write_file("KEL.DAT", c.file);
        ASSERT_EQ(load_library(), LoadResult::OK);
        const std::string first = save_as_a_run();
        ASSERT_EQ(load_library(), LoadResult::OK);
        const ProblemLibrary read_back = library;
        EXPECT_EQ(save_as_a_run(), first);
        ASSERT_EQ(load_library(), LoadResult::OK);
        ASSERT_EQ(library.problem_count, read_back.problem_count);
        for (int n = 1; n <= library.problem_count; ++n) {
            EXPECT_EQ(library.problems[n].digits, read_back.problems[n].digits) << n;
            EXPECT_EQ(library.problems[n].record, read_back.problems[n].record) << n;
            EXPECT_EQ(library.problems[n].holder, read_back.problems[n].holder) << n;
            EXPECT_EQ(library.problems[n].solution, read_back.problems[n].solution) << n;
        }
    }
}

// Peak resident memory of this process so far, in KiB.
long peak_resident_kib() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// How much `load` raises the peak memory of a fresh child process (which
// never held what the files hold), in KiB; -1 when `load` failed.
template <typename Load>
long peak_growth_of(Load load) {
    int report[2];
    if (pipe(report) != 0) return -1;
    pid_t child = fork();
    if (child == 0) {
        const long before = peak_resident_kib();
        long growth = load() && before > 0 ? peak_resident_kib() - before : -1;
        _exit(write(report[1], &growth, sizeof growth) == sizeof growth ? 0 : 1);
    }
    close(report[1]);
    long growth = -1;
    if (read(report[0], &growth, sizeof growth) != sizeof growth) growth = -1;
    close(report[0]);
    waitpid(child, nullptr, 0);
    return growth;
}

// A line is read only as far as its fields can use and a hole is not read
// at all: a 50 MB line or a 1 GB sparse file costs no memory to speak of,
// and the lines around them read as ever.
TEST_F(DataFile, HugeLinesAndSparseFilesAreReadInLittleMemory) {
    const std::string header = std::string(data_file_header()) + "\r\n";
    {
        // Written a megabyte at a time, so that no process holds the line.
        std::ofstream out("line.dat", std::ios::binary);
        out << header << "  1, 2,2345678901,ABC       ,90,";
        const std::string megabyte(1024 * 1024, 'x');
        for (int i = 0; i < 50; ++i) out << megabyte;
        out << "\r\n  2, 3,3456789012,DEF       ,987\r\n";
    }
    write_file("sparse.dat", header + "  1, 2,2345678901,ABC       ,90\r\n");
    ASSERT_EQ(truncate("sparse.dat", 1024L * 1024 * 1024), 0);
    const long growth = peak_growth_of([] {
        return load_library_from("line.dat") == LoadResult::OK && library.problem_count == 2 &&
            library.problems[1].solution == "90" && library.problems[2].digits == "3456789012" &&
            library.problems[2].solution == "987" && load_library_from("sparse.dat") == LoadResult::OK &&
            // The hole after the last line end is a line of NUL bytes: no problem.
            library.problem_count == 1 && library.problems[1].digits == "2345678901";
    });
    ASSERT_GE(growth, 0) << "the files did not read as they should";
    EXPECT_LT(growth, 8 * 1024) << "KiB more at the peak";
}

TEST_F(DataFile, AtMost999ProblemsAreRead) {
    for (int lines : {999, 1000}) {
        SCOPED_TRACE(lines);
        write_file("KEL.DAT", many_lines(lines));
        ASSERT_EQ(load_library(), LoadResult::OK);
        EXPECT_EQ(library.problem_count, 999);
        EXPECT_EQ(library.records_total, 500 * 7);
        EXPECT_EQ(library.problems[999].digits, "2345678901");
    }
}

TEST_F(DataFile, LoadingEmptiesTheLibraryFirst) {
    add_problem("1234567890", 5, "OLD       ", "23456");
    add_problem("1234567890", 6, "OLD       ", "234567");
    write_file("KEL.DAT", data_file({"  1, 2,2345678901,ABC       ,90"}));
    ASSERT_EQ(load_library(), LoadResult::OK);
    EXPECT_EQ(library.problem_count, 1);
    EXPECT_EQ(library.records_total, 2);
    EXPECT_TRUE(library.problems[2].digits.empty());

    fs::remove("KEL.DAT");
    ASSERT_EQ(load_library(), LoadResult::OK);  // no file: an empty library
    EXPECT_EQ(library.problem_count, 0);
    EXPECT_EQ(library.records_total, 0);
}

TEST_F(DataFile, WhatCannotBeReadAsAFileIsRefused) {
    fs::create_directory("KEL.DAT");
    EXPECT_EQ(load_library(), LoadResult::CANNOT_OPEN);
    fs::remove("KEL.DAT");

    ASSERT_EQ(mkfifo("KEL.DAT", 0644), 0);  // and it must not hang
    EXPECT_EQ(load_library(), LoadResult::CANNOT_OPEN);
    fs::remove("KEL.DAT");

    EXPECT_EQ(load_error_text(), TEXT_LOAD_ERROR.japanese);
}

TEST_F(DataFile, AnUnreadableFileIsRefused) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads files without read permission";
    write_file("KEL.DAT", data_file({"  1, 2,2345678901,ABC       ,90"}));
    chmod("KEL.DAT", 0);
    EXPECT_EQ(load_library(), LoadResult::CANNOT_OPEN);
}

TEST_F(DataFile, SavedFileIsByteForByteTheFormat) {
    add_problem("2345678901", 2, "ABC       ", "90");
    add_problem("1023456789", 0, "          ", "");  // a problem in the middle without a record stays
    const std::string yamada = sj_string("山田　太郎"_sj);
    add_problem("3456789012", 20, yamada, "23456789023456789023");
    add_problem("9876543210", 0, "", "");  // the open problem
    library.current_problem = 4;
    ASSERT_EQ(save_library(), SaveResult::OK);
    std::string expected = data_file({"  1, 2,2345678901,ABC       ,90", "  2, 0,1023456789,          ,",
                                      "  3,20,3456789012," + yamada + ",23456789023456789023"});
    EXPECT_EQ(read_file("KEL.DAT"), expected);
    EXPECT_EQ(std::string("  1, 2,2345678901,ABC       ,90").size(), 31u);
    EXPECT_EQ(library.problem_count, 3);
    EXPECT_EQ(entries("."), std::set<std::string>{"KEL.DAT"});
}

TEST_F(DataFile, ARecordNotNamedYetIsSavedWithABlankHolderField) {
    add_problem("2345678901", 2, "", "90");  // saved while the name was being typed
    ASSERT_EQ(save_library(), SaveResult::OK);
    EXPECT_EQ(read_file("KEL.DAT"), data_file({"  1, 2,2345678901,          ,90"}));
}

TEST_F(DataFile, SavingOnlyTheOpenProblemLeavesTheHeader) {
    add_problem("9876543210", 0, "", "");
    ASSERT_EQ(save_library(), SaveResult::OK);
    EXPECT_EQ(read_file("KEL.DAT"), data_file({}));
    EXPECT_EQ(library.problem_count, 0);
}

// With nothing to save, a folder that takes no new file is no failure:
// the player who only looked leaves without an error.
TEST_F(DataFile, NothingToSaveWhereNoFileMayBeMadeIsNoFailure) {
    add_problem("9876543210", 0, "", "");
    fs::create_directory("shut");
    ASSERT_EQ(chdir("shut"), 0);
    write_testing.hook = [](int) { return EACCES; };  // every step refused, as in a folder of mode 0555
    const SaveResult result = save_library();
    write_testing = WriteTesting{};
    EXPECT_EQ(result, SaveResult::OK);
    EXPECT_FALSE(fs::exists("KEL.DAT"));
    ASSERT_EQ(chdir(".."), 0);
}

TEST_F(DataFile, RenumbersOnSaveAndKeepsEveryFieldOnTheRoundTrip) {
    const std::string yamada = sj_string("山田　太郎"_sj);
    write_file("KEL.DAT",
               data_file({"  5, 1,1111111111,A         ,2",
                          "  9,12,2345678901,  A B " + sj_string("ｱ"_sj) + "   ,234567890234",
                          "  2, 3,3333333333," + yamada + ",234"}));
    ASSERT_EQ(load_library(), LoadResult::OK);
    add_problem("4444444444", 4, "D         ", "2345");  // something to save
    const ProblemLibrary first = library;
    ASSERT_EQ(save_library(), SaveResult::OK);  // the last problem has a record: all four stay
    std::string saved = read_file("KEL.DAT");
    EXPECT_EQ(saved,
              data_file({"  1, 1,1111111111,A         ,2",
                         "  2,12,2345678901,  A B " + sj_string("ｱ"_sj) + "   ,234567890234",
                         "  3, 3,3333333333," + yamada + ",234", "  4, 4,4444444444,D         ,2345"}));
    ASSERT_EQ(load_library(), LoadResult::OK);
    ASSERT_EQ(library.problem_count, 4);
    EXPECT_EQ(library.records_total, first.records_total);
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(library.problems[n].digits, first.problems[n].digits);
        EXPECT_EQ(library.problems[n].record, first.problems[n].record);
        EXPECT_EQ(library.problems[n].holder, first.problems[n].holder);
        EXPECT_EQ(library.problems[n].solution, first.problems[n].solution);
    }
    ASSERT_EQ(save_library(), SaveResult::OK);
    EXPECT_EQ(read_file("KEL.DAT"), saved);
}

TEST_F(DataFile, SaveKeepsThePermissionBitsAndLinks) {
    const std::string old_file = data_file({"  1, 9,1111111111,OLD       ,2"});
    write_file("KEL.DAT", old_file);
    chmod("KEL.DAT", 0604);
    ASSERT_EQ(load_library(), LoadResult::OK);
    add_problem("2345678901", 2, "ABC       ", "90");
    ASSERT_EQ(save_library(), SaveResult::OK);
    EXPECT_EQ(fs::status("KEL.DAT").permissions(), fs::perms(0604));

    // A link stays a link; the file it points to is replaced, and the
    // temporary file went beside that file.
    fs::create_directory("store");
    fs::rename("KEL.DAT", "store/real.dat");
    fs::create_symlink("store/real.dat", "KEL.DAT");
    add_problem("3456789012", 3, "DEF       ", "987");
    ASSERT_EQ(save_library(), SaveResult::OK);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("KEL.DAT")));
    EXPECT_EQ(fs::read_symlink("KEL.DAT"), "store/real.dat");
    EXPECT_EQ(read_file("store/real.dat"),
              data_file({"  1, 9,1111111111,OLD       ,2", "  2, 2,2345678901,ABC       ,90",
                         "  3, 3,3456789012,DEF       ,987"}));
    EXPECT_EQ(fs::status("store/real.dat").permissions(), fs::perms(0604));
    EXPECT_EQ(entries("."), (std::set<std::string>{"KEL.DAT", "store"}));
    EXPECT_EQ(entries("store"), std::set<std::string>{"real.dat"});

    // A dangling link: the file it names is made.
    fs::remove("KEL.DAT");
    fs::create_symlink("store/new.dat", "KEL.DAT");
    ASSERT_EQ(save_library(), SaveResult::OK);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status("KEL.DAT")));
    EXPECT_EQ(read_file("store/new.dat"), read_file("store/real.dat"));
}

// Each failure: the result names the error line, the old file is as it
// was and no temporary file is left.
TEST_F(DataFile, SaveFailures) {
    const std::string old_file = data_file({"  1, 9,1111111111,OLD       ,2"});
    add_problem("2345678901", 2, "ABC       ", "90");

    // A link into a directory that does not exist.
    fs::create_symlink("missing/KEL.DAT", "KEL.DAT");
    EXPECT_EQ(save_library(), SaveResult::PATH_NOT_FOUND);
    EXPECT_EQ(entries("."), std::set<std::string>{"KEL.DAT"});
    fs::remove("KEL.DAT");

    // KEL.DAT is a directory.
    fs::create_directory("KEL.DAT");
    write_file("KEL.DAT/inside", "x");
    EXPECT_EQ(save_library(), SaveResult::CREATE_FAILED);
    EXPECT_TRUE(fs::is_directory("KEL.DAT"));
    EXPECT_EQ(entries("KEL.DAT"), std::set<std::string>{"inside"});
    EXPECT_EQ(entries("."), std::set<std::string>{"KEL.DAT"});
    fs::remove_all("KEL.DAT");

    // Too many open files, and a write that fails part way (a file size
    // limit stands in for a full disk): each in a child process.
    write_file("KEL.DAT", old_file);
    struct Limit {
        const char* name;
        int resource;
        SaveResult expected;
    };
    for (const Limit& limit : {Limit{"no file descriptors", RLIMIT_NOFILE, SaveResult::TOO_MANY_FILES},
                               Limit{"a failed write", RLIMIT_FSIZE, SaveResult::CREATE_FAILED}}) {
        SCOPED_TRACE(limit.name);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            rlimit r{};
            if (limit.resource == RLIMIT_NOFILE) {
                int lowest_free = dup(0);
                close(lowest_free);
                r.rlim_cur = r.rlim_max = static_cast<rlim_t>(lowest_free);
            } else {
                signal(SIGXFSZ, SIG_IGN);
                r.rlim_cur = r.rlim_max = 40;
            }
            setrlimit(limit.resource, &r);
            _exit(static_cast<int>(save_library()));
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(limit.expected));
        EXPECT_EQ(read_file("KEL.DAT"), old_file);
        EXPECT_EQ(entries("."), std::set<std::string>{"KEL.DAT"});
    }

    // The current directory was removed.
    fs::create_directory("gone");
    fs::current_path("gone");
    fs::remove(dir / "gone");
    EXPECT_EQ(save_library(), SaveResult::PATH_NOT_FOUND);
    fs::current_path(dir);
    EXPECT_EQ(read_file("KEL.DAT"), old_file);
    EXPECT_EQ(entries("."), std::set<std::string>{"KEL.DAT"});

    EXPECT_EQ(library.problem_count, 1);  // nothing saved, nothing taken away
    EXPECT_EQ(save_error_text(SaveResult::PATH_NOT_FOUND), TEXT_PATH_NOT_FOUND.japanese);
    EXPECT_EQ(save_error_text(SaveResult::TOO_MANY_FILES), TEXT_TOO_MANY_FILES.japanese);
    EXPECT_EQ(save_error_text(SaveResult::CREATE_FAILED), TEXT_CREATE_FAILED.japanese);
}

// A run that changed nothing writes nothing: the file keeps its inode,
// its time and its bytes, whatever it holds that this program would not
// write (CR line ends, lines past the 999th, lines that are no problem).
TEST_F(DataFile, ARunThatChangedNothingWritesNothing) {
    std::string cr_file = std::string(data_file_header()) + "\r";
    for (const char* line :
         {"  1, 2,2345678901,ABC       ,90", "  2, 3,3456789012,DEF       ,987", "  3, 0,4567890123,,"})
        cr_file += std::string(line) + "\r";
    std::vector<std::string> many;
    for (int n = 1; n <= 100000; ++n) many.push_back("  1, 7,2345678901,ABC       ,1234567");
    const struct {
        const char* name;
        std::string file;
        int problems;
    } cases[] = {
        {"CR line ends", cr_file, 3},
        {"100,000 lines", data_file(many), 999},
        {"lines that are no problem, a line of NULs",
         data_file({"  1, 2,2345678901,ABC       ,90", "garbage", std::string(8, '\0'), "  4"}), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset_library_state();
        write_file("KEL.DAT", c.file);
        struct stat before {};
        ASSERT_EQ(stat("KEL.DAT", &before), 0);
        ASSERT_EQ(load_library(), LoadResult::OK);
        EXPECT_EQ(library.problem_count, c.problems);
        if (library.problem_count < MAX_PROBLEMS) add_problem("9876543219", 0, "", "");  // the open problem
        ASSERT_EQ(save_library(), SaveResult::OK);
        struct stat after {};
        ASSERT_EQ(stat("KEL.DAT", &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_TRUE(after.st_mtim.tv_sec == before.st_mtim.tv_sec && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec);
        EXPECT_EQ(read_file("KEL.DAT"), c.file);
        EXPECT_EQ(library.problem_count, c.problems);
    }
}

// This run solved a new problem while another game filled the file to 999
// problems and more: the newest problem the run read and left as it was
// gives its place to the new record, and is counted, not dropped in
// silence; this run's better record goes in, the other game's new problem
// stays, and the lines the library could not take stay after the
// problems, as they were.
TEST_F(DataFile, AFullFileKeepsItsLinesAndCountsWhatDidNotFit) {
    auto line = [](int number, int n, int record) {
        char text[64];
        std::snprintf(text, sizeof text, "%3d,%2d,%d,ABC       ,23", number, record, 1000000000 + n);
        return std::string(text);
    };
    std::vector<std::string> ours_read, theirs, saved;
    for (int n = 1; n <= 1001; ++n) {
        if (n <= 998) ours_read.push_back(line(n, n, 7));
        theirs.push_back(line(n % 1000, n, 7));
        if (n <= 997) saved.push_back(line(n, n, n == 1 ? 3 : 7));
        else if (n == 999) saved.push_back(line(998, n, 7));
    }
    saved.push_back("999, 6,5678901234,OUR       ,234567");
    saved.push_back(theirs[999]);
    saved.push_back(theirs[1000]);
    for (auto* lines : {&ours_read, &theirs, &saved}) lines->push_back("kept,as-is");
    write_file("KEL.DAT", data_file(ours_read));
    ASSERT_EQ(load_library(), LoadResult::OK);
    ASSERT_EQ(library.problem_count, 998);
    library.problems[1].record = 3;
    add_problem("5678901234", 6, "OUR       ", "234567");
    write_file("KEL.DAT.other", data_file(theirs));
    fs::rename("KEL.DAT.other", "KEL.DAT");
    ASSERT_EQ(save_library(), SaveResult::OK);
    EXPECT_EQ(problems_not_kept(), 1);
    EXPECT_EQ(library.problem_count, 999);
    EXPECT_EQ(read_file("KEL.DAT"), data_file(saved));
}

// Three lines of one problem: records set on the first and the last are
// both saved, and a problem typed in again is saved as a line of its own;
// the library then holds the lines written.
TEST_F(DataFile, LinesHeldTwiceKeepTheirOwnRecords) {
    const std::string line = ",20,2345678901,OLD       ,23456789012345678901";
    write_file("KEL.DAT", data_file({"  1" + line, "  2" + line, "  3" + line}));
    ASSERT_EQ(load_library(), LoadResult::OK);
    ASSERT_EQ(library.problem_count, 3);
    library.problems[1] = {"2345678901", 2, "ONE       ", "90"};
    library.problems[3] = {"2345678901", 2, "THREE     ", "90"};
    add_problem("2345678901", 4, "AGAIN     ", "9090");
    add_problem("9876543219", 0, "", "");  // the open problem
    ASSERT_EQ(save_library(), SaveResult::OK);
    EXPECT_EQ(read_file("KEL.DAT"),
              data_file({"  1, 2,2345678901,ONE       ,90", "  2" + line, "  3, 2,2345678901,THREE     ,90",
                         "  4, 4,2345678901,AGAIN     ,9090"}));
    EXPECT_EQ(library.problem_count, 4);
}

// A line too long for the reader to hold cannot be written back: a save
// that would have to rewrite the file fails and leaves it whole, while a
// run that changed nothing has nothing to write.
TEST_F(DataFile, ASaveThatWouldLoseALineItCouldNotHoldFails) {
    const std::string file =
        data_file({"  1, 2,2345678901,ABC       ,90", std::string(KEPT_LIMIT + 1, 'x'), "  3, 4,3456789012,DEF,9876"});
    write_file("KEL.DAT", file);
    ASSERT_EQ(load_library(), LoadResult::OK);
    ASSERT_EQ(library.problem_count, 2);
    add_problem("9876543219", 0, "", "");  // the open problem
    EXPECT_EQ(save_library(), SaveResult::OK);
    library.problems[1].record = 1;
    EXPECT_EQ(save_library(), SaveResult::CREATE_FAILED);
    EXPECT_TRUE(read_file("KEL.DAT") == file);
    EXPECT_EQ(entries("."), std::set<std::string>{"KEL.DAT"});
}

// Known at the load, before any play, that a save here will fail: a line
// the reader cannot hold (as long as a line of no digits word may be, or
// a hole of a sparse file inside it), a KEL.DAT that is a link into a
// folder that is not there. Not for a long line it holds, nor for a link
// to a file not made yet. The save then fails as told, and only then.
TEST_F(DataFile, ASaveSureToFailIsKnownAtTheLoad) {
    const std::string header = std::string(data_file_header()) + "\r\n";
    const std::string problem = "  1, 2,2345678901,ABC       ,90\r\n";
    const auto with_hole = [&](std::int64_t hole) {
        write_file("KEL.DAT", header + problem + "ab");
        int fd = open("KEL.DAT", O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, "cd\r\n", 4, static_cast<off_t>(header.size() + problem.size() + 2 + hole)), 4);
        close(fd);
    };
    const struct {
        const char* name;
        std::function<void()> make;
        bool sure_to_fail;
    } cases[] = {
        {"a line of no digits word longer than the reader holds",
         [&] { write_file("KEL.DAT", header + problem + std::string(KEPT_LIMIT + 1, 'x') + "\r\n"); }, true},
        {"a hole of 2 GB inside a line", [&] { with_hole(2LL * 1024 * 1024 * 1024); }, true},
        {"a link into a folder that is not there", [] { ASSERT_EQ(symlink("gone/KEL.DAT", "KEL.DAT"), 0); }, true},
        {"a long line the reader holds",
         [&] { write_file("KEL.DAT", header + problem + std::string(KEPT_LIMIT / 2, 'x') + "\r\n"); }, false},
        {"a small hole inside a line", [&] { with_hole(4096); }, false},
        {"a link to a file not made yet", [] { ASSERT_EQ(symlink("other.dat", "KEL.DAT"), 0); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove("KEL.DAT");
        fs::remove("other.dat");
        c.make();
        ASSERT_EQ(load_library(), LoadResult::OK);
        EXPECT_EQ(save_sure_to_fail(), c.sure_to_fail);
        add_problem("3456789012", 4, "NEW       ", "1234");
        EXPECT_EQ(save_library() != SaveResult::OK, c.sure_to_fail);
    }
}

namespace {

// A file system that gives no lock, stood in for by a filter on this
// process's system calls: every lock of a file (fcntl's and flock) fails
// with `error`. True once the filter is on.
bool without_locks(int error) {
    constexpr std::uint32_t ARGUMENT_1 = offsetof(seccomp_data, args[1])
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        + 4
#endif
        ;
    const std::uint32_t refuse = SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(error) & SECCOMP_RET_DATA);
    const std::vector<std::uint32_t> fcntl_calls = {
        SYS_fcntl,
#ifdef SYS_fcntl64
        SYS_fcntl64,
#endif
    };
    const std::uint32_t commands[] = {F_SETLK, F_SETLKW, F_GETLK, F_OFD_SETLK, F_OFD_SETLKW, F_OFD_GETLK};
    const auto calls = static_cast<std::uint8_t>(fcntl_calls.size());
    constexpr std::uint8_t COMMANDS = std::size(commands);
    // The system call: flock is refused, fcntl goes on to its command,
    // anything else is let through; then the command.
    std::vector<sock_filter> filter;
    const auto jump_if = [&filter](std::uint32_t value, int skip) {
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, value, static_cast<std::uint8_t>(skip), 0));
    };
    filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    jump_if(SYS_flock, calls + COMMANDS + 3);
    for (std::uint8_t i = 0; i < calls; ++i) jump_if(fcntl_calls[i], calls - i);
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, ARGUMENT_1));
    for (std::uint8_t i = 0; i < COMMANDS; ++i) jump_if(commands[i], COMMANDS - i);
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, refuse));
    sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace

// Where no lock can be had (ENOLCK, EOPNOTSUPP), the load knows that a
// save is sure to fail, with a KEL.DAT and without one; the save then
// fails with the create error and writes nothing.
TEST_F(DataFile, AFileSystemWithoutLocksIsKnownAtTheLoad) {
    const std::string file = data_file({"  1, 2,2345678901,ABC       ,90"});
    for (int error : {0, ENOLCK, EOPNOTSUPP})
        for (bool with_file : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << (error ? std::strerror(error) : "locks") << (with_file ? ", KEL.DAT" : ", no KEL.DAT"));
            for (const std::string& name : entries(".")) fs::remove(name);
            if (with_file) write_file("KEL.DAT", file);
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                if (error != 0 && !without_locks(error)) _exit(99);
                if (load_library() != LoadResult::OK) _exit(98);
                add_problem("3456789012", 4, "NEW       ", "1234");
                const SaveResult saved = save_library();
                int told = save_sure_to_fail() ? 1 : 0;
                if (saved == SaveResult::CREATE_FAILED) told |= 2;
                else if (saved != SaveResult::OK) told |= 4;
                _exit(told);
            }
            int status = 0;
            waitpid(child, &status, 0);
            ASSERT_TRUE(WIFEXITED(status));
            if (WEXITSTATUS(status) == 99) GTEST_SKIP() << "no system call filter here";
            EXPECT_EQ(WEXITSTATUS(status), error ? 3 : 0) << "1: told at the load, 2: the create error";
            if (error != 0 && with_file) {
                EXPECT_EQ(read_file("KEL.DAT"), file);
            }
        }
}

// A Ctrl-Z typed into a field by hand is a byte like any other: every line
// after it loads, and a save by either way of writing keeps them all.
TEST_F(DataFile, ACtrlZInAFieldHidesNothing) {
    const std::string file =
        data_file({"  1, 2,2345678901,A\x1a"
                   "B       ,90",
                   "  2, 3,3456789012,DEF       ,987", "  3, 0,4567890123,          ,"});
    for (bool in_place : {false, true}) {
        SCOPED_TRACE(in_place ? "in place" : "replaced");
        write_file("KEL.DAT", file);
        reset_library_state();
        ASSERT_EQ(load_library(), LoadResult::OK);
        ASSERT_EQ(library.problem_count, 3);
        add_problem("5678901234", 6, "OUR       ", "234567");
        write_testing = WriteTesting{};
        write_testing.in_place_only = in_place;
        const SaveResult saved = save_library();
        write_testing = WriteTesting{};
        ASSERT_EQ(saved, SaveResult::OK);
        EXPECT_EQ(read_file("KEL.DAT"),
                  data_file({"  1, 2,2345678901,A\x1a"
                             "B       ,90",
                             "  2, 3,3456789012,DEF       ,987", "  3, 0,4567890123,          ,",
                             "  4, 6,5678901234,OUR       ,234567"}));
    }
}
