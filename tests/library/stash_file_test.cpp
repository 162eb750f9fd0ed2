// Records put aside by a save that had to give up: the file they go
// into, the next save that merges and removes it, and a stash cut short
// or planted by someone else, which is never merged.
#include "library/stash_file.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "library/data_file.h"
#include "library/record_format.h"
#include "tests/library/data_file_fixture.h"

using namespace kel;
using namespace data_file_test;

namespace {

using Problems = std::vector<Problem>;
using StashFile = DataFolder;

const std::string LINE_1 = "  1, 5,2345678901,AAA       ,23456";
const Problem READ{"2345678901", 5, "AAA       ", "23456"};
const Problem IMPROVED{"2345678901", 2, "SET       ", "90"};
const Problem ADDED{"5678901234", 6, "ADD       ", "234567"};

// The stash of a run that read LINE_1, improved its record and added a
// problem, as that run's stopped save puts it aside.
int stash_of_stopped_run() {
    FileTarget target;
    int error = find_file_target(target, "KEL.DAT");
    if (error == 0) error = write_stash(target, {IMPROVED, ADDED}, {READ});
    close_file_target(target);
    return error;
}

std::vector<std::string> stashes_here() {
    std::vector<std::string> names;
    for (const std::string& name : entries("."))
        if (name.rfind("KEL.DAT.stash-", 0) == 0) names.push_back(name);
    return names;
}

// This run: read the file, then set a record of its own.
void run_with_a_record() {
    ASSERT_EQ(load_library(), LoadResult::OK);
    add_problem("6789012345", 7, "OUR       ", "2345678");
}

const std::string ALL_THREE = data_file(
    {"  1, 2,2345678901,SET       ,90", "  2, 6,5678901234,ADD       ,234567", "  3, 7,6789012345,OUR       ,2345678"});

}  // namespace

// The text holds both versions and reads back as them; any part of it
// short of the whole is known as cut short.
TEST(StashText, ReadsBackWholeAndOnlyWhole) {
    const struct {
        const char* name;
        Problems ours, base;
    } cases[] = {
        {"a record improved and a problem added", {IMPROVED, ADDED}, {READ}},
        {"nothing read", {ADDED}, {}},
        {"nothing kept", {}, {READ}},
        {"nothing at all", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = stash_text(c.ours, c.base);
        Stash stash;
        ASSERT_TRUE(read_stash_text(text, stash));
        ASSERT_EQ(stash.ours.size(), c.ours.size());
        ASSERT_EQ(stash.base.size(), c.base.size());
        for (std::size_t i = 0; i < c.ours.size(); ++i) EXPECT_EQ(stash.ours[i].solution, c.ours[i].solution);
        for (std::size_t i = 0; i < c.base.size(); ++i) EXPECT_EQ(stash.base[i].record, c.base[i].record);
        for (std::size_t size = 0; size < text.size(); ++size)
            EXPECT_FALSE(read_stash_text(std::string_view(text).substr(0, size), stash)) << size;
    }
}

// The next save of any game merges a stash as if the stopped save had
// been made first, and removes it: a run with a record of its own, and a
// run that changed nothing (which otherwise writes nothing).
TEST_F(StashFile, TheNextSaveMergesAndRemovesIt) {
    for (bool changed_nothing : {false, true}) {
        SCOPED_TRACE(changed_nothing ? "the next run changed nothing" : "the next run set a record");
        write_file("KEL.DAT", data_file({LINE_1}));
        ASSERT_EQ(stash_of_stopped_run(), 0);
        ASSERT_EQ(stashes_here().size(), 1u);
        ASSERT_EQ(read_file("KEL.DAT"), data_file({LINE_1}));  // written beside it, not into it
        if (changed_nothing) {
            ASSERT_EQ(load_library(), LoadResult::OK);
            ASSERT_EQ(save_library(), SaveResult::OK);
            EXPECT_EQ(read_file("KEL.DAT"),
                      data_file({"  1, 2,2345678901,SET       ,90", "  2, 6,5678901234,ADD       ,234567"}));
        } else {
            run_with_a_record();
            ASSERT_EQ(save_library(), SaveResult::OK);
            EXPECT_EQ(read_file("KEL.DAT"), ALL_THREE);
            EXPECT_EQ(library.problem_count, 3);  // the exit screen counts what was written
        }
        EXPECT_TRUE(stashes_here().empty());
    }
}

// A stash written while another save runs: each stop of its writing
// (ended there, or the step failing) leaves no stash, or a whole one that
// the next save merges; what is cut short is never merged and goes at the
// next save once its writer is gone.
TEST_F(StashFile, AStoppedStashIsWholeOrNone) {
    int steps = 0;
    for (int step = 1; steps == 0 || step <= steps + 1; ++step)
        for (Stop how : {Stop::EXIT, Stop::FAIL}) {
            SCOPED_TRACE(testing::Message() << "step " << step << (how == Stop::EXIT ? ", ended" : ", failed"));
            for (const std::string& name : entries(".")) fs::remove(name);
            write_file("KEL.DAT", data_file({LINE_1}));
            const int result = run_stopped({step, how, false, 8}, [] { return stash_of_stopped_run() == 0; });
            if (steps == 0 && result == 0) steps = step - 1;
            const bool whole = result == 0;
            if (how == Stop::FAIL) {
                EXPECT_TRUE(whole || stashes_here().empty()) << "a failed stash stays";
            }
            run_with_a_record();
            ASSERT_EQ(save_library(), SaveResult::OK);
            if (whole || result == ENDED_AT_STEP) {
                const std::string got = read_file("KEL.DAT");
                EXPECT_TRUE(got == ALL_THREE ||
                            (!whole && got == data_file({LINE_1, "  2, 7,6789012345,OUR       ,2345678"})))
                    << got;
                if (whole) {
                    EXPECT_EQ(got, ALL_THREE);
                }
            }
            EXPECT_TRUE(stashes_here().empty());
        }
    EXPECT_GT(steps, 3);
}

// A stash being written (its writer holds it locked) is neither merged
// nor removed while it is cut short.
TEST_F(StashFile, AStashUnderWayIsLeftAlone) {
    write_file("KEL.DAT", data_file({LINE_1}));
    const std::string partial = stash_text({IMPROVED}, {READ}).substr(0, 60);
    write_file("KEL.DAT.stash-Wr1ter", partial);
    int fd = open("KEL.DAT.stash-Wr1ter", O_WRONLY);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    run_with_a_record();
    ASSERT_EQ(save_library(), SaveResult::OK);
    close(fd);
    EXPECT_EQ(read_file("KEL.DAT"), data_file({LINE_1, "  2, 7,6789012345,OUR       ,2345678"}));
    EXPECT_EQ(read_file("KEL.DAT.stash-Wr1ter"), partial);
}

// In a folder others may write, a stash another user planted beside the
// player's own KEL.DAT, which that user may not write, is not merged.
TEST_F(StashFile, AStashOfSomeoneWhoMayNotWriteTheFileIsNotMerged) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
    write_file("KEL.DAT", data_file({LINE_1}));
    chmod("KEL.DAT", 0644);
    chmod(".", 01777);
    write_file("KEL.DAT.stash-Pl4nt3", stash_text({IMPROVED}, {READ}));
    ASSERT_EQ(chown("KEL.DAT.stash-Pl4nt3", 65534, 65534), 0);
    run_with_a_record();
    ASSERT_EQ(save_library(), SaveResult::OK);
    EXPECT_EQ(read_file("KEL.DAT"), data_file({LINE_1, "  2, 7,6789012345,OUR       ,2345678"}));
    EXPECT_EQ(stashes_here(), std::vector<std::string>{"KEL.DAT.stash-Pl4nt3"});

    // The same stash is merged where KEL.DAT is its group's to write.
    chmod("KEL.DAT", 0664);
    ASSERT_EQ(chown("KEL.DAT", 0, 65534), 0);
    ASSERT_EQ(load_library(), LoadResult::OK);
    ASSERT_EQ(save_library(), SaveResult::OK);
    EXPECT_EQ(read_file("KEL.DAT"),
              data_file({"  1, 2,2345678901,SET       ,90", "  2, 7,6789012345,OUR       ,2345678"}));
    EXPECT_TRUE(stashes_here().empty());
}

// A stash merged once more (a crash came between the save and its
// removal, or a sticky folder kept another user from removing it) adds
// nothing a second time.
TEST_F(StashFile, AStashMergedAgainChangesNothing) {
    write_file("KEL.DAT", data_file({LINE_1}));
    ASSERT_EQ(stash_of_stopped_run(), 0);
    run_with_a_record();
    ASSERT_EQ(save_library(), SaveResult::OK);
    ASSERT_EQ(read_file("KEL.DAT"), ALL_THREE);
    ASSERT_EQ(stash_of_stopped_run(), 0);
    ASSERT_EQ(load_library(), LoadResult::OK);
    ASSERT_EQ(save_library(), SaveResult::OK);
    EXPECT_EQ(read_file("KEL.DAT"), ALL_THREE);
    EXPECT_TRUE(stashes_here().empty());
}
