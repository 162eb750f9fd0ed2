#include "library/data_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

#include "library/library.h"
#include "terminal/fd_io.h"
#include "terminal/screen.h"
#include "terminal/sjis.h"
#include "terminal/texts.h"

namespace kel {

namespace {

// Reads a file line by line: a line ends at LF, and a CR just before the
// LF is dropped; the end of the file ends the last line even without a
// line end. Only the first LINE_LIMIT bytes of a line are kept (more than
// any field of a problem line can use); the rest is passed over, and a
// hole of a sparse file is skipped without being read, so neither a huge
// line nor a huge file costs memory or much time.

struct LineReader {
    int fd = -1;
    char buffer[65536];
    std::size_t filled = 0;
    std::size_t next = 0;
    bool at_end = false;
    bool failed = false;
};

// Refills the buffer; false at the end of the file or on a failed read.
// While `skipping`, a hole (which holds no line end) is jumped over.
bool fill_buffer(LineReader& reader, bool skipping) {
    if (reader.at_end) return false;
    if (skipping) {
        off_t here = lseek(reader.fd, 0, SEEK_CUR);
        if (here >= 0 && lseek(reader.fd, here, SEEK_DATA) < 0 && errno == ENXIO) {
            reader.at_end = true;  // nothing but a hole up to the end
            return false;
        }
    }
    for (;;) {
        ssize_t n = read(reader.fd, reader.buffer, sizeof reader.buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            reader.failed = n < 0;
            reader.at_end = true;
            return false;
        }
        reader.filled = static_cast<std::size_t>(n);
        reader.next = 0;
        return true;
    }
}

// False once the file is used up (or a read failed: `failed`).
bool read_file_line(LineReader& reader, std::string& line) {
    line.clear();
    bool got_any = false;
    bool cut = false;
    for (;;) {
        if (reader.next == reader.filled && !fill_buffer(reader, cut)) break;
        got_any = true;
        std::string_view rest(reader.buffer + reader.next, reader.filled - reader.next);
        std::size_t lf = rest.find('\n');
        std::string_view part = rest.substr(0, lf);
        if (!cut) {
            std::size_t room = LINE_LIMIT - line.size();
            line.append(part.substr(0, room));
            cut = part.size() > room;
        }
        if (lf == std::string_view::npos) {
            reader.next = reader.filled;
            continue;
        }
        reader.next += lf + 1;
        if (!cut && !line.empty() && line.back() == '\r') line.pop_back();
        return true;
    }
    return got_any;
}

// The problems of an open data file: the header line skipped, then one
// problem per line that is not empty, at most 999. False when a read
// failed part way (the problems would be incomplete).
bool read_problems(int fd, std::vector<Problem>& problems) {
    problems.clear();
    auto reader = std::make_unique<LineReader>();
    reader->fd = fd;
    std::string line;
    line.reserve(LINE_LIMIT);
    read_file_line(*reader, line);  // the header
    while (problems.size() < static_cast<std::size_t>(MAX_PROBLEMS) && read_file_line(*reader, line)) {
        if (line.empty()) continue;  // an empty line is no problem, and not the end either
        problems.push_back(read_problem_line(line));
    }
    return !reader->failed;
}

using Problems = std::vector<Problem>;

// The whole file for the problems, numbered from 1.
std::string file_contents(const Problems& problems) { return format_data_file(problems, {}); }

SaveResult result_of_errno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR: return SaveResult::PATH_NOT_FOUND;
        case EMFILE:
        case ENFILE: return SaveResult::TOO_MANY_FILES;
        default: return SaveResult::CREATE_FAILED;
    }
}

// ---- Where KEL.DAT is --------------------------------------------------

// The data file as a name inside an open folder: KEL.DAT itself, or the
// file its chain of symbolic links ends at (which need not exist yet).
// Every step is taken relative to the folder's descriptor and without
// following the last link again, so the file found is the file used.
struct Target {
    int dir_fd = -1;
    std::string name;
    bool exists = false;
    bool untrusted_link = false;  // the name is a link not to be followed
    struct stat info {};          // of the file, when it exists
};

void close_target(Target& target) {
    if (target.dir_fd >= 0) close(target.dir_fd);
    target = Target{};
}

// A link in a sticky folder that others may write is followed only when
// the player owns it or the folder's owner does (who could change the
// folder anyway): another user's link there could lead anywhere.
bool link_is_trusted(const struct stat& link, const struct stat& folder) {
    bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !shared || link.st_uid == geteuid() || link.st_uid == folder.st_uid;
}

// 0, or the errno of the step that failed. A link not to be followed ends
// the search at the link itself (`untrusted_link`): reading refuses it,
// a save puts its file in the link's place, never where it leads.
int find_target(Target& target) {
    close_target(target);
    target.dir_fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (target.dir_fd < 0) return errno;
    target.name = std::string(DATA_FILE_NAME);
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info;
        if (fstatat(target.dir_fd, target.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) return 0;  // a new file
            return errno;
        }
        if (!S_ISLNK(info.st_mode)) {
            target.exists = true;
            target.info = info;
            return 0;
        }
        struct stat folder;
        if (fstat(target.dir_fd, &folder) != 0) return errno;
        if (!link_is_trusted(info, folder)) {
            target.untrusted_link = true;
            return 0;
        }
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

// ---- What this run read ------------------------------------------------

// The file as it was when this run read it, to tell at the save whether
// another game has written it meanwhile.
struct FileState {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
};

FileState state_of(const Target& target) {
    FileState state;
    if (!target.exists) return state;
    state.exists = true;
    state.device = target.info.st_dev;
    state.inode = target.info.st_ino;
    state.size = target.info.st_size;
    state.modified = target.info.st_mtim;
    state.changed = target.info.st_ctim;
    return state;
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool same_state(const FileState& a, const FileState& b) {
    if (a.exists != b.exists) return false;
    return !a.exists ||
        (a.device == b.device && a.inode == b.inode && a.size == b.size && same_time(a.modified, b.modified) &&
         same_time(a.changed, b.changed));
}

FileState loaded_state;
Problems loaded_problems;

// Opens the target for reading and reads its problems. 0, or an errno
// (EISDIR and the like for what is not a regular file).
int read_target(Target& target, Problems& problems) {
    problems.clear();
    if (!target.exists) return 0;
    // Not blocking on the open, so a FIFO cannot hang; only a regular file
    // is a data file.
    int fd = openat(target.dir_fd, target.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = 0;
    if (fstat(fd, &target.info) != 0) error = errno;
    else if (!S_ISREG(target.info.st_mode)) error = EISDIR;
    else if (!read_problems(fd, problems)) error = EIO;
    close(fd);
    if (error != 0) problems.clear();
    return error;
}

// ---- Merging with what another game saved ------------------------------

bool same_holder(const std::string& a, const std::string& b) {
    std::string padded_a = a, padded_b = b;
    if (padded_a.size() < NAME_WIDTH) padded_a.resize(NAME_WIDTH, ' ');
    if (padded_b.size() < NAME_WIDTH) padded_b.resize(NAME_WIDTH, ' ');
    return padded_a == padded_b;
}

bool same_problem(const Problem& a, const Problem& b) {
    return a.digits == b.digits && a.record == b.record && same_holder(a.holder, b.holder) && a.solution == b.solution;
}

bool same_problems(const Problems& a, const Problems& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same_problem(a[i], b[i])) return false;
    return true;
}

// The better of two records of the same problem: fewer moves; on a tie,
// or when this run has none, the file's.
const Problem& better(const Problem& file, const Problem& run) {
    return run.record != 0 && (file.record == 0 || run.record < file.record) ? run : file;
}

// Three ways: what this run read (`base`), what it would save (`ours`)
// and what the file holds now (`theirs`). A problem only one side changed
// takes that side's version; one both changed with the same digits takes
// the better record; where both put different problems at one number the
// file's stays there and this run's follows after the file's problems.
Problems merge(const Problems& base, const Problems& ours, const Problems& theirs) {
    Problems merged, following;
    std::size_t count = std::max({base.size(), ours.size(), theirs.size()});
    for (std::size_t i = 0; i < count; ++i) {
        bool in_base = i < base.size(), in_ours = i < ours.size(), in_theirs = i < theirs.size();
        bool ours_changed = in_ours && (!in_base || !same_problem(ours[i], base[i]));
        bool theirs_changed = !in_theirs || !in_base || !same_problem(theirs[i], base[i]);
        if (in_theirs && !theirs_changed) {
            if (in_ours) merged.push_back(ours[i]);  // else this run let it go
        } else if (in_theirs && ours_changed) {
            if (ours[i].digits == theirs[i].digits) {
                merged.push_back(better(theirs[i], ours[i]));
            } else {
                merged.push_back(theirs[i]);
                following.push_back(ours[i]);
            }
        } else if (in_theirs) {
            merged.push_back(theirs[i]);
        } else if (ours_changed) {
            following.push_back(ours[i]);
        }
    }
    merged.insert(merged.end(), following.begin(), following.end());
    if (merged.size() > static_cast<std::size_t>(MAX_PROBLEMS)) merged.resize(MAX_PROBLEMS);
    return merged;
}

// ---- Writing -------------------------------------------------------------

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
bool may_write(const Target& target) {
    if (geteuid() != 0) return faccessat(target.dir_fd, target.name.c_str(), W_OK, AT_EACCESS) == 0;
    const struct stat& info = target.info;
    if (info.st_uid == geteuid()) return info.st_mode & S_IWUSR;
    if (in_groups(info.st_gid)) return info.st_mode & S_IWGRP;
    return info.st_mode & S_IWOTH;
}

// A temporary file is made with no permission bits at all and gets its
// real ones only just before it takes the data file's place: a file of
// that name pattern still without them is what a save that died left.
constexpr std::size_t TEMPORARY_SUFFIX = 6;

bool is_temporary_name(std::string_view entry, std::string_view name) {
    if (entry.size() != name.size() + 1 + TEMPORARY_SUFFIX || !entry.starts_with(name) || entry[name.size()] != '.')
        return false;
    for (char c : entry.substr(name.size() + 1))
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

void remove_dead_temporaries(const Target& target) {
    int fd = dup(target.dir_fd);
    if (fd < 0) return;
    DIR* dir = fdopendir(fd);
    if (dir == nullptr) {
        close(fd);
        return;
    }
    while (dirent* entry = readdir(dir)) {
        if (!is_temporary_name(entry->d_name, target.name)) continue;
        struct stat info;
        if (fstatat(target.dir_fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISREG(info.st_mode) && (info.st_mode & 07777) == 0 && info.st_uid == geteuid() && info.st_nlink == 1)
            unlinkat(target.dir_fd, entry->d_name, 0);
    }
    closedir(dir);
}

int create_temporary(const Target& target, std::string& name) {
    static const char LETTERS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937 pick(static_cast<std::uint32_t>(getpid()) ^ static_cast<std::uint32_t>(time(nullptr)));
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target.name + ".";
        for (std::size_t i = 0; i < TEMPORARY_SUFFIX; ++i) name += LETTERS[pick() % (sizeof LETTERS - 1)];
        int fd = openat(target.dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The folder forbids a new file but the data file may be written: the
// library goes into the file itself. Room is reserved first, so a full
// disk fails before anything is overwritten; the bytes are synced and read
// back.
int write_in_place(const Target& target, std::string_view contents) {
    int fd = openat(target.dir_fd, target.name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat info;
    int error = 0;
    if (fstat(fd, &info) != 0) error = errno;
    else if (info.st_dev != target.info.st_dev || info.st_ino != target.info.st_ino) error = EAGAIN;
    auto size = static_cast<off_t>(contents.size());
    if (error == 0) {
        int reserved = posix_fallocate(fd, 0, size);
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) error = reserved;
    }
    if (error == 0 && (!write_all(fd, contents) || ftruncate(fd, size) != 0 || fsync(fd) != 0)) error = errno;
    if (error == 0) {
        std::string back(contents.size(), '\0');
        ssize_t n = pread(fd, back.data(), back.size(), 0);
        if (n != size || back != contents) error = EIO;
    }
    if (close(fd) != 0 && error == 0) error = errno;
    return error;
}

// Writes `contents` to a new file beside the target and renames it over
// the target, so the old file stays whole until the new one is complete on
// disk. The new file keeps the old one's permission bits, and its owner
// and group as far as the player may give them. Returns 0 or the errno of
// the step that failed.
int replace_file(const Target& target, std::string_view contents) {
    if (target.exists && !may_write(target)) return EACCES;
    std::string temporary;
    int fd = create_temporary(target, temporary);
    if (fd < 0) {
        int error = errno;
        if ((error == EACCES || error == EPERM) && target.exists) return write_in_place(target, contents);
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

    int error = 0;
    if (!write_all(fd, contents) || fchmod(fd, mode) != 0) error = errno;
    // The owner and group of the old file, as far as the player may give
    // them (an ordinary user only a group of their own): not a failure.
    if (error == 0 && target.exists && fchown(fd, target.info.st_uid, target.info.st_gid) != 0) {
        [[maybe_unused]] int ignored = fchown(fd, static_cast<uid_t>(-1), target.info.st_gid);
        ignored = fchmod(fd, mode);  // a change of group may have cleared set-id bits
    }
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && renameat(target.dir_fd, temporary.c_str(), target.dir_fd, target.name.c_str()) != 0)
        error = errno;
    if (error != 0) {
        unlinkat(target.dir_fd, temporary.c_str(), 0);
        return error;
    }
    // The rename is durable once the folder is; a file system that cannot
    // sync folders says EINVAL, and the rename stands.
    if (fsync(target.dir_fd) != 0 && errno != EINVAL && errno != EROFS) error = errno;
    return error;
}

// ---- The lock --------------------------------------------------------------

// Saves of games sharing the folder take turns: an exclusive lock on the
// folder of the data file, held only while saving. The kernel drops it
// when its holder dies, so a dead game never blocks; one that holds it
// for seconds (stopped in the middle of its save) is not waited for.
void lock_folder(const Target& target) {
    for (int attempt = 0; attempt < 300; ++attempt) {
        if (flock(target.dir_fd, LOCK_EX | LOCK_NB) == 0) return;
        if (errno != EWOULDBLOCK && errno != EINTR) return;  // no locks here: go ahead
        timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
}

void clear_problems() {
    for (Problem& problem : library.problems) problem = Problem{};
    library.problem_count = 0;
    library.records_total = 0;
}

void fill_library(const Problems& problems) {
    clear_problems();
    for (const Problem& problem : problems) {
        library.problems[++library.problem_count] = problem;
        library.records_total += problem.record;
    }
}

}  // namespace

LoadResult load_library() {
    clear_problems();
    loaded_state = FileState{};
    loaded_problems.clear();
    Target target;
    int error = find_target(target);
    // A link into a folder that does not exist is no file yet.
    if (error == ENOENT || error == ENOTDIR) error = 0;
    if (error == 0 && target.untrusted_link) error = EACCES;
    if (error == 0) error = read_target(target, loaded_problems);
    if (error == 0) loaded_state = state_of(target);
    close_target(target);
    if (error != 0) {
        loaded_problems.clear();
        return LoadResult::CANNOT_OPEN;
    }
    fill_library(loaded_problems);
    return LoadResult::OK;
}

LoadResult load_library_from(std::string_view path) {
    clear_problems();
    int fd = open(std::string(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? LoadResult::OK : LoadResult::CANNOT_OPEN;
    struct stat info;
    Problems problems;
    bool read = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && read_problems(fd, problems);
    close(fd);
    if (!read) return LoadResult::CANNOT_OPEN;
    fill_library(problems);
    return LoadResult::OK;
}

void forget_loaded_file() {
    loaded_state = FileState{};
    loaded_problems.clear();
}

SaveResult save_library() {
    // The open problem (the last one, without a record) is not saved.
    int count = library.problem_count;
    if (count > 0 && library.problems[count].record == 0) --count;
    Problems ours(library.problems + 1, library.problems + 1 + count);

    // The folder is locked, then what is there now is looked at: a link
    // that appeared before the lock was taken is judged afresh, and no link
    // is followed after that (the file is opened without following one and
    // the new file renamed onto the name itself).
    Target target;
    int error = 0;
    for (int attempt = 0;; ++attempt) {
        error = find_target(target);
        if (error != 0) break;
        lock_folder(target);
        if (fstatat(target.dir_fd, target.name.c_str(), &target.info, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(target.info.st_mode) && !target.untrusted_link) {
                if (attempt < 3) continue;
                error = ELOOP;
            }
            target.exists = !S_ISLNK(target.info.st_mode);
        } else if (errno == ENOENT) {
            target.exists = false;
        } else {
            error = errno;
        }
        break;
    }
    Problems theirs;
    if (error == 0) {
        remove_dead_temporaries(target);
        error = read_target(target, theirs);
    }

    Problems saved;
    if (error == 0) {
        // Another game saved since this run read the file: merge, and when
        // this run brings nothing new, leave the file as the other left it.
        // A file that is gone or holds no problem now is no reason to drop
        // any: the library is written whole.
        bool changed =
            !theirs.empty() && (!same_state(state_of(target), loaded_state) || !same_problems(theirs, loaded_problems));
        saved = changed ? merge(loaded_problems, ours, theirs) : ours;
        if (!changed || !same_problems(saved, theirs)) {
            error = replace_file(target, file_contents(saved));
            if (error == 0) {
                target.exists = fstatat(target.dir_fd, target.name.c_str(), &target.info, AT_SYMLINK_NOFOLLOW) == 0;
            }
        }
    }
    FileState saved_state = state_of(target);
    close_target(target);  // and the lock with it

    SaveResult result = error == 0 ? SaveResult::OK : result_of_errno(error);
    if (result == SaveResult::OK) {
        fill_library(saved);
        if (library.current_problem > library.problem_count) library.current_problem = library.problem_count;
        loaded_problems = saved;
        loaded_state = saved_state;
    }
    return result;
}

std::string_view load_error_text() { return TEXT_LOAD_ERROR; }

std::string_view save_error_text(SaveResult result) {
    switch (result) {
        case SaveResult::OK: return {};
        case SaveResult::PATH_NOT_FOUND: return TEXT_PATH_NOT_FOUND;
        case SaveResult::TOO_MANY_FILES: return TEXT_TOO_MANY_FILES;
        case SaveResult::CREATE_FAILED: return TEXT_CREATE_FAILED;
    }
    return TEXT_CREATE_FAILED;
}

}  // namespace kel
