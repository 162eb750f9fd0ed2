// Reading and writing one file that several programs share, so that a
// reader always finds a whole file: the file found through its folder (and
// the links that may be followed), the folder lock that writers take turns
// by, the temporary files of a replacing write, the replace itself, and
// the write in place for a folder that forbids new files. Bytes in, bytes
// out: nothing here knows what the file holds.
//
// The end-of-file mark 0x1A: a file whose first byte is not 0x1A ends at
// its first 0x1A; a file whose first byte is 0x1A holds what follows its
// last 0x1A. The write in place keeps a copy of the old text behind such a
// mark until the new text is whole, and the reader honours both rules.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace kel {

// A file as it was seen, to tell whether anyone has written it since.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
};
bool same_identity(const FileIdentity& a, const FileIdentity& b);
FileIdentity identity_of(const struct stat& info);

// The file as a name inside an open folder: the name itself, or the file
// its chain of links ends at (which need not exist yet). Every step is
// taken relative to the folder's descriptor and without following a link
// again, so the file found is the file used.
struct FileTarget {
    int dir_fd = -1;
    std::string name;
    bool exists = false;
    struct stat info {};  // of the file, when it exists
};

// Finds the file `name` of the current folder. 0, or the errno of the step
// that failed. A link in a folder that others may write (group or world,
// sticky or not) is followed only when the player or the folder's owner
// owns it; any other gives EACCES.
int find_file_target(FileTarget& target, std::string_view name);
void close_file_target(FileTarget& target);  // and the folder lock with it

// Looks at the name again (after waiting for the lock): 0, ELOOP when it
// has become a link meanwhile (find it again), or an errno.
int refresh_file_target(FileTarget& target);

// How a file is read: its bytes go to `sink`, chunk by chunk; while
// `may_skip` (when set) says so, a hole of a sparse file is passed over
// unread. A link at the name itself is followed only with `follow_link`
// (a path the user gave).
struct FileReading {
    std::function<void(std::string_view)> sink;
    std::function<bool()> may_skip;
    bool follow_link = false;
};

// Reads the file; `identity` is the file as it was when the reading began.
// 0 (also when there is no file: nothing read), EISDIR for what is not a
// regular file, or an errno.
int read_file_target(const FileTarget& target, const FileReading& reading, FileIdentity& identity);

// How a lock wait ends early.
struct LockWait {
    int wake_fd = -1;                  // readable once a stop came in
    bool (*stop_pending)() = nullptr;  // a stop came in: give up within STOP_GRACE_SECONDS
    void (*on_slow)() = nullptr;       // called once, when the lock has not come within a second
    int limit_seconds = -1;            // give up after this long (-1: never)
};
constexpr int STOP_GRACE_SECONDS = 9;

// Takes the lock on the target's folder (exclusive, or shared for
// reading), waiting as long as another holds it. 0, ETIMEDOUT when the
// wait was given up, or the errno of a file system without locks. Held
// until close_file_target.
int lock_target_folder(const FileTarget& target, bool shared, const LockWait& wait);

// Removes what saves that died left beside the target: files named like
// its temporaries that no live writer holds locked, whatever their mode.
// Only under the folder lock.
void remove_dead_temporaries(const FileTarget& target);

// Is a write here sure to fail? A read-only file system, a file the player
// may not write, or no file and a folder that takes no new one.
bool write_sure_to_fail(const FileTarget& target);

// Writes `bytes` as the target's new contents, under the folder lock:
// into a temporary file beside it, renamed over it once whole on disk; in
// a folder that forbids new files, into the file itself (see
// write_in_place). `expected` is the file the bytes were made from: when
// the file on disk is another one by the time it would be replaced, ESTALE
// and nothing is written (read and merge again). 0 or an errno.
int replace_file(FileTarget& target, std::string_view bytes, const FileIdentity& expected);

// Tests: each step of a write that changes the disk (making, writing,
// syncing, renaming, removing, truncating a file, setting its mode) first
// calls `hook` with its number, counting from 1; a hook may end the
// process there, or return an errno to make the step fail (0: go on).
// `write_limit` cuts every write to that many bytes; `in_place_only`
// takes the write in place as if the folder forbade new files.
struct WriteTesting {
    int (*hook)(int step) = nullptr;
    std::size_t write_limit = 0;
    bool in_place_only = false;
    int steps = 0;
};
extern WriteTesting write_testing;

}  // namespace kel
