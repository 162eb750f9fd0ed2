// The save, step by step. The bytes are record_format's, the merge
// library_merge's, the safe writing that of file_target, file_lock,
// replace_write and in_place_write.
//
//  0. Before the lock: a run that changed nothing, with the file still
//     the one it read and no records put aside beside it, writes nothing.
//  1. Lock: the lock file beside KEL.DAT, exclusive (file_lock). A save
//     waits for it as long as another game holds it; a stop signal ends
//     the wait within STOP_GRACE_SECONDS, and this run's records are then
//     put aside beside KEL.DAT without the lock (stash_file). The load
//     takes the lock shared, and reads all the same after
//     LOAD_LOCK_SECONDS (a save held up that long has been stopped, and
//     writes nothing meanwhile).
//  2. Look: the name is looked at again under the lock; a link that came
//     meanwhile is judged afresh (file_target: ELOOP, find it again).
//  3. Clean up: temporaries of saves that died go (replace_write).
//  4. Read: the file as it is now, by the real reader, and the records
//     put aside by saves that gave up.
//  5. Merge: the three versions (what this run read, what it holds, what
//     the file holds now, with what was put aside merged in first).
//  6. Skip when equal: a file that holds the merge already is not written.
//  7. Replace (a temporary renamed over the file, checked just before to
//     be still the file that was read: ESTALE, merge again), or, in a
//     folder that takes no new file, write in place (in_place_write).
//  8. Sync: the temporary before the rename, the folder after it (the
//     write in place syncs at each of its steps); then what was put aside
//     goes.
//
// The shared library (shared_data_file) takes the same steps through the
// descriptor opened at the start: its lock is on the file itself, it is
// always written in place, and nothing is ever made beside it (no lock
// file, no temporary, no records put aside).
//
// Promises: a reader finds the old library or the new at every moment,
// also after a kill or a power cut at any step; no save writes without
// the lock; a save that says it saved has the new library on disk; a file
// changed under the save by a program that takes no lock is merged again
// (ESTALE), never written over; a line the reader could not hold is never
// dropped by a write (the save fails instead).
#include "library/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "library/file_lock.h"
#include "library/file_target.h"
#include "library/in_place_write.h"
#include "library/library.h"
#include "library/library_merge.h"
#include "library/record_format.h"
#include "library/replace_write.h"
#include "library/shared_data_file.h"
#include "library/stash_file.h"
#include "terminal/stop_signals.h"
#include "terminal/texts.h"

namespace kel {

namespace {

using Problems = std::vector<Problem>;

// What this run read at start-up: the problems (the base of the merge) and
// the file they came from.
Problems loaded_problems;
FileIdentity loaded_identity;
bool sure_to_fail = false;
bool using_shared = false;  // the library read is the shared one (its descriptor)
int not_kept = 0;
void (*wait_notice)() = nullptr;

// A reader waits this long for a save under way, then reads all the same:
// a save held up that long has been stopped, and writes nothing meanwhile.
constexpr int LOAD_LOCK_SECONDS = 5;
// A save that finds the file changed under it (by a program that takes no
// lock) merges again, this many times at most.
constexpr int SAVE_ATTEMPTS = 8;

SaveResult result_of_errno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR: return SaveResult::PATH_NOT_FOUND;
        case EMFILE:
        case ENFILE: return SaveResult::TOO_MANY_FILES;
        default: return SaveResult::CREATE_FAILED;
    }
}

LoadResult load_result_of_errno(int error) {
    return error == EMFILE || error == ENFILE ? LoadResult::TOO_MANY_FILES : LoadResult::CANNOT_OPEN;
}

// A stop signal ends the wait for the lock: a save's within the grace, a
// load's at once (the game is ending: what it reads changes nothing). A
// save's wait is told to the player after a second.
LockWait lock_wait(bool saving) {
    LockWait wait;
    wait.wake_fd = stop_wake_fd();
    wait.stop_pending = stop_signal_pending;
    if (saving) {
        wait.on_slow = wait_notice;
    } else {
        wait.limit_seconds = LOAD_LOCK_SECONDS;
        wait.stop_grace_seconds = 0;
    }
    return wait;
}

// How the real reader takes in the file's bytes.
FileReading reading_into(DataFileParser& parser) {
    FileReading reading;
    reading.sink = [&parser](std::string_view bytes) { parse_data_chunk(parser, bytes); };
    reading.may_skip = [&parser] { return parser_passes_over_line(parser); };
    return reading;
}

int read_contents(const FileTarget& target, DataFileContents& contents, FileIdentity& identity,
                  bool follow_link = false) {
    DataFileParser parser;
    FileReading reading = reading_into(parser);
    reading.follow_link = follow_link;
    int error = read_file_target(target, reading, identity);
    contents = finish_data_parse(parser);
    return error;
}

// The shared library, read through its descriptor.
int read_shared_contents(DataFileContents& contents, FileIdentity& identity) {
    DataFileParser parser;
    int error = read_descriptor(shared_data_file.fd, reading_into(parser), identity);
    contents = finish_data_parse(parser);
    return error;
}


bool same_problems(const Problems& a, const Problems& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same_problem(a[i], b[i])) return false;
    return true;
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

FileIdentity identity_now(const FileTarget& target) {
    return target.exists ? identity_of(target.info) : FileIdentity{};
}

// One attempt at the save, under the lock: what the file holds now merged
// with this run's, written unless it is what the file holds already. 0,
// ESTALE or ELOOP to try again, or an errno.
int save_under_lock(FileTarget& target, const Problems& ours, MergeResult& merged, FileIdentity& saved) {
    if (int error = lock_target(target, false, lock_wait(true))) return error;
    // What is there now is looked at again: a link that appeared while
    // waiting is judged afresh.
    if (int error = refresh_file_target(target)) return error;
    remove_dead_temporaries(target);
    DataFileContents theirs;
    FileIdentity identity;
    if (int error = read_contents(target, theirs, identity)) return error;
    // The records that saves which had to give up put aside come first, as
    // if those saves had been made before this one.
    const std::vector<Stash> stashes = read_stashes(target);
    Problems now = theirs.problems;
    for (const Stash& stash : stashes) now = merge_libraries(stash.base, stash.ours, now).problems;
    merged = merge_libraries(loaded_problems, ours, now);
    if (identity.exists && same_problems(merged.problems, theirs.problems)) {
        saved = identity;  // the file holds all of it already
        remove_stashes(target, stashes);
        return 0;
    }
    // Lines the reader could not hold would be lost by writing the file
    // anew: it is left as it is, and the save fails.
    if (theirs.kept_lost != 0) return EFBIG;
    if (int error = replace_file(target, format_data_file(merged.problems, theirs.kept), identity)) {
        // A new file with no problem in it is a courtesy, not a save: a
        // folder that takes no file loses nothing by refusing it.
        if (!identity.exists && merged.problems.empty() && (error == EACCES || error == EPERM || error == EROFS)) {
            saved = FileIdentity{};
            return 0;
        }
        return error;
    }
    remove_stashes(target, stashes);
    if (int error = refresh_file_target(target)) return error;
    saved = identity_now(target);
    return 0;
}

// The shared library's save: the same steps through its descriptor, under
// the lock of the file itself, always written in place, so that nothing
// is ever made in its folder. 0, ESTALE to try again, or an errno.
int save_shared_under_lock(const Problems& ours, MergeResult& merged, FileIdentity& saved) {
    const int fd = shared_data_file.fd;
    DataFileContents theirs;
    FileIdentity identity;
    if (int error = read_shared_contents(theirs, identity)) return error;
    merged = merge_libraries(loaded_problems, ours, theirs.problems);
    if (same_problems(merged.problems, theirs.problems)) {
        saved = identity;  // the file holds all of it already
        return 0;
    }
    if (theirs.kept_lost != 0) return EFBIG;
    if (int error = write_in_place_descriptor(fd, format_data_file(merged.problems, theirs.kept), identity))
        return error;
    struct stat info;
    if (fstat(fd, &info) != 0) return errno;
    saved = identity_of(info);
    return 0;
}

int save_shared(const Problems& ours, MergeResult& merged, FileIdentity& saved) {
    const int fd = shared_data_file.fd;
    struct stat info;
    if (fstat(fd, &info) != 0) return errno;
    // A file taken away meanwhile (an editor that wrote a new one) would
    // take the records with it: the save fails instead.
    if (info.st_nlink == 0) return ENOENT;
    // Nothing changed in this run and the file is the one it read.
    if (same_problems(ours, loaded_problems) && same_identity(identity_of(info), loaded_identity)) {
        merged.problems = ours;
        saved = loaded_identity;
        return 0;
    }
    int error = lock_descriptor(fd, false, lock_wait(true));
    for (int attempt = 0; error == 0 && attempt < SAVE_ATTEMPTS; ++attempt) {
        error = save_shared_under_lock(ours, merged, saved);
        if (error != ESTALE) break;
    }
    unlock_descriptor(fd);
    return error;
}

}  // namespace

namespace {

LoadResult load_shared_library() {
    const int fd = shared_data_file.fd;
    // Not while a save is under way, as far as the wait allows.
    const int lock_error = lock_descriptor(fd, true, lock_wait(false));
    DataFileContents contents;
    const int error = read_shared_contents(contents, loaded_identity);
    unlock_descriptor(fd);
    if (error != 0) {
        forget_loaded_file();
        return load_result_of_errno(error);
    }
    using_shared = true;
    // A file system that gives no lock, or a line the reader could not
    // hold: no save can succeed.
    sure_to_fail = (lock_error != 0 && lock_error != ETIMEDOUT) || contents.kept_lost != 0;
    loaded_problems = std::move(contents.problems);
    fill_library(loaded_problems);
    return LoadResult::OK;
}

}  // namespace

LoadResult load_library() {
    clear_problems();
    forget_loaded_file();
    sure_to_fail = false;
    using_shared = false;
    if (shared_data_file_in_use()) return load_shared_library();
    // The folder's own KEL.DAT: the shared library's descriptor is not kept.
    close_shared_data_file();
    FileTarget target;
    int error = find_file_target(target, DATA_FILE_NAME);
    // A link into a folder that does not exist is no file yet, and no
    // save can make one there.
    bool no_file = error == ENOENT || error == ENOTDIR;
    DataFileContents contents;
    int lock_error = 0;
    if (error == 0) {
        if (target.exists) {
            // Not while a save is under way, as far as the wait allows.
            lock_target(target, true, lock_wait(false));
            error = read_contents(target, contents, loaded_identity);
        }
        // Whether a save here can have its lock at all.
        lock_error = lock_unavailable(target);
    }
    // Told at the start rather than found at the exit: a folder or file
    // that takes no write, a lock this file system does not give, a line
    // the reader could not hold (writing the file anew would lose it).
    if (error == 0)
        sure_to_fail = write_sure_to_fail(target) || lock_error != 0 || contents.kept_lost != 0;
    close_file_target(target);
    if (no_file) {
        sure_to_fail = true;
        return LoadResult::OK;
    }
    if (error != 0) {
        forget_loaded_file();
        return load_result_of_errno(error);
    }
    loaded_problems = std::move(contents.problems);
    fill_library(loaded_problems);
    return LoadResult::OK;
}

LoadResult load_library_from(std::string_view path) {
    clear_problems();
    FileTarget target;
    target.dir_fd = AT_FDCWD;
    target.name = std::string(path);
    target.exists = true;
    DataFileContents contents;
    FileIdentity identity;
    int error = read_contents(target, contents, identity, true);
    if (error == ENOENT) return LoadResult::OK;
    if (error != 0) return load_result_of_errno(error);
    fill_library(contents.problems);
    return LoadResult::OK;
}

void forget_loaded_file() {
    loaded_identity = FileIdentity{};
    loaded_problems.clear();
    not_kept = 0;
}

bool save_sure_to_fail() { return sure_to_fail; }

int problems_not_kept() { return not_kept; }

void set_save_wait_notice(void (*notice)()) { wait_notice = notice; }

SaveResult save_library() {
    not_kept = 0;
    // The open problem (the last one, without a record) is not saved.
    int count = library.problem_count;
    if (count > 0 && library.problems[count].record == 0) --count;
    Problems ours(library.problems + 1, library.problems + 1 + count);

    FileTarget target;
    MergeResult merged;
    FileIdentity saved;
    int error = 0;
    // The shared library has no room for records put aside: a stop that
    // ends the wait for its lock fails the save.
    if (using_shared) error = save_shared(ours, merged, saved);
    for (int attempt = 0; !using_shared && attempt < SAVE_ATTEMPTS; ++attempt) {
        error = find_file_target(target, DATA_FILE_NAME);
        if (error != 0) break;
        // Nothing changed in this run and the file is the one it read:
        // nothing is written, so nothing the reader could not show is lost.
        if (loaded_identity.exists && same_problems(ours, loaded_problems) &&
            same_identity(identity_now(target), loaded_identity) && !stash_waiting(target)) {
            merged.problems = ours;
            saved = loaded_identity;
            break;
        }
        error = save_under_lock(target, ours, merged, saved);
        if (error != ESTALE && error != ELOOP) break;
        close_file_target(target);
    }
    // A stop came while another game held the lock: this run's records
    // are put aside for the next save, instead of being lost.
    if (error == ETIMEDOUT && !using_shared) {
        error = write_stash(target, ours, loaded_problems);
        close_file_target(target);
        return error == 0 ? SaveResult::SET_ASIDE : result_of_errno(error);
    }
    close_file_target(target);  // and the lock with it
    if (error != 0) return result_of_errno(error);

    fill_library(merged.problems);
    if (library.current_problem > library.problem_count) library.current_problem = library.problem_count;
    loaded_problems = std::move(merged.problems);
    loaded_identity = saved;
    not_kept = merged.not_kept;
    return SaveResult::OK;
}

std::string_view load_error_text(LoadResult result) {
    return result == LoadResult::TOO_MANY_FILES ? shown(TEXT_TOO_MANY_FILES) : shown(TEXT_LOAD_ERROR);
}

std::string_view save_error_text(SaveResult result) {
    switch (result) {
        case SaveResult::OK:
        case SaveResult::SET_ASIDE: return {};
        case SaveResult::PATH_NOT_FOUND: return shown(TEXT_PATH_NOT_FOUND);
        case SaveResult::TOO_MANY_FILES: return shown(TEXT_TOO_MANY_FILES);
        case SaveResult::CREATE_FAILED: return shown(TEXT_CREATE_FAILED);
    }
    return shown(TEXT_CREATE_FAILED);
}

}  // namespace kel
