// The lock that the saves of one file take turns by. It is a byte-range
// lock (fcntl, held by the open file) on a lock file beside the file, its
// name and LOCK_SUFFIX, opened for reading and writing: a network file
// system carries such a lock to its server, where a lock on the folder
// would need a folder open for writing. The lock file is made by the
// first save and never removed, so every game locks the same file. Where
// there is no lock file and none can be made (a folder that takes no new
// file, where a save can only write the file in place), the file itself
// is locked. Writers take the lock exclusive, readers shared.
#pragma once

#include <string_view>

#include "library/file_target.h"

namespace kel {

constexpr std::string_view LOCK_SUFFIX = ".lock";

constexpr int STOP_GRACE_SECONDS = 9;

// How a lock wait ends early. Its times are on the wait clock.
struct LockWait {
    int wake_fd = -1;                               // readable once a stop came in
    bool (*stop_pending)() = nullptr;               // a stop came in: give up within stop_grace_seconds
    int stop_grace_seconds = STOP_GRACE_SECONDS;    // 0: give up at once
    void (*on_slow)() = nullptr;                    // called once, when the lock has not come within a second
    int limit_seconds = -1;                         // give up after this long (-1: never)
};

// Takes the lock on `fd` (exclusive, or shared), waiting as long as
// another holds it. 0, ETIMEDOUT when the wait was given up, or the errno
// of a file system that takes no lock (ENOLCK, EOPNOTSUPP, ...; EBADF for
// an exclusive lock on a descriptor not open for writing).
int lock_descriptor(int fd, bool shared, const LockWait& wait);
// Gives the lock taken on `fd` back, the descriptor kept open.
void unlock_descriptor(int fd);

// Takes the lock of the target (see above), held until
// close_file_target. The same results. A reader finds no lock file where
// no save has been: it then locks the file itself.
int lock_target(FileTarget& target, bool shared, const LockWait& wait);

// For the start-up check: 0 when a save here can take its lock (also when
// another game holds it just now), else the errno that says it never can
// (ENOLCK, EOPNOTSUPP, a lock file the player may not open for writing).
// May make the lock file, as the save would.
int lock_unavailable(const FileTarget& target);

// A lock on a file that tells its writer is alive (a temporary file), and
// the test of it by another: true when nobody holds one.
int hold_file(int fd);
bool nobody_holds(int fd);

}  // namespace kel
