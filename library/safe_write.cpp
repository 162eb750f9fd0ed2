#include "library/safe_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <random>
#include <vector>

namespace kel {

WriteTesting write_testing;

namespace {

constexpr char END_OF_FILE_MARK = '\x1a';

// ---- Steps that change the disk ------------------------------------------

// 0 to go on, or the errno the step fails with (a test's hook).
int next_step() {
    ++write_testing.steps;
    return write_testing.hook ? write_testing.hook(write_testing.steps) : 0;
}

std::size_t write_size(std::size_t wanted) {
    return write_testing.write_limit != 0 ? std::min(wanted, write_testing.write_limit) : wanted;
}

// Every byte at `offset` (or, when offset < 0, at the file position),
// going on after an interruption and a short write. 0 or an errno.
int write_bytes(int fd, std::string_view bytes, off_t offset = -1) {
    while (!bytes.empty()) {
        if (int error = next_step()) return error;
        std::size_t size = write_size(bytes.size());
        ssize_t n = offset < 0 ? write(fd, bytes.data(), size) : pwrite(fd, bytes.data(), size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(n));
        if (offset >= 0) offset += n;
    }
    return 0;
}

int sync_file(int fd) {
    if (int error = next_step()) return error;
    return fsync(fd) == 0 ? 0 : errno;
}

int truncate_file(int fd, off_t size) {
    if (int error = next_step()) return error;
    return ftruncate(fd, size) == 0 ? 0 : errno;
}

// ---- Where the file is -------------------------------------------------------

// A folder others may write: another user could have put a link there.
bool shared_folder(const struct stat& folder) { return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

bool link_is_trusted(const struct stat& link, const struct stat& folder) {
    return !shared_folder(folder) || link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}

bool in_groups(gid_t group) {
    if (group == getegid()) return true;
    gid_t groups[256];
    int n = getgroups(256, groups);
    for (int i = 0; i < n; ++i)
        if (groups[i] == group) return true;
    return false;
}

// May the player write the file? The kernel's answer for an ordinary
// user; for the superuser, who may write anything, the answer the mode
// bits would give an ordinary user, so a write-protected file stays
// protected.
bool may_write(const FileTarget& target) {
    if (geteuid() != 0) return faccessat(target.dir_fd, target.name.c_str(), W_OK, AT_EACCESS) == 0;
    const struct stat& info = target.info;
    if (info.st_uid == geteuid()) return info.st_mode & S_IWUSR;
    if (in_groups(info.st_gid)) return info.st_mode & S_IWGRP;
    return info.st_mode & S_IWOTH;
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

std::int64_t monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// ---- Temporary files -----------------------------------------------------------

// The temporary file of a replacing write is the target's name, ".new-"
// and six letters or digits. Its writer holds a lock on it from its making to
// the rename: a file of that name that nobody holds locked is what a save
// that died left, whatever its mode.
constexpr std::string_view TEMPORARY_INFIX = ".new-";
constexpr std::size_t TEMPORARY_SUFFIX = 6;

bool is_temporary_name(std::string_view entry, std::string_view name) {
    if (entry.size() != name.size() + TEMPORARY_INFIX.size() + TEMPORARY_SUFFIX || !entry.starts_with(name) ||
        entry.substr(name.size(), TEMPORARY_INFIX.size()) != TEMPORARY_INFIX)
        return false;
    for (char c : entry.substr(name.size() + TEMPORARY_INFIX.size()))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// A new temporary file, already locked. The descriptor, or -1 with errno.
int create_temporary(const FileTarget& target, std::string& name) {
    static const char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 pick(static_cast<std::uint32_t>(getpid()) ^ static_cast<std::uint32_t>(time(nullptr)));
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target.name + std::string(TEMPORARY_INFIX);
        for (std::size_t i = 0; i < TEMPORARY_SUFFIX; ++i) name += LETTERS[pick() % (sizeof LETTERS - 1)];
        if (int error = next_step()) {
            errno = error;
            return -1;
        }
        int fd = openat(target.dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            // Nobody else can have it yet; the folder lock keeps every
            // other save out until this one is done.
            flock(fd, LOCK_EX | LOCK_NB);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
}

int remove_name(const FileTarget& target, const std::string& name) {
    if (int error = next_step()) return error;
    return unlinkat(target.dir_fd, name.c_str(), 0) == 0 ? 0 : errno;
}

// ---- Writing in place ---------------------------------------------------------

// Where the text of a file lies, by the end-of-file mark rules.
struct Layout {
    off_t size = 0;
    bool marked_front = false;  // the first byte is the mark: the text follows the last mark
    off_t text_start = 0;
    off_t text_length = 0;
};

int scan_layout(int fd, Layout& layout) {
    struct stat info;
    if (fstat(fd, &info) != 0) return errno;
    layout = Layout{};
    layout.size = info.st_size;
    off_t first_mark = -1, last_mark = -1;
    std::vector<char> buffer(65536);
    for (off_t at = 0; at < layout.size;) {
        ssize_t n = pread(fd, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        std::string_view chunk(buffer.data(), static_cast<std::size_t>(n));
        if (first_mark < 0) {
            std::size_t first = chunk.find(END_OF_FILE_MARK);
            if (first != std::string_view::npos) first_mark = at + static_cast<off_t>(first);
        }
        std::size_t last = chunk.rfind(END_OF_FILE_MARK);
        if (last != std::string_view::npos) last_mark = at + static_cast<off_t>(last);
        at += n;
    }
    layout.marked_front = first_mark == 0;
    if (layout.marked_front) {
        layout.text_start = last_mark + 1;
        layout.text_length = layout.size - layout.text_start;
    } else {
        layout.text_length = first_mark >= 0 ? first_mark : layout.size;
    }
    return 0;
}

// Copies `length` bytes from `from` to `to` within the file (the two
// ranges do not overlap).
int copy_within(int fd, off_t from, off_t to, off_t length) {
    std::vector<char> buffer(65536);
    while (length > 0) {
        std::size_t size = static_cast<std::size_t>(std::min<off_t>(length, static_cast<off_t>(buffer.size())));
        ssize_t n = pread(fd, buffer.data(), size, from);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        if (int error = write_bytes(fd, std::string_view(buffer.data(), static_cast<std::size_t>(n)), to)) return error;
        from += n;
        to += n;
        length -= n;
    }
    return 0;
}

int read_byte(int fd, off_t at, char& byte) {
    ssize_t n;
    do n = pread(fd, &byte, 1, at);
    while (n < 0 && errno == EINTR);
    return n == 1 ? 0 : n < 0 ? errno : EIO;
}

// Puts a text of `length` bytes back at the front of the file from its
// copy at `copy_at`, while a mark stands at copy_at - 1 (length <=
// copy_at - 1): the file reads as that text at every point. Byte 0 holds the
// mark until everything behind it is written, and the text is ended by a
// mark of its own or by the one before the copy.
int front_from_copy(int fd, off_t copy_at, off_t length) {
    if (length == 0) {
        // An empty text needs no copy: an empty file holds it too.
        if (int error = truncate_file(fd, 0)) return error;
        return sync_file(fd);
    }
    char first = '\0';
    if (int error = read_byte(fd, copy_at, first)) return error;
    if (int error = copy_within(fd, copy_at + 1, 1, length - 1)) return error;
    if (length < copy_at - 1)
        if (int error = write_bytes(fd, std::string_view(&END_OF_FILE_MARK, 1), length)) return error;
    if (int error = sync_file(fd)) return error;
    if (int error = write_bytes(fd, std::string_view(&first, 1), 0)) return error;
    return sync_file(fd);
}

// The folder forbids a new file but the file may be written: the new text
// goes into the file itself, so that it reads as the old text (O) or the
// new (N) at every point it can be stopped, and as O after a failed write.
// With J = max(len O, len N) + 1:
//   1. behind O a mark, then a mark at J - 1 and a copy of O from J (the
//      file still ends at the first mark, after O); synced;
//   2. a mark at byte 0: now the file holds what follows its last mark,
//      the copy of O; synced;
//   3. N from byte 1, ended by a mark (or by the one at J - 1); the last
//      mark is still the one before the copy, so the file reads as O;
//      synced;
//   4. the first byte of N at byte 0: the file reads as N (the point of
//      no return); synced;
//   5. the file cut to N, which drops the copy. Cut short here, N still
//      reads whole, and the next write drops the copy.
// A file found with the mark at byte 0 (such a write was cut short before
// its step 4) first gets its text back at the front from the copy. On a
// failed step the front is put back from the copy, and the error returned.
// Every name of a file with several links sees the new text.
int write_in_place(const FileTarget& target, std::string_view text, const FileIdentity& expected) {
    int fd = openat(target.dir_fd, target.name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat info;
    int error = 0;
    Layout layout;
    if (fstat(fd, &info) != 0) error = errno;
    else if (!S_ISREG(info.st_mode)) error = EISDIR;
    else if (!same_identity(identity_of(info), expected)) error = ESTALE;
    else error = scan_layout(fd, layout);
    // A file made by hand may hold its text where it cannot be moved to the
    // front this way: it is left as it is.
    if (error == 0 && layout.marked_front && layout.text_length > layout.text_start - 1) error = EILSEQ;
    if (error == 0 && layout.marked_front) {
        error = front_from_copy(fd, layout.text_start, layout.text_length);
        if (error == 0) error = scan_layout(fd, layout);
    }
    if (error == 0 && text.empty()) {
        error = truncate_file(fd, 0);
        if (error == 0) error = sync_file(fd);
        close(fd);
        return error;
    }
    if (error != 0) {
        close(fd);
        return error;
    }

    const off_t old_size = layout.size;
    const off_t old_length = layout.text_length;
    const auto new_length = static_cast<off_t>(text.size());
    const off_t copy_at = std::max(old_length, new_length) + 1;

    // Room first, where the file system can reserve it, so a full disk
    // fails before anything is written.
    if (int reserve = next_step()) error = reserve;
    else if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, copy_at + old_length) != 0 && errno != EOPNOTSUPP &&
             errno != ENOSYS && errno != EINVAL)
        error = errno;

    // 1. The copy of O behind the marks.
    if (error == 0) {
        std::string marks(static_cast<std::size_t>(copy_at - old_length), ' ');
        marks.front() = END_OF_FILE_MARK;
        marks.back() = END_OF_FILE_MARK;
        error = write_bytes(fd, marks, old_length);
    }
    if (error == 0) error = copy_within(fd, 0, copy_at, old_length);
    if (error == 0) error = truncate_file(fd, copy_at + old_length);
    if (error == 0) error = sync_file(fd);
    if (error != 0) {
        [[maybe_unused]] int ignored = truncate_file(fd, old_size);
        close(fd);
        return error;
    }

    // 2 to 4: the new text over the old.
    error = write_bytes(fd, std::string_view(&END_OF_FILE_MARK, 1), 0);
    if (error == 0) error = sync_file(fd);
    if (error == 0) error = write_bytes(fd, text.substr(1), 1);
    if (error == 0 && new_length < copy_at - 1)
        error = write_bytes(fd, std::string_view(&END_OF_FILE_MARK, 1), new_length);
    if (error == 0) error = sync_file(fd);
    if (error == 0) error = write_bytes(fd, text.substr(0, 1), 0);
    if (error == 0) error = sync_file(fd);
    if (error != 0) {
        // The file reads as O as long as its byte 0 is the mark; the front
        // goes back from the copy where the disk still takes it.
        if (front_from_copy(fd, copy_at, old_length) == 0 && truncate_file(fd, old_length) == 0) sync_file(fd);
        close(fd);
        return error;
    }

    // 5. The copy goes.
    if (truncate_file(fd, new_length) == 0) sync_file(fd);
    if (close(fd) != 0) return errno == EINTR ? 0 : errno;
    return 0;
}

}  // namespace

bool same_identity(const FileIdentity& a, const FileIdentity& b) {
    if (a.exists != b.exists) return false;
    return !a.exists ||
        (a.device == b.device && a.inode == b.inode && a.size == b.size && same_time(a.modified, b.modified) &&
         same_time(a.changed, b.changed));
}

FileIdentity identity_of(const struct stat& info) {
    FileIdentity identity;
    identity.exists = true;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = info.st_size;
    identity.modified = info.st_mtim;
    identity.changed = info.st_ctim;
    return identity;
}

void close_file_target(FileTarget& target) {
    if (target.dir_fd >= 0) close(target.dir_fd);
    target = FileTarget{};
}

int find_file_target(FileTarget& target, std::string_view name) {
    close_file_target(target);
    target.dir_fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (target.dir_fd < 0) return errno;
    target.name = std::string(name);
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (fstatat(target.dir_fd, target.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? 0 : errno;  // ENOENT: a new file
        if (!S_ISLNK(info.st_mode)) {
            target.exists = true;
            target.info = info;
            return 0;
        }
        struct stat folder;
        if (fstat(target.dir_fd, &folder) != 0) return errno;
        if (!link_is_trusted(info, folder)) return EACCES;
        char link[4096];
        ssize_t n = readlinkat(target.dir_fd, target.name.c_str(), link, sizeof link);
        if (n < 0) return errno;
        if (static_cast<std::size_t>(n) >= sizeof link) return ENAMETOOLONG;
        std::string path(link, static_cast<std::size_t>(n));
        std::size_t slash = path.rfind('/');
        if (slash != std::string::npos) {
            std::string folder_path = slash == 0 ? "/" : path.substr(0, slash);
            int next = openat(target.dir_fd, folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (next < 0) return errno;
            close(target.dir_fd);
            target.dir_fd = next;
            path.erase(0, slash + 1);
        }
        if (path.empty()) return EISDIR;
        target.name = path;
    }
    return ELOOP;
}

int refresh_file_target(FileTarget& target) {
    struct stat info;
    if (fstatat(target.dir_fd, target.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return errno;
        target.exists = false;
        return 0;
    }
    if (S_ISLNK(info.st_mode)) return ELOOP;
    target.exists = true;
    target.info = info;
    return 0;
}

int read_file_target(const FileTarget& target, const FileReading& reading, FileIdentity& identity) {
    identity = FileIdentity{};
    if (!target.exists) return 0;
    // Not blocking on the open, so a FIFO cannot hang; only a regular file
    // is read.
    int fd = openat(target.dir_fd, target.name.c_str(),
                    O_RDONLY | O_NONBLOCK | O_CLOEXEC | (reading.follow_link ? 0 : O_NOFOLLOW));
    if (fd < 0) return errno;
    int error = 0;
    struct stat info;
    if (fstat(fd, &info) != 0) error = errno;
    else if (!S_ISREG(info.st_mode)) error = EISDIR;
    if (error == 0) {
        identity = identity_of(info);
        std::vector<char> buffer(65536);
        for (;;) {
            if (reading.may_skip && reading.may_skip()) {
                off_t here = lseek(fd, 0, SEEK_CUR);
                if (here >= 0 && lseek(fd, here, SEEK_DATA) < 0 && errno == ENXIO) break;  // a hole to the end
            }
            ssize_t n = read(fd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) error = errno;
            if (n <= 0) break;
            reading.sink(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        }
    }
    close(fd);
    return error;
}

int lock_target_folder(const FileTarget& target, bool shared, const LockWait& wait) {
    const std::int64_t start = monotonic_ms();
    std::int64_t give_up_at = wait.limit_seconds >= 0 ? start + wait.limit_seconds * 1000 : -1;
    bool told_slow = false;
    for (;;) {
        if (flock(target.dir_fd, (shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0) return 0;
        if (errno != EWOULDBLOCK && errno != EINTR) return errno;  // no locks here: no write either
        const std::int64_t now = monotonic_ms();
        if (wait.stop_pending && wait.stop_pending()) {
            std::int64_t stop_limit = now + STOP_GRACE_SECONDS * 1000;
            if (give_up_at < 0 || stop_limit < give_up_at) give_up_at = stop_limit;
        }
        if (give_up_at >= 0 && now >= give_up_at) return ETIMEDOUT;
        if (!told_slow && now - start >= 1000) {
            told_slow = true;
            if (wait.on_slow) wait.on_slow();
        }
        // Asleep in the kernel between tries; a stop wakes it at once (its
        // pipe stays readable after that, so it is not waited on again).
        const bool stopping = wait.stop_pending && wait.stop_pending();
        pollfd wake{stopping ? -1 : wait.wake_fd, POLLIN, 0};
        poll(&wake, 1, 20);
    }
}

void remove_dead_temporaries(const FileTarget& target) {
    int fd = dup(target.dir_fd);
    if (fd < 0) return;
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return;
    }
    std::vector<std::string> dead;
    while (dirent* entry = readdir(dir)) {
        if (!is_temporary_name(entry->d_name, target.name)) continue;
        int file = openat(target.dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (file < 0) continue;  // not ours to judge
        struct stat info, now;
        // A live writer holds its lock; another name for the same file is
        // not a temporary one.
        if (fstat(file, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
            flock(file, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(target.dir_fd, entry->d_name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == info.st_ino &&
            now.st_dev == info.st_dev)
            dead.emplace_back(entry->d_name);
        close(file);
    }
    closedir(dir);
    for (const std::string& name : dead) remove_name(target, name);
}

bool write_sure_to_fail(const FileTarget& target) {
    struct statvfs volume;
    if (fstatvfs(target.dir_fd, &volume) == 0 && (volume.f_flag & ST_RDONLY)) return true;
    // A file the player may not write is not replaced either.
    if (target.exists) return !may_write(target);
    return faccessat(target.dir_fd, ".", W_OK | X_OK, AT_EACCESS) != 0;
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
        remove_name(target, temporary);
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
