#include "library/replace_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "library/file_lock.h"
#include "library/in_place_write.h"
#include "library/write_steps.h"

namespace kel {

namespace {

// The temporary file of a replacing write is the target's name, ".new-"
// and six letters or digits. Its writer holds a lock on it from its making to
// the rename: a file of that name that nobody holds locked is what a save
// that died left, whatever its mode.
constexpr std::string_view TEMPORARY_INFIX = ".new-";

// A new temporary file, already locked. The descriptor, or -1 with errno.
int create_temporary(const FileTarget& target, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = random_sibling_name(target.name, TEMPORARY_INFIX);
        if (int error = next_step()) {
            errno = error;
            return -1;
        }
        int fd = openat(target.dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            // Nobody else can have it yet; the folder lock keeps every
            // other save out until this one is done.
            hold_file(fd);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

void remove_dead_temporaries(const FileTarget& target) {
    std::vector<std::string> dead;
    for (const std::string& entry : sibling_names(target, TEMPORARY_INFIX)) {
        int file = openat(target.dir_fd, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (file < 0) continue;  // not ours to judge
        struct stat info, now;
        // A live writer holds its lock; another name for the same file is
        // not a temporary one.
        if (fstat(file, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 && nobody_holds(file) &&
            fstatat(target.dir_fd, entry.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == info.st_ino &&
            now.st_dev == info.st_dev)
            dead.push_back(entry);
        close(file);
    }
    for (const std::string& name : dead) remove_entry(target.dir_fd, name);
}

int replace_file(FileTarget& target, std::string_view bytes, const FileIdentity& expected) {
    if (target.exists && !may_write(target)) return EACCES;
    if (write_testing.in_place_only && target.exists) return write_in_place(target, bytes, expected);
    std::string temporary;
    int fd = create_temporary(target, temporary);
    if (fd < 0) {
        int error = errno;
        if ((error == EACCES || error == EPERM) && target.exists) return write_in_place(target, bytes, expected);
        return error;
    }

    mode_t mode;
    if (target.exists) {
        mode = target.info.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }

    int error = write_bytes(fd, bytes);
    if (error == 0) error = next_step();
    if (error == 0 && fchmod(fd, mode) != 0) error = errno;
    // The owner and group of the old file, as far as the player may give
    // them (an ordinary user only a group of their own): not a failure.
    if (error == 0 && target.exists && next_step() == 0 && fchown(fd, target.info.st_uid, target.info.st_gid) != 0) {
        [[maybe_unused]] int ignored = fchown(fd, static_cast<uid_t>(-1), target.info.st_gid);
        ignored = fchmod(fd, mode);  // a change of group may have cleared set-id bits
    }
    if (error == 0) error = sync_file(fd);
    // The file must still be the one the bytes were made from: another
    // program that does not take the lock may have written it meanwhile.
    if (error == 0) {
        struct stat now;
        FileIdentity current;
        if (fstatat(target.dir_fd, target.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0) current = identity_of(now);
        else if (errno != ENOENT) error = errno;
        if (error == 0 && !same_identity(current, expected)) error = ESTALE;
    }
    if (error == 0) error = next_step();
    if (error == 0 && renameat(target.dir_fd, temporary.c_str(), target.dir_fd, target.name.c_str()) != 0)
        error = errno;
    if (error != 0) {
        remove_entry(target.dir_fd, temporary);
        close(fd);
        return error;
    }
    close(fd);  // the lock on the temporary file goes only after the rename
    // The rename is durable once the folder is; a file system that cannot
    // sync folders says EINVAL, and the rename stands.
    if (int synced = sync_file(target.dir_fd); synced != 0 && synced != EINVAL && synced != EROFS) return synced;
    return 0;
}

}  // namespace kel
