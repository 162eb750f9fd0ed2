#include "library/file_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "terminal/timing.h"

namespace kel {

namespace {

constexpr std::int64_t NANOSECONDS_PER_SECOND = 1000000000;
constexpr int RETRY_MILLISECONDS = 20;

// One try at the lock of the whole file. 0, EAGAIN when another holds it,
// or an errno. A kernel without locks of the open file takes the older
// kind, held by the process (a save has one descriptor of the file).
int try_lock(int fd, short type, int command = F_OFD_SETLK) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, command, &lock) == 0) return 0;
    if (errno == EINVAL && command == F_OFD_SETLK && fcntl(fd, F_SETLK, &lock) == 0) return 0;
    return errno == EACCES ? EAGAIN : errno;
}

// The lock file's descriptor, or -1 with errno. Made when `create` says
// so, with the read and write bits of the file itself, so whoever may
// write the file may lock it.
int open_lock_file(const FileTarget& target, bool for_writing, bool create) {
    const std::string name = target.name + std::string(LOCK_SUFFIX);
    const int flags = (for_writing ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = openat(target.dir_fd, name.c_str(), flags);
    if (fd < 0 && errno == ENOENT && create) {
        fd = openat(target.dir_fd, name.c_str(), flags | O_CREAT | O_EXCL, 0666);
        if (fd >= 0 && target.exists) fchmod(fd, target.info.st_mode & 0666);
        else if (fd < 0 && errno == EEXIST) fd = openat(target.dir_fd, name.c_str(), flags);
    }
    if (fd < 0) return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        errno = EISDIR;  // something else of that name: no lock there
        return -1;
    }
    return fd;
}

bool lock_file_exists(const FileTarget& target) {
    struct stat info;
    return fstatat(target.dir_fd, (target.name + std::string(LOCK_SUFFIX)).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// Where the save's lock is taken: the lock file, made if need be. Where
// there is none and the folder takes no new file, only a write in place
// can happen, which keeps the file: the file itself is locked then. -1
// with errno.
int open_save_lock(const FileTarget& target) {
    int fd = open_lock_file(target, true, true);
    if (fd >= 0 || !target.exists) return fd;
    const int error = errno;
    if ((error == EACCES || error == EPERM || error == EROFS) && !lock_file_exists(target))
        return openat(target.dir_fd, target.name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    errno = error;
    return -1;
}

// A reader's: the lock file, or the file itself where no save made one.
int open_read_lock(const FileTarget& target) {
    int fd = open_lock_file(target, false, false);
    if (fd >= 0 || errno != ENOENT || !target.exists) return fd;
    return openat(target.dir_fd, target.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace

int lock_descriptor(int fd, bool shared, const LockWait& wait) {
    const std::int64_t start = wait_clock_now();
    std::int64_t give_up_at = wait.limit_seconds >= 0 ? start + wait.limit_seconds * NANOSECONDS_PER_SECOND : -1;
    bool told_slow = false;
    for (;;) {
        int error = try_lock(fd, shared ? F_RDLCK : F_WRLCK);
        if (error == 0) return 0;
        if (error != EAGAIN && error != EINTR) return error;  // no locks here: no write either
        const std::int64_t now = wait_clock_now();
        if (wait.stop_pending && wait.stop_pending()) {
            std::int64_t stop_limit = now + wait.stop_grace_seconds * NANOSECONDS_PER_SECOND;
            if (give_up_at < 0 || stop_limit < give_up_at) give_up_at = stop_limit;
        }
        if (give_up_at >= 0 && now >= give_up_at) return ETIMEDOUT;
        if (!told_slow && now - start >= NANOSECONDS_PER_SECOND) {
            told_slow = true;
            if (wait.on_slow) wait.on_slow();
        }
        // Asleep in the kernel between tries; a stop wakes it at once (its
        // pipe stays readable after that, so it is not waited on again).
        const bool stopping = wait.stop_pending && wait.stop_pending();
        pollfd wake{stopping ? -1 : wait.wake_fd, POLLIN, 0};
        poll(&wake, 1, RETRY_MILLISECONDS);
    }
}

void unlock_descriptor(int fd) { try_lock(fd, F_UNLCK); }

int lock_target(FileTarget& target, bool shared, const LockWait& wait) {
    if (target.lock_fd >= 0) close(target.lock_fd);
    target.lock_fd = shared ? open_read_lock(target) : open_save_lock(target);
    if (target.lock_fd < 0) {
        // A reader of a file that is not there yet needs no lock; nor does
        // a save where there is no file and no room for one (its write
        // fails as it must).
        if (shared && errno == ENOENT) return 0;
        if (!shared && !target.exists && (errno == EACCES || errno == EPERM || errno == EROFS)) return 0;
        return errno;
    }
    return lock_descriptor(target.lock_fd, shared, wait);
}

int lock_unavailable(const FileTarget& target) {
    int fd = open_save_lock(target);
    // No file and no room for one: write_sure_to_fail tells of that.
    if (fd < 0) return errno == ENOENT || !target.exists ? 0 : errno;
    int error = try_lock(fd, F_WRLCK);
    close(fd);
    return error == EAGAIN ? 0 : error;
}

int hold_file(int fd) { return try_lock(fd, F_WRLCK); }

bool nobody_holds(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_GETLK, &lock) != 0 && (errno != EINVAL || fcntl(fd, F_GETLK, &lock) != 0)) return false;
    return lock.l_type == F_UNLCK;
}

}  // namespace kel
