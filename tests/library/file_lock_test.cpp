// The save's lock: taken where a network file system would refuse a lock
// on the folder, waited for on the wait clock, given up after a stop.
#include "library/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "library/data_file.h"
#include "library/library.h"
#include "tests/library/data_file_fixture.h"

using namespace kel;
using namespace data_file_test;

namespace {

// A stand-in for a network file system's locks: the client turns flock()
// into a byte-range lock, and an exclusive one needs a descriptor open for
// writing. The lock calls of the program under test come here.
bool nfs_locks = false;

}  // namespace

extern "C" int flock(int fd, int operation) {
    if (nfs_locks && (operation & LOCK_EX) != 0 && (fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDONLY) {
        errno = EBADF;
        return -1;
    }
    return static_cast<int>(syscall(SYS_flock, fd, operation));
}

namespace {

using FileLock = DataFolder;

bool stop_came = false;
bool stop_pending() { return stop_came; }
int slow_told = 0;
void on_slow() { ++slow_told; }

// Another game holds the save's lock until the pipe is closed. Its pid;
// it has the lock when this returns.
pid_t hold_lock_in_child(int& release) {
    int ready[2], hold[2];
    if (pipe(ready) != 0 || pipe(hold) != 0) return -1;
    pid_t child = fork();
    if (child == 0) {
        close(hold[1]);
        if (take_save_lock() < 0 || write(ready[1], "l", 1) != 1) _exit(1);
        char c;
        [[maybe_unused]] ssize_t n = read(hold[0], &c, 1);
        _exit(0);
    }
    close(hold[0]);
    close(ready[1]);
    char c;
    if (read(ready[0], &c, 1) != 1) child = -1;
    close(ready[0]);
    release = hold[1];
    return child;
}

}  // namespace

// Where an exclusive lock needs a descriptor open for writing, the save
// takes its lock all the same, and saves.
TEST_F(FileLock, TheSaveWorksWhereAnExclusiveLockNeedsADescriptorOpenForWriting) {
    write_file("KEL.DAT", data_file({"  1, 5,2345678901,AAA       ,23456"}));
    nfs_locks = true;
    ASSERT_EQ(load_library(), LoadResult::OK);
    EXPECT_FALSE(save_sure_to_fail());
    add_problem("5678901234", 6, "OUR       ", "234567");
    const SaveResult saved = save_library();
    nfs_locks = false;
    EXPECT_EQ(saved, SaveResult::OK);
    EXPECT_EQ(read_file("KEL.DAT"),
              data_file({"  1, 5,2345678901,AAA       ,23456", "  2, 6,5678901234,OUR       ,234567"}));
}

// The wait for a lock another holds goes by the wait clock: the notice
// after a second, the end of a limited wait, and the end a stop brings.
TEST_F(FileLock, TheWaitGoesByTheWaitClock) {
    write_file("KEL.DAT", data_file({}));
    int release = -1;
    pid_t other = hold_lock_in_child(release);
    ASSERT_GT(other, 0);
    set_clock_for_test(&STEPPING_CLOCK);
    FileTarget target;
    ASSERT_EQ(find_file_target(target, "KEL.DAT"), 0);
    LockWait wait;
    wait.on_slow = on_slow;
    wait.limit_seconds = 5;
    slow_told = 0;
    EXPECT_EQ(lock_target(target, false, wait), ETIMEDOUT);
    EXPECT_EQ(slow_told, 1);

    wait.limit_seconds = -1;
    wait.stop_pending = stop_pending;
    stop_came = true;
    EXPECT_EQ(lock_target(target, false, wait), ETIMEDOUT);
    stop_came = false;
    // The lock that another game holds can be had: a save here will work.
    EXPECT_EQ(lock_unavailable(target), 0);
    set_clock_for_test(nullptr);

    close(release);
    waitpid(other, nullptr, 0);
    EXPECT_EQ(lock_target(target, false, wait), 0);
    close_file_target(target);
}
