#include "library/stash_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>

#include "library/record_format.h"

namespace kel {

namespace {

constexpr std::string_view STASH_INFIX = ".stash-";
// Two libraries of 999 problems take some 100 KB: a larger file is none
// of ours.
constexpr off_t STASH_LIMIT = 1024 * 1024;

// Readable by whoever may read the data file, so that any game sharing it
// can merge the stash.
mode_t stash_mode(const FileTarget& target) {
    if (target.exists) return target.info.st_mode & 0666;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Made by someone who could have written the records into the data file
// anyway: the player, root, the file's owner, or, where the file is its
// group's or everyone's to write, a member of that group or anyone.
bool may_merge(const struct stat& stash, const FileTarget& target) {
    if (!target.exists) return true;
    const struct stat& file = target.info;
    return stash.st_uid == geteuid() || stash.st_uid == 0 || stash.st_uid == file.st_uid ||
        ((file.st_mode & S_IWGRP) && stash.st_gid == file.st_gid) || (file.st_mode & S_IWOTH);
}

std::vector<std::string> stash_names(const FileTarget& target) { return sibling_names(target, STASH_INFIX); }

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The whole text of a stash, or false.
bool read_whole(int fd, off_t size, std::string& text) {
    text.resize(static_cast<std::size_t>(size));
    for (off_t at = 0; at < size;) {
        ssize_t n = pread(fd, text.data() + at, static_cast<std::size_t>(size - at), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
    }
    return true;
}

}  // namespace

std::string stash_text(const std::vector<Problem>& ours, const std::vector<Problem>& base) {
    return format_data_file(ours, {}) + format_data_file(base, {}) + std::string(data_file_header()) + "\r\n";
}

bool read_stash_text(std::string_view text, Stash& stash) {
    const std::string head = std::string(data_file_header()) + "\r\n";
    // Where the header lines start: the stash's three, at line starts.
    std::vector<std::size_t> heads;
    if (text.starts_with(head)) heads.push_back(0);
    for (std::size_t at = text.find("\n" + head); at != std::string_view::npos; at = text.find("\n" + head, at + 1))
        heads.push_back(at + 1);
    if (heads.size() != 3 || heads[0] != 0 || heads[2] + head.size() != text.size()) return false;
    stash.ours = parse_data_file(text.substr(0, heads[1])).problems;
    stash.base = parse_data_file(text.substr(heads[1], heads[2] - heads[1])).problems;
    return true;
}

int write_stash(const FileTarget& target, const std::vector<Problem>& ours, const std::vector<Problem>& base) {
    const std::string text = stash_text(ours, base);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = random_sibling_name(target.name, STASH_INFIX);
        if (int error = next_step()) return error;
        int fd = openat(target.dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return errno;
        // Held until the stash is whole: a save that finds it unlocked and
        // cut short takes it for what a dead writer left.
        flock(fd, LOCK_EX | LOCK_NB);
        int error = write_bytes(fd, text);
        if (error == 0 && target.exists) {
            // The data file's group, where the player may give it.
            [[maybe_unused]] int ignored = fchown(fd, static_cast<uid_t>(-1), target.info.st_gid);
        }
        if (error == 0) error = next_step();
        if (error == 0 && fchmod(fd, stash_mode(target)) != 0) error = errno;
        if (error == 0) error = next_step();
        if (error == 0 && fsync(fd) != 0) error = errno;
        // A save may have taken it for a dead one before the lock was on
        // it, and removed it: then it is written again.
        struct stat mine, now;
        bool removed = error == 0 && fstat(fd, &mine) == 0 &&
            (fstatat(target.dir_fd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(mine, now));
        if (error != 0) unlinkat(target.dir_fd, name.c_str(), 0);
        close(fd);
        if (error != 0) return error;
        if (removed) continue;
        // The name is durable once the folder is. The records are whole
        // on disk already: a folder that cannot be synced is no failure.
        if (next_step() == 0) fsync(target.dir_fd);
        return 0;
    }
    return EEXIST;
}

bool stash_waiting(const FileTarget& target) { return !stash_names(target).empty(); }

std::vector<Stash> read_stashes(const FileTarget& target) {
    struct Found {
        Stash stash;
        timespec made{};
    };
    std::vector<Found> found;
    for (const std::string& name : stash_names(target)) {
        int fd = openat(target.dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;  // not ours to read: left for a game that may
        struct stat info;
        Found one;
        one.stash.name = name;
        std::string text;
        bool usable = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
            info.st_size <= STASH_LIMIT && may_merge(info, target);
        if (usable && read_whole(fd, info.st_size, text) && read_stash_text(text, one.stash)) {
            one.made = info.st_mtim;
            found.push_back(std::move(one));
        } else if (usable && flock(fd, LOCK_SH | LOCK_NB) == 0) {
            // Cut short, and its writer is gone.
            unlinkat(target.dir_fd, name.c_str(), 0);
        }
        close(fd);
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.made.tv_sec != b.made.tv_sec ? a.made.tv_sec < b.made.tv_sec : a.made.tv_nsec < b.made.tv_nsec;
    });
    std::vector<Stash> stashes;
    for (Found& one : found) stashes.push_back(std::move(one.stash));
    return stashes;
}

void remove_stashes(const FileTarget& target, const std::vector<Stash>& stashes) {
    for (const Stash& stash : stashes) {
        if (next_step() != 0) return;
        unlinkat(target.dir_fd, stash.name.c_str(), 0);
    }
}

}  // namespace kel
