// The file a save writes, found through its folder: the name itself, or
// the file its chain of links ends at, which links may be followed, how
// the file is read, and whether a write there is sure to fail.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// The file as a name inside an open folder (which need not exist yet).
// Every step is taken relative to the folder's descriptor and without
// following a link again, so the file found is the file used.
struct FileTarget {
    int dir_fd = -1;
    std::string name;
    bool exists = false;
    struct stat info {};  // of the file, when it exists
    int lock_fd = -1;     // the lock held on it (file_lock), or -1
};

// Finds the file `name` of the current folder. 0, or the errno of the step
// that failed. The folders of the path are opened one by one, never
// through a link that was not looked at. A link (the name itself, or a
// folder on the way) is followed only when nobody else could have made or
// moved it: the player (or root) owns it and the folder that holds it,
// and no other user may write that folder (by group or by all, sticky or
// not); any other gives EACCES.
int find_file_target(FileTarget& target, std::string_view name);
void close_file_target(FileTarget& target);  // and the lock with it

// The files a save makes beside the target: its name, an infix (".new-",
// ".stash-") and SIBLING_SUFFIX letters or digits chosen at random.
constexpr std::size_t SIBLING_SUFFIX = 6;
bool is_sibling_name(std::string_view entry, std::string_view name, std::string_view infix);
std::string random_sibling_name(std::string_view name, std::string_view infix);
// The names of that form in the target's folder, read through a descriptor
// of its own (a dup would share, and move, the folder's place in a listing).
std::vector<std::string> sibling_names(const FileTarget& target, std::string_view infix);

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
// The same for a file already open, read from its start.
int read_descriptor(int fd, const FileReading& reading, FileIdentity& identity);

// May the player write the file? The kernel's answer for an ordinary
// user; for the superuser, who may write anything, the answer the mode
// bits would give an ordinary user, so a write-protected file stays
// protected.
bool may_write(const FileTarget& target);

// Is a write here sure to fail? A read-only file system, a file the player
// may not write, or no file and a folder that takes no new one.
bool write_sure_to_fail(const FileTarget& target);

}  // namespace kel
