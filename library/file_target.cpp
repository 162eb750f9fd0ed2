/*
 * Resolves a path one part at a time into an open folder descriptor plus a last name, then looks
 * at, reads and lists files relative to that descriptor. find_file_target comes first; refreshing,
 * reading and the write checks work on the FileTarget it filled, until close_file_target gives its
 * descriptors back. The stat taken during the search answers later questions about existence and
 * mode, so it is renewed by refresh_file_target once time has passed. Errors travel as errno
 * values, with 0 for success.
 */
#include "library/file_target.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <random>
#include <vector>

namespace kel {

namespace {

// A link is followed only when nobody else could have made or moved it:
// the player (or root) owns it and the folder that holds it, and no other
// user may write that folder.
bool link_is_trusted(const struct stat& link, const struct stat& folder) {
    auto ours = [](uid_t owner) { return owner == geteuid() || owner == 0; };
    return ours(link.st_uid) && ours(folder.st_uid) && (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The parts of `path` between its slashes onto `rest`, the first last;
// "." parts are left out.
void push_parts(std::vector<std::string>& rest, std::string_view path) {
    // Reversed on insertion so that pop_back yields the next part: "a//b/./c" is pushed as c, b,
    // a. A ".." is kept and looked up like a folder name.
    std::vector<std::string> parts;
    for (std::size_t at = 0; at <= path.size();) {
        std::size_t slash = std::min(path.find('/', at), path.size());
        std::string_view part = path.substr(at, slash - at);
        if (!part.empty() && part != ".") parts.emplace_back(part);
        at = slash + 1;
    }
    rest.insert(rest.end(), parts.rbegin(), parts.rend());
}

// The target's folder becomes `fd` (when it opened).
bool move_to(FileTarget& target, int fd) {
    // The new descriptor is opened relative to the old one, so the old is closed only afterwards.
    // On failure nothing is called in between, and errno still tells the caller why the open
    // failed.
    if (fd < 0) return false;
    close(target.dir_fd);
    target.dir_fd = fd;
    return true;
}

bool in_groups(gid_t group) {
    if (group == getegid()) return true;
    gid_t groups[256];
    int n = getgroups(256, groups);
    for (int i = 0; i < n; ++i)
        if (groups[i] == group) return true;
    return false;
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

bool may_write(const FileTarget& target) {
    // faccessat tests the effective user, the one a later open is judged by.
    if (geteuid() != 0) return faccessat(target.dir_fd, target.name.c_str(), W_OK, AT_EACCESS) == 0;
    const struct stat& info = target.info;
    // The first class that matches decides alone, as in the kernel: an owner without the write bit
    // is refused even where group or others have it. This reads target.info, so the file must
    // exist.
    if (info.st_uid == geteuid()) return info.st_mode & S_IWUSR;
    if (in_groups(info.st_gid)) return info.st_mode & S_IWGRP;
    return info.st_mode & S_IWOTH;
}

bool same_identity(const FileIdentity& a, const FileIdentity& b) {
    if (a.exists != b.exists) return false;
    // Two missing files count as the same. The change time is compared too, because a program can
    // set the modification time back but not that one.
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
    // Closing the descriptor is what releases the lock. The reset to -1 below makes a second call
    // harmless.
    if (target.lock_fd >= 0) close(target.lock_fd);
    if (target.dir_fd >= 0) close(target.dir_fd);
    target = FileTarget{};
}

int find_file_target(FileTarget& target, std::string_view name) {
    close_file_target(target);
    target.dir_fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (target.dir_fd < 0) return errno;
    std::vector<std::string> rest;  // the parts of the path still to take, the next one last
    push_parts(rest, name);
    // Each turn takes one part: a folder moves dir_fd down, a link puts its own parts in front of
    // what is left, and the last part ends the search. On an error dir_fd stays open until
    // close_file_target or the next search.
    for (int links = 0; !rest.empty();) {
        const std::string part = std::move(rest.back());
        rest.pop_back();
        const bool last = rest.empty();
        struct stat info;
        if (fstatat(target.dir_fd, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            // Only the last part may be missing. A link to a file not yet made thus ends as that
            // file's name in its own folder.
            if (errno != ENOENT || !last) return errno;
            target.name = part;  // a new file
            return 0;
        }
        if (S_ISLNK(info.st_mode)) {
            struct stat folder;
            if (++links > 40) return ELOOP;
            if (fstat(target.dir_fd, &folder) != 0) return errno;
            if (!link_is_trusted(info, folder)) return EACCES;
            char link[4096];
            ssize_t n = readlinkat(target.dir_fd, part.c_str(), link, sizeof link);
            if (n < 0) return errno;
            if (n == 0) return ENOENT;
            // readlinkat cuts a long link without an error, so a full buffer may hold only part of
            // it.
            if (static_cast<std::size_t>(n) >= sizeof link) return ENAMETOOLONG;
            // A relative link goes on from the folder that holds it, which dir_fd still is; an
            // absolute one starts again at the root.
            if (link[0] == '/' && !move_to(target, open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC))) return errno;
            // With c still to take, a link to "x/y" leaves c, y, x: x is next, and c comes after
            // the link's own parts.
            push_parts(rest, std::string_view(link, static_cast<std::size_t>(n)));
            if (rest.empty()) return EISDIR;  // "/" itself
            continue;
        }
        if (last) {
            target.name = part;
            target.exists = true;
            target.info = info;
            return 0;
        }
        // A folder on the way, never through a link that came meanwhile.
        if (!move_to(target, openat(target.dir_fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)))
            return errno;
    }
    return EISDIR;  // the path ends at a folder
}

int refresh_file_target(FileTarget& target) {
    struct stat info;
    if (fstatat(target.dir_fd, target.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return errno;
        // info keeps its earlier values here, so exists must be tested before it is used.
        target.exists = false;
        return 0;
    }
    if (S_ISLNK(info.st_mode)) return ELOOP;
    target.exists = true;
    target.info = info;
    return 0;
}

int read_descriptor(int fd, const FileReading& reading, FileIdentity& identity) {
    identity = FileIdentity{};
    struct stat info;
    if (fstat(fd, &info) != 0) return errno;
    if (!S_ISREG(info.st_mode)) return EISDIR;
    if (lseek(fd, 0, SEEK_SET) != 0) return errno;
    // Taken before the first read, so a write made during the reading shows up as a difference
    // when the identity is compared later.
    identity = identity_of(info);
    std::vector<char> buffer(65536);
    for (;;) {
        if (reading.may_skip && reading.may_skip()) {
            off_t here = lseek(fd, 0, SEEK_CUR);
            // Where data follows, SEEK_DATA has already moved the offset past the hole and the
            // read starts there. ENXIO means no data is left; other errors fall through to a plain
            // read.
            if (here >= 0 && lseek(fd, here, SEEK_DATA) < 0 && errno == ENXIO) break;  // a hole to the end
        }
        ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        reading.sink(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    return 0;
}

int read_file_target(const FileTarget& target, const FileReading& reading, FileIdentity& identity) {
    identity = FileIdentity{};
    // No file is a success with exists false in the identity, which tells it apart from an empty
    // file.
    if (!target.exists) return 0;
    // Not blocking on the open, so a FIFO cannot hang; only a regular file
    // is read.
    int fd = openat(target.dir_fd, target.name.c_str(),
                    O_RDONLY | O_NONBLOCK | O_CLOEXEC | (reading.follow_link ? 0 : O_NOFOLLOW));
    if (fd < 0) return errno;
    const int error = read_descriptor(fd, reading, identity);
    close(fd);
    return error;
}

bool write_sure_to_fail(const FileTarget& target) {
    struct statvfs volume;
    if (fstatvfs(target.dir_fd, &volume) == 0 && (volume.f_flag & ST_RDONLY)) return true;
    // A file the player may not write is not replaced either.
    if (target.exists) return !may_write(target);
    // Making a name in a folder takes both write and search permission on it.
    return faccessat(target.dir_fd, ".", W_OK | X_OK, AT_EACCESS) != 0;
}

bool is_sibling_name(std::string_view entry, std::string_view name, std::string_view infix) {
    // The length is compared first, so the substr calls stay in range. For "a.sav" and ".new-" an
    // entry must have 5 + 5 + 6 = 16 characters.
    if (entry.size() != name.size() + infix.size() + SIBLING_SUFFIX || !entry.starts_with(name) ||
        entry.substr(name.size(), infix.size()) != infix)
        return false;
    for (char c : entry.substr(name.size() + infix.size()))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string random_sibling_name(std::string_view name, std::string_view infix) {
    static const char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Seeded once per process and then carried on, so successive calls draw different letters. The
    // name is not checked against the folder.
    static std::mt19937 pick(static_cast<std::uint32_t>(getpid()) * 2654435761u ^
                             static_cast<std::uint32_t>(time(nullptr)));
    std::string sibling = std::string(name) + std::string(infix);
    // The - 1 leaves out the string's closing null, so the index runs from 0 to 61.
    for (std::size_t i = 0; i < SIBLING_SUFFIX; ++i) sibling += LETTERS[pick() % (sizeof LETTERS - 1)];
    return sibling;
}

std::vector<std::string> sibling_names(const FileTarget& target, std::string_view infix) {
    std::vector<std::string> names;
    int fd = openat(target.dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return names;
    // On success the stream owns fd and closedir closes it; on failure it is still ours to close.
    // An unreadable folder gives the same empty list as one without siblings.
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return names;
    }
    while (dirent* entry = readdir(dir))
        if (is_sibling_name(entry->d_name, target.name, infix)) names.emplace_back(entry->d_name);
    closedir(dir);
    return names;
}

}  // namespace kel
