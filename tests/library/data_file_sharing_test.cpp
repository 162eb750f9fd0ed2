// The save when KEL.DAT is shared: merging with what another game saved,
// the folder lock, write protection, owners, links in shared folders and
// what a dead save left behind.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "library/data_file.h"
#include "library/library.h"
#include "library/safe_write.h"
#include "terminal/stop_signals.h"
#include "terminal/timing.h"
#include "tests/library/data_file_fixture.h"
#include "tests/support/test_state.h"

using namespace kel;
using namespace data_file_test;

namespace {

constexpr uid_t OTHER_USER = 65534;  // nobody
constexpr gid_t OTHER_GROUP = 65534;
constexpr uid_t THIRD_USER = 65533;

// As another game's save writes it: a new file renamed into place.
void write_as_other_game(const std::string& path, const std::string& bytes) {
    std::string temporary = path + ".other";
    std::ofstream(temporary, std::ios::binary) << bytes;
    fs::rename(temporary, path);
}

void set_record_of(int n, int record, std::string holder, std::string solution) {
    Problem& p = library.problems[n];
    library.records_total += record - p.record;
    p.record = static_cast<std::uint16_t>(record);
    p.holder = std::move(holder);
    p.solution = std::move(solution);
}

// Runs `body` in a child process as another user (the tests run as root
// here; an ordinary user cannot switch); its result is the child's exit
// code, or -1 when the machine does not allow it.
int as_user(uid_t uid, gid_t gid, const std::function<int()>& body) {
    if (geteuid() != 0) return -1;
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0) _exit(99);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

using SharedDataFile = DataFolder;

const std::string LINE_1 = "  1, 5,2345678901,AAA       ,23456";
const std::string LINE_2 = "  2, 0,3456789012,          ,";

}  // namespace

// Another game saved after this run read the file. Each case: what the
// other game wrote, what this run did, and the file after this run's save.
TEST_F(SharedDataFile, MergeTable) {
    struct Case {
        const char* name;
        std::vector<std::string> theirs;
        std::function<void()> ours;
        std::vector<std::string> saved;
    };
    const Case cases[] = {
        {"each improved another problem: both records kept",
         {"  1, 3,2345678901,BBB       ,234", LINE_2},
         [&] { set_record_of(2, 4, "OUR       ", "2345"); },
         {"  1, 3,2345678901,BBB       ,234", "  2, 4,3456789012,OUR       ,2345"}},
        {"both improved one problem: the fewer moves win",
         {"  1, 3,2345678901,BBB       ,234", LINE_2},
         [&] { set_record_of(1, 2, "OUR       ", "23"); },
         {"  1, 2,2345678901,OUR       ,23", LINE_2}},
        {"both improved one problem: on a tie the file's",
         {"  1, 3,2345678901,BBB       ,234", LINE_2},
         [&] { set_record_of(1, 3, "OUR       ", "345"); },
         {"  1, 3,2345678901,BBB       ,234", LINE_2}},
        {"the other improved it, this run did worse than the file",
         {"  1, 2,2345678901,BBB       ,23", LINE_2},
         [&] { set_record_of(1, 4, "OUR       ", "2345"); },
         {"  1, 2,2345678901,BBB       ,23", LINE_2}},
        {"both added different problems at one number: this run's follow",
         {LINE_1, LINE_2, "  3, 7,4567890123,BBB       ,2345678"},
         [&] {
             add_problem("5678901234", 6, "OUR       ", "234567");
             add_problem("6789012345", 8, "OUR       ", "23456789");
         },
         {LINE_1, LINE_2, "  3, 7,4567890123,BBB       ,2345678", "  4, 6,5678901234,OUR       ,234567",
          "  5, 8,6789012345,OUR       ,23456789"}},
        {"both added the same problem at one number: the better record",
         {LINE_1, LINE_2, "  3, 7,4567890123,BBB       ,2345678"},
         [&] { add_problem("4567890123", 6, "OUR       ", "234567"); },
         {LINE_1, LINE_2, "  3, 6,4567890123,OUR       ,234567"}},
        {"a line deleted by hand, this run improved the one after it: no problem twice",
         {LINE_2},
         [&] { set_record_of(2, 4, "OUR       ", "2345"); },
         {"  1, 4,3456789012,OUR       ,2345", "  2, 5,2345678901,AAA       ,23456"}},
        {"a line put in by hand before the one this run improved",
         {"  1, 8,4567890123,HAND      ,23456789", LINE_1, LINE_2},
         [&] { set_record_of(1, 4, "OUR       ", "2345"); },
         {"  1, 8,4567890123,HAND      ,23456789", "  2, 4,2345678901,OUR       ,2345",
          "  3, 0,3456789012,          ,"}},
        {"the file deleted and made anew by another game: this run's records stay",
         {"  1, 7,4567890123,BBB       ,2345678"},
         [] {},
         {"  1, 7,4567890123,BBB       ,2345678", "  2, 5,2345678901,AAA       ,23456"}},
        {"the other added problems, this run improved an old one",
         {LINE_1, LINE_2, "  3, 7,4567890123,BBB       ,2345678", "  4, 9,5678901234,BBB       ,234567890"},
         [&] { set_record_of(1, 4, "OUR       ", "2345"); },
         {"  1, 4,2345678901,OUR       ,2345", LINE_2, "  3, 7,4567890123,BBB       ,2345678",
          "  4, 9,5678901234,BBB       ,234567890"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset_library_state();
        std::ofstream("KEL.DAT", std::ios::binary | std::ios::trunc) << data_file({LINE_1, LINE_2});
        ASSERT_EQ(load_library(), LoadResult::OK);
        c.ours();
        add_problem("9876543219", 0, "", "");  // this run's open problem, never saved
        write_as_other_game("KEL.DAT", data_file(c.theirs));
        ASSERT_EQ(save_library(), SaveResult::OK);
        EXPECT_EQ(read_file("KEL.DAT"), data_file(c.saved));
        // What the exit screen counts is what the file holds.
        EXPECT_EQ(library.problem_count, static_cast<int>(c.saved.size()));
    }
}

// A run that set no record and added nothing leaves the other game's file
// exactly as it is, even in a form this program would not write.
TEST_F(SharedDataFile, AnIdleRunNeverWritesOverANewerFile) {
    std::ofstream("KEL.DAT", std::ios::binary) << data_file({LINE_1});
    ASSERT_EQ(load_library(), LoadResult::OK);
    add_problem("9876543219", 0, "", "");  // the open problem, never solved
    const std::string theirs = std::string(data_file_header()) + "\n  7, 3,2345678901,BBB,234\n";
    write_as_other_game("KEL.DAT", theirs);
    ASSERT_EQ(save_library(), SaveResult::OK);
    EXPECT_EQ(read_file("KEL.DAT"), theirs);
    EXPECT_EQ(library.problem_count, 1);
}

namespace {
int told_waiting = -1;  // the pipe the save's notice writes into
}  // namespace

// Saves take turns: a save that comes while another holds the lock waits
// however long it is held (here past the notice after a second of the
// wait clock, and long after), and reads the file only after the other
// wrote it.
TEST_F(SharedDataFile, ASaveWaitsForTheOneUnderWayAndMergesWithIt) {
    std::ofstream("KEL.DAT", std::ios::binary) << data_file({LINE_1});
    ASSERT_EQ(load_library(), LoadResult::OK);
    add_problem("5678901234", 6, "OUR       ", "234567");
    int ready[2], notice[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(notice), 0);
    pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        if (take_save_lock() < 0) _exit(1);
        if (write(ready[1], "x", 1) != 1) _exit(2);
        char told;
        if (read(notice[0], &told, 1) != 1) _exit(3);
        usleep(300 * 1000);  // many seconds of the wait clock
        write_as_other_game("KEL.DAT", data_file({LINE_1, "  2, 7,4567890123,BBB       ,2345678"}));
        _exit(0);  // the lock goes with the process
    }
    told_waiting = notice[1];
    set_save_wait_notice([] { EXPECT_EQ(write(told_waiting, "n", 1), 1); });
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    set_clock_for_test(&STEPPING_CLOCK);
    const SaveResult saved = save_library();
    set_clock_for_test(nullptr);
    set_save_wait_notice(nullptr);
    ASSERT_EQ(saved, SaveResult::OK);
    int status = 0;
    waitpid(other, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_file("KEL.DAT"),
              data_file({LINE_1, "  2, 7,4567890123,BBB       ,2345678", "  3, 6,5678901234,OUR       ,234567"}));

    // A game that died holding the lock does not hold it any more.
    pid_t dead = fork();
    if (dead == 0) {
        if (take_save_lock() < 0 || write(ready[1], "d", 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    ASSERT_EQ(read(ready[0], &c, 1), 1);  // it holds the lock
    kill(dead, SIGKILL);
    waitpid(dead, &status, 0);
    add_problem("6789012345", 8, "OUR       ", "23456789");
    ASSERT_EQ(save_library(), SaveResult::OK);
    EXPECT_EQ(library.problem_count, 4);
    for (int fd : {ready[0], ready[1], notice[0], notice[1]}) close(fd);
}

namespace {
// A clock that moves on a tenth of a second at every reading.
std::int64_t tenths = 0;
std::int64_t tenth_clock() { return ++tenths * 100000000; }
void no_sleep(std::int64_t) {}
constexpr WaitClock TENTHS{tenth_clock, no_sleep};

// The start-up's load while a save holds the lock, a stop signal come in:
// 0 when the load gave up its wait at once and read the file all the same.
void load_after_a_stop() {
    if (take_save_lock() < 0) std::exit(1);
    stop_signals_start();
    raise(SIGTERM);  // noted, not acted on: the stop handler is the caller's
    set_clock_for_test(&TENTHS);
    const LoadResult loaded = load_library();
    const std::int64_t waited = tenths;
    std::exit(loaded == LoadResult::OK && library.problem_count == 1 && waited < 10 ? 0 : 2);
}
}  // namespace

// A stop signal while the start-up's load waits for a save under way ends
// that wait at once, where a save waits on within its grace.
using SharedDataFileDeathTest = SharedDataFile;
TEST_F(SharedDataFileDeathTest, AStopEndsTheLoadsWaitForTheLockAtOnce) {
    std::ofstream("KEL.DAT", std::ios::binary) << data_file({LINE_1});
    EXPECT_EXIT(load_after_a_stop(), ::testing::ExitedWithCode(0), "");
}

namespace {
// A program that takes no lock writes the file while the save is under
// way, once: after the save read the file, before it replaces it.
int hand_edit_once(int) {
    static bool done = false;
    if (!done) {
        done = true;
        write_as_other_game("KEL.DAT", data_file({LINE_1, LINE_2, "  3, 8,4567890123,HAND      ,23456789"}));
    }
    return 0;
}
}  // namespace

// Just before the rename the file must still be the one that was merged;
// when it is not, the save merges again with what it holds now.
TEST_F(SharedDataFile, AFileChangedDuringTheSaveIsMergedAgain) {
    std::ofstream("KEL.DAT", std::ios::binary) << data_file({LINE_1, LINE_2});
    ASSERT_EQ(load_library(), LoadResult::OK);
    add_problem("5678901234", 6, "OUR       ", "234567");
    write_testing = WriteTesting{};
    write_testing.hook = hand_edit_once;
    const SaveResult saved = save_library();
    write_testing = WriteTesting{};
    ASSERT_EQ(saved, SaveResult::OK);
    EXPECT_EQ(
        read_file("KEL.DAT"),
        data_file({LINE_1, LINE_2, "  3, 8,4567890123,HAND      ,23456789", "  4, 6,5678901234,OUR       ,234567"}));
    EXPECT_EQ(entries("."), std::set<std::string>{"KEL.DAT"});
}

// What killed saves left (temporary files of the data file's name that no
// writer holds, whatever their mode) goes at the next save; files the
// player named alike stay.
TEST_F(SharedDataFile, TheNextSaveRemovesWhatADeadSaveLeft) {
    for (const char* name : {"KEL.DAT.new-Xy3kQ9", "KEL.DAT.new-Ab12Cd", "KEL.DAT.backup", "KEL.DAT.new-backup1"})
        std::ofstream(name, std::ios::binary) << data_file({LINE_1});
    chmod("KEL.DAT.new-Xy3kQ9", 0);
    chmod("KEL.DAT.new-Ab12Cd", 0644);
    add_problem("5678901234", 6, "OUR       ", "234567");
    ASSERT_EQ(save_library(), SaveResult::OK);
    EXPECT_EQ(entries("."), (std::set<std::string>{"KEL.DAT", "KEL.DAT.backup", "KEL.DAT.new-backup1"}));
}

// A KEL.DAT the player may not write is not replaced, by the superuser
// either: the create error, the file untouched.
TEST_F(SharedDataFile, AWriteProtectedFileIsNotReplaced) {
    const std::string old_file = data_file({LINE_1});
    std::ofstream("KEL.DAT", std::ios::binary) << old_file;
    chmod("KEL.DAT", 0444);
    ASSERT_EQ(load_library(), LoadResult::OK);
    add_problem("5678901234", 6, "OUR       ", "234567");
    EXPECT_EQ(save_library(), SaveResult::CREATE_FAILED);
    EXPECT_EQ(read_file("KEL.DAT"), old_file);
    EXPECT_EQ(entries("."), std::set<std::string>{"KEL.DAT"});

    // An ordinary user, the file another's and only readable to others.
    chmod("KEL.DAT", 0644);
    chmod(".", 0777);
    int result = as_user(OTHER_USER, OTHER_GROUP, [] {
        if (load_library() != LoadResult::OK) return 20;
        add_problem("5678901234", 6, "OUR       ", "234567");
        return static_cast<int>(save_library());
    });
    if (result < 0) GTEST_SKIP() << "cannot act as a second user here (not root)";
    EXPECT_EQ(result, static_cast<int>(SaveResult::CREATE_FAILED));
    EXPECT_EQ(read_file("KEL.DAT"), old_file);
}

// The new file keeps the old one's owner and group where the saver may
// give them (here the superuser saves another user's file).
TEST_F(SharedDataFile, OwnerAndGroupStay) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
    std::ofstream("KEL.DAT", std::ios::binary) << data_file({LINE_1});
    ASSERT_EQ(chown("KEL.DAT", OTHER_USER, OTHER_GROUP), 0);
    chmod("KEL.DAT", 0666);
    ASSERT_EQ(load_library(), LoadResult::OK);
    add_problem("5678901234", 6, "OUR       ", "234567");
    ASSERT_EQ(save_library(), SaveResult::OK);
    struct stat info;
    ASSERT_EQ(stat("KEL.DAT", &info), 0);
    EXPECT_EQ(info.st_uid, OTHER_USER);
    EXPECT_EQ(info.st_gid, OTHER_GROUP);
    EXPECT_EQ(info.st_mode & 07777, 0666u);
    EXPECT_EQ(library.problem_count, 2);
}

// A folder where the player may make no file, with KEL.DAT the player's
// to write: the library goes into KEL.DAT itself (the same file, so a
// second name of it sees the new library too).
TEST_F(SharedDataFile, AFolderThatForbidsNewFilesGetsTheFileWrittenInPlace) {
    std::ofstream("KEL.DAT", std::ios::binary) << data_file({LINE_1});
    if (geteuid() == 0) {
        ASSERT_EQ(chown("KEL.DAT", OTHER_USER, OTHER_GROUP), 0);
    }
    ASSERT_EQ(link("KEL.DAT", "second.dat"), 0);
    struct stat before {};
    ASSERT_EQ(stat("KEL.DAT", &before), 0);
    chmod(".", 0555);
    int result = as_user(OTHER_USER, OTHER_GROUP, [] {
        if (load_library() != LoadResult::OK) return 20;
        add_problem("5678901234", 6, "OUR       ", "234567");
        return static_cast<int>(save_library());
    });
    chmod(".", 0755);
    if (result < 0) GTEST_SKIP() << "cannot act as a second user here (not root)";
    EXPECT_EQ(result, static_cast<int>(SaveResult::OK));
    EXPECT_EQ(read_file("KEL.DAT"), data_file({LINE_1, "  2, 6,5678901234,OUR       ,234567"}));
    EXPECT_EQ(read_file("second.dat"), read_file("KEL.DAT"));
    struct stat after {};
    ASSERT_EQ(stat("KEL.DAT", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(entries("."), (std::set<std::string>{"KEL.DAT", "second.dat"}));
}

// A link named KEL.DAT is followed only when nobody else could have made
// or moved it: the player (or root) owns it and its folder, and no other
// user may write that folder. Any other is neither read (the open error
// at the start) nor written through when it appears during the game.
TEST_F(SharedDataFile, LinksAreFollowedOnlyWhereNobodyElseCouldHaveMadeThem) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make links of another user";
    const std::string precious = data_file({LINE_2});
    std::ofstream("precious", std::ios::binary) << precious;
    const struct {
        mode_t folder_mode;
        uid_t folder_owner, link_owner;
        bool followed;
    } cases[] = {
        {0755, 0, 0, true},  {01777, 0, 0, false},         {0777, 0, 0, false},          {0770, 0, 0, false},
        {0775, 0, 0, false}, {0755, 0, THIRD_USER, false}, {0755, THIRD_USER, 0, false}, {01777, 0, THIRD_USER, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << c.folder_mode << std::dec << " folder of " << c.folder_owner
                                        << ", link of " << c.link_owner);
        fs::current_path(dir);
        fs::remove_all("shared");
        fs::create_directory("shared");
        ASSERT_EQ(chown("shared", c.folder_owner, c.folder_owner), 0);
        chmod("shared", c.folder_mode);
        fs::current_path("shared");
        fs::create_symlink(path("precious"), "KEL.DAT");
        ASSERT_EQ(lchown("KEL.DAT", c.link_owner, c.link_owner), 0);
        reset_library_state();
        EXPECT_EQ(load_library(), c.followed ? LoadResult::OK : LoadResult::CANNOT_OPEN);
        EXPECT_EQ(library.problem_count, c.followed ? 1 : 0);
        if (c.followed) continue;

        // The link came during the game.
        fs::remove("KEL.DAT");
        reset_library_state();
        ASSERT_EQ(load_library(), LoadResult::OK);
        add_problem("5678901234", 6, "OUR       ", "234567");
        fs::create_symlink(path("precious"), "KEL.DAT");
        ASSERT_EQ(lchown("KEL.DAT", c.link_owner, c.link_owner), 0);
        EXPECT_EQ(save_library(), SaveResult::CREATE_FAILED);
        EXPECT_EQ(read_file(path("precious")), precious);
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status("KEL.DAT")));
        EXPECT_EQ(entries("."), std::set<std::string>{"KEL.DAT"});
    }
    fs::current_path(dir);
}

// Another user's link KEL.DAT, in that user's folder, to the player's file
// in the player's private folder: the player who plays there gets the open
// error, and a save gets no byte into the file, whatever the folder's mode.
TEST_F(SharedDataFile, AnotherUsersLinkNeverTakesTheSaveIntoThePlayersFiles) {
    if (geteuid() != 0) GTEST_SKIP() << "cannot act as a second user here (not root)";
    const std::string players = data_file({LINE_1});
    fs::create_directory("mine");
    std::ofstream("mine/KEL.DAT", std::ios::binary) << players;
    ASSERT_EQ(chown("mine/KEL.DAT", OTHER_USER, OTHER_GROUP), 0);
    ASSERT_EQ(chown("mine", OTHER_USER, OTHER_GROUP), 0);
    chmod("mine", 0700);
    for (mode_t mode : {01777, 0777, 0755}) {
        SCOPED_TRACE(testing::Message() << std::oct << mode);
        fs::remove_all("theirs");
        fs::create_directory("theirs");
        ASSERT_EQ(chown("theirs", THIRD_USER, THIRD_USER), 0);
        chmod("theirs", mode);
        fs::create_symlink(path("mine/KEL.DAT"), "theirs/KEL.DAT");
        ASSERT_EQ(lchown("theirs/KEL.DAT", THIRD_USER, THIRD_USER), 0);
        int result = as_user(OTHER_USER, OTHER_GROUP, [] {
            if (chdir("theirs") != 0) return 21;
            if (load_library() != LoadResult::CANNOT_OPEN) return 22;
            add_problem("5678901234", 6, "OUR       ", "234567");
            return static_cast<int>(save_library());
        });
        EXPECT_EQ(result, static_cast<int>(SaveResult::CREATE_FAILED));
        EXPECT_EQ(read_file(path("mine/KEL.DAT")), players);
        EXPECT_EQ(entries(path("mine")), std::set<std::string>{"KEL.DAT"});
    }
}

// The player's own link KEL.DAT -> ../pub/sub/KEL.DAT, with pub writable
// by all and sub another user's folder: after the load that user puts a
// link to the player's private folder in sub's place. The save follows
// no folder through that link: it fails, and the private library keeps
// every byte.
TEST_F(SharedDataFile, AFolderSwappedForALinkDuringTheGameGetsNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "cannot act as a second user here (not root)";
    const std::string shared = data_file({LINE_1});
    const std::string privately = data_file({LINE_2});
    for (const char* folder : {"home", "pub", "pub/sub", "private"}) fs::create_directory(folder);
    std::ofstream("pub/sub/KEL.DAT", std::ios::binary) << shared;
    std::ofstream("private/KEL.DAT", std::ios::binary) << privately;
    chmod("pub", 0777);
    chmod("pub/sub/KEL.DAT", 0666);
    ASSERT_EQ(chown("pub/sub", THIRD_USER, THIRD_USER), 0);
    ASSERT_EQ(chown("pub/sub/KEL.DAT", THIRD_USER, THIRD_USER), 0);
    for (const char* mine : {"home", "private", "private/KEL.DAT"}) ASSERT_EQ(chown(mine, OTHER_USER, OTHER_GROUP), 0);
    chmod("private", 0700);
    fs::create_symlink("../pub/sub/KEL.DAT", "home/KEL.DAT");
    ASSERT_EQ(lchown("home/KEL.DAT", OTHER_USER, OTHER_GROUP), 0);
    int loaded[2], swapped[2];
    ASSERT_EQ(pipe(loaded), 0);
    ASSERT_EQ(pipe(swapped), 0);
    pid_t attacker = fork();
    ASSERT_GE(attacker, 0);
    if (attacker == 0) {
        char c;
        if (read(loaded[0], &c, 1) != 1) _exit(1);
        std::error_code error;
        fs::rename("pub/sub", "pub/old", error);
        fs::create_symlink(path("private"), "pub/sub", error);
        if (error || lchown("pub/sub", THIRD_USER, THIRD_USER) != 0) _exit(2);
        _exit(write(swapped[1], "s", 1) == 1 ? 0 : 3);
    }
    int result = as_user(OTHER_USER, OTHER_GROUP, [&] {
        if (chdir("home") != 0) return 21;
        if (load_library() != LoadResult::OK || library.problem_count != 1) return 22;
        char c;
        if (write(loaded[1], "l", 1) != 1 || read(swapped[0], &c, 1) != 1) return 23;
        add_problem("5678901234", 6, "OUR       ", "234567");
        return static_cast<int>(save_library());
    });
    int status = 0;
    waitpid(attacker, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(result, static_cast<int>(SaveResult::CREATE_FAILED));
    EXPECT_EQ(read_file(path("private/KEL.DAT")), privately);
    EXPECT_EQ(entries(path("private")), std::set<std::string>{"KEL.DAT"});
    for (int fd : {loaded[0], loaded[1], swapped[0], swapped[1]}) close(fd);
}
