// The save as a crash would test it: a child process saves the library
// and is stopped at each step of the save in turn (ended there, the step
// made to fail, or the power cut there), by both ways of writing, with whole writes and with writes
// cut to 32 bytes; KEL.DAT must then load as the old library or the new,
// and the next save from there must write the new and clear what the
// stopped one left beside it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "library/data_file.h"
#include "library/library.h"
#include "library/safe_write.h"
#include "tests/library/data_file_fixture.h"
#include "tests/support/test_state.h"

using namespace kel;
using namespace data_file_test;

namespace {

using Row = std::tuple<std::string, int, std::string, std::string>;

std::vector<Row> rows_of_library() {
    std::vector<Row> rows;
    for (int n = 1; n <= library.problem_count; ++n) {
        const Problem& p = library.problems[n];
        rows.emplace_back(p.digits, p.record, p.holder, p.solution);
    }
    return rows;
}

std::vector<Row> rows_of_file() {
    EXPECT_EQ(load_library_from("KEL.DAT"), LoadResult::OK);
    return rows_of_library();
}

const std::vector<std::string> OLD_LINES = {"  1, 5,2345678901,AAA       ,23456",
                                            "  2, 9,3456789012,BBB       ,234567890", "  3, 0,4567890123,          ,"};

// A run that read the old file, improved problem 2 and solved a new one.
void run_that_read_the_old_file() {
    reset_library_state();
    write_file("KEL.DAT", data_file(OLD_LINES));
    ASSERT_EQ(load_library(), LoadResult::OK);
    play_a_run();
}

int save_stopped_at(int step, Stop how, bool in_place, std::size_t limit) {
    return run_stopped({step, how, in_place, limit}, [] { return save_library() == SaveResult::OK; });
}

using DataFileCrash = DataFolder;

}  // namespace

TEST_F(DataFileCrash, EveryStopLeavesTheOldLibraryOrTheNew) {
    write_file("KEL.DAT", data_file(OLD_LINES));
    const std::vector<Row> old_rows = rows_of_file();
    const std::vector<Row> new_rows = {
        old_rows[0], {"3456789012", 4, "OUR       ", "2345"}, old_rows[2], {"5678901234", 6, "OUR       ", "234567"}};
    for (bool in_place : {false, true})
        for (std::size_t limit : {std::size_t{0}, std::size_t{32}})
            for (Stop how : {Stop::EXIT, Stop::FAIL, Stop::LAST_SYNC, Stop::LAST_STEP, Stop::PART_STEPS}) {
                SCOPED_TRACE(std::string(in_place ? "in place" : "rename") + (limit ? ", writes cut to 32 bytes" : "") +
                             (how == Stop::EXIT             ? ", ended"
                                  : how == Stop::FAIL       ? ", failed"
                                  : how == Stop::PART_STEPS ? ", power cut, unsynced steps in part"
                                                            : ", power cut"));
                int finished_at = 0;
                std::vector<int> failed_with_new;
                for (int step = 1; step < 10000 && finished_at == 0; ++step) {
                    SCOPED_TRACE(step);
                    run_that_read_the_old_file();
                    int result = save_stopped_at(step, how, in_place, limit);
                    ASSERT_TRUE(result == 0 || result == 1 || result == ENDED_AT_STEP) << result;
                    // The same run saving again, from what the stopped save
                    // left (its bytes, and whatever it left beside them).
                    const std::string left = read_file("KEL.DAT");
                    run_that_read_the_old_file();
                    write_file("KEL.DAT", left);
                    EXPECT_EQ(save_stopped_at(0, how, in_place, limit), 0);
                    EXPECT_EQ(rows_of_file(), new_rows);
                    EXPECT_EQ(entries("."), std::set<std::string>{"KEL.DAT"});
                    write_file("KEL.DAT", left);
                    const std::vector<Row> rows = rows_of_file();
                    if (result == 0) {
                        finished_at = step;
                        EXPECT_EQ(rows, new_rows);
                    } else {
                        EXPECT_TRUE(rows == old_rows || rows == new_rows);
                        if (result == 1 && rows == new_rows) failed_with_new.push_back(step);
                    }
                }
                ASSERT_GT(finished_at, 1);
                // A failure reported leaves the old library, save when the
                // last step failed: the sync of the folder after the rename.
                if (in_place) {
                    EXPECT_TRUE(failed_with_new.empty());
                }
                for (int step : failed_with_new) EXPECT_EQ(step, finished_at - 1);
            }
}
