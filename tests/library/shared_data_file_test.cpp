// The shared library through its descriptor: what may be opened as the
// shared file, which library a start uses, and its saves as a crash would
// test them (stopped, or made to fail, at every step), in place, with
// nothing made beside the file.
#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "library/data_file.h"
#include "library/library.h"
#include "library/shared_data_file.h"
#include "tests/library/data_file_fixture.h"
#include "terminal/stop_signals.h"
#include "terminal/timing.h"
#include "tests/support/test_state.h"

using namespace kel;
using namespace data_file_test;

namespace {

const std::vector<std::string> OLD_LINES = {"  1, 5,2345678901,AAA       ,23456",
                                            "  2, 9,3456789012,BBB       ,234567890"};
const std::vector<std::string> NEW_LINES = {"  1, 5,2345678901,AAA       ,23456",
                                            "  2, 4,3456789012,OUR       ,2345",
                                            "  3, 6,5678901234,OUR       ,234567"};

using Row = std::tuple<std::string, int, std::string, std::string>;

// The problems a data file holds, as the game reads them.
std::vector<Row> rows_in(const std::string& file) {
    EXPECT_EQ(load_library_from(file), LoadResult::OK);
    std::vector<Row> rows;
    for (int n = 1; n <= library.problem_count; ++n) {
        const Problem& p = library.problems[n];
        rows.emplace_back(p.digits, p.record, p.holder, p.solution);
    }
    return rows;
}

class SharedLibraryFile : public DataFolder {
protected:
    std::string shared_folder;
    std::string shared;
    void SetUp() override {
        DataFolder::SetUp();
        shared_folder = path("games");
        shared = shared_folder + "/KEL.DAT";
        fs::create_directory(shared_folder);
        fs::create_directory(path("player"));
        fs::current_path(path("player"));
    }
    void TearDown() override {
        reset_library_state();
        DataFolder::TearDown();
    }

    // A run that read the shared file, improved problem 2 and solved a new
    // one.
    void run_that_read_the_shared_file(const std::string& bytes) {
        reset_library_state();
        write_file(shared, bytes);
        ASSERT_TRUE(open_shared_data_file(shared));
        ASSERT_TRUE(shared_data_file_in_use());
        ASSERT_EQ(load_library(), LoadResult::OK);
        play_a_run();
    }
};

// A clock that moves on a tenth of a second at every reading.
std::int64_t tenths = 0;
std::int64_t tenth_clock() { return ++tenths * 100000000; }
void no_sleep(std::int64_t) {}
constexpr WaitClock TENTHS{tenth_clock, no_sleep};

}  // namespace

// Only a regular file is taken, never through a link at its name, and a
// FIFO does not hang the start; the descriptor is kept above standard
// error and closed on exec.
TEST_F(SharedLibraryFile, OnlyARegularFileIsOpened) {
    write_file(path("file"), data_file(OLD_LINES));
    fs::create_symlink(path("file"), path("link"));
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0644), 0);
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {path("file"), 0}, {path("link"), ELOOP}, {path("fifo"), EINVAL}, {dir.string(), EISDIR},
        {path("missing"), ENOENT}, {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(open_shared_data_file(c.path));
        EXPECT_EQ(shared_data_file.open_error, c.error);
        EXPECT_EQ(shared_data_file.fd >= 0, c.error == 0 && !c.path.empty());
        if (shared_data_file.fd >= 0) {
            EXPECT_GT(shared_data_file.fd, STDERR_FILENO);
            EXPECT_EQ(fcntl(shared_data_file.fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
            EXPECT_EQ(fcntl(shared_data_file.fd, F_GETFL) & O_ACCMODE, O_RDWR);
        }
    }
}

// The library is read and saved through the descriptor: the file taken
// away from its name after the start still gets the records, and nothing
// is made under the name, in the shared folder or in the current one; a
// file taken away from every folder fails the save instead of keeping the
// records where nobody finds them.
// With a KEL.DAT of the current folder's own, that one is used and the
// descriptor given up.
TEST_F(SharedLibraryFile, TheDescriptorIsTheSharedLibrary) {
    run_that_read_the_shared_file(data_file(OLD_LINES));
    EXPECT_EQ(library.problem_count, 4);
    EXPECT_FALSE(save_sure_to_fail());
    fs::rename(shared, shared_folder + "/moved");
    EXPECT_EQ(save_library(), SaveResult::OK);
    EXPECT_EQ(read_file(shared_folder + "/moved"), data_file(NEW_LINES));
    EXPECT_EQ(entries(shared_folder), std::set<std::string>{"moved"});
    EXPECT_TRUE(entries(".").empty());

    // A file no longer in any folder would take the records with it.
    run_that_read_the_shared_file(data_file(OLD_LINES));
    fs::remove(shared);
    EXPECT_EQ(save_library(), SaveResult::PATH_NOT_FOUND);

    reset_library_state();
    write_file(shared, data_file(OLD_LINES));
    write_file("KEL.DAT", "");
    ASSERT_TRUE(open_shared_data_file(shared));
    EXPECT_FALSE(shared_data_file_in_use());
    ASSERT_EQ(load_library(), LoadResult::OK);
    EXPECT_EQ(library.problem_count, 0);
    EXPECT_EQ(shared_data_file.fd, -1);
}

// Stopped, failed or its power cut at each step of its save, the shared
// file reads as the old library or the new, and the same run saving again from there writes
// the new; nothing but the file is ever in the shared folder.
TEST_F(SharedLibraryFile, EveryStopLeavesTheOldLibraryOrTheNew) {
    const std::string old_bytes = data_file(OLD_LINES);
    write_file(path("old"), old_bytes);
    write_file(path("new"), data_file(NEW_LINES));
    const std::vector<Row> old_rows = rows_in(path("old")), new_rows = rows_in(path("new"));
    for (std::size_t limit : {std::size_t{0}, std::size_t{32}})
        for (Stop how : {Stop::EXIT, Stop::FAIL, Stop::LAST_SYNC, Stop::LAST_STEP}) {
            const char* const HOW[] = {", ended", ", failed", ", power cut", ", power cut, the last step written"};
            SCOPED_TRACE(std::string(limit ? "writes cut to 32 bytes" : "whole writes") + HOW[static_cast<int>(how)]);
            int finished_at = 0;
            for (int step = 1; step < 10000 && finished_at == 0; ++step) {
                SCOPED_TRACE(step);
                run_that_read_the_shared_file(old_bytes);
                // The save follows the descriptor; a power cut is followed
                // through the file's name in the current folder.
                fs::current_path(shared_folder);
                const int result =
                    run_stopped({step, how, false, limit}, [] { return save_library() == SaveResult::OK; });
                fs::current_path(path("player"));
                ASSERT_TRUE(result == 0 || result == 1 || result == ENDED_AT_STEP) << result;
                const std::string left = read_file(shared);
                EXPECT_EQ(entries(shared_folder), std::set<std::string>{"KEL.DAT"});
                const std::vector<Row> rows = rows_in(shared);
                if (result == 0) {
                    finished_at = step;
                    EXPECT_EQ(rows, new_rows);
                } else if (result == 1) {
                    EXPECT_EQ(rows, old_rows) << "a failure reported leaves the old library";
                } else {
                    EXPECT_TRUE(rows == old_rows || rows == new_rows);
                }
                // The same run again, from what the stopped save left.
                run_that_read_the_shared_file(old_bytes);
                write_file(shared, left);
                EXPECT_EQ(save_library(), SaveResult::OK);
                EXPECT_EQ(rows_in(shared), new_rows);
                EXPECT_EQ(entries(shared_folder), std::set<std::string>{"KEL.DAT"});
            }
            ASSERT_GT(finished_at, 1);
        }
}

// Another game holds the shared file's lock and a stop signal comes in:
// the save gives up within its grace and fails, and nothing is put aside
// anywhere (no file may be made beside the shared one).
using SharedLibraryFileDeathTest = SharedLibraryFile;
TEST_F(SharedLibraryFileDeathTest, AStopWhileAnotherSavesFailsAndPutsNothingAside) {
    auto stopped_save = [this] {
        run_that_read_the_shared_file(data_file(OLD_LINES));
        const int other = open(shared.c_str(), O_RDWR | O_CLOEXEC);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        if (other < 0 || fcntl(other, F_OFD_SETLK, &lock) != 0) std::exit(1);
        stop_signals_start();
        raise(SIGTERM);  // noted, not acted on: the stop handler is the caller's
        set_clock_for_test(&TENTHS);
        const SaveResult saved = save_library();
        const bool alone = entries(shared_folder) == std::set<std::string>{"KEL.DAT"} && entries(".").empty();
        std::exit(saved == SaveResult::CREATE_FAILED && alone && read_file(shared) == data_file(OLD_LINES) ? 0 : 2);
    };
    EXPECT_EXIT(stopped_save(), ::testing::ExitedWithCode(0), "");
}
