#include "library/in_place_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "library/text_mark.h"
#include "library/write_steps.h"

namespace kel {

namespace {

// Where the text of a file lies, by text_mark's rules.
struct Layout {
    off_t size = 0;
    bool front_marked = false;
    bool marked_text = false;  // front marked, and the text follows a whole TEXT_MARK
    off_t text_start = 0;
    off_t text_length = 0;
};

int scan_layout(int fd, Layout& layout) {
    struct stat info;
    if (fstat(fd, &info) != 0) return errno;
    layout = Layout{};
    layout.size = info.st_size;
    TextScan scan;
    TextSink sink;
    sink.text = [](void*, std::string_view) {};
    sink.restart = [](void*) {};
    std::vector<char> buffer(65536);
    for (off_t at = 0; at < layout.size && !scan.ended;) {
        ssize_t n = pread(fd, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        scan_text(scan, std::string_view(buffer.data(), static_cast<std::size_t>(n)), sink);
        at += n;
    }
    finish_text(scan, sink);
    layout.front_marked = scan.front_marked;
    layout.marked_text = scan.mark_seen;
    layout.text_start = static_cast<off_t>(scan.text_begin);
    layout.text_length = static_cast<off_t>(scan.text_end - scan.text_begin);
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

int write_synced(int fd, std::string_view bytes, off_t at) {
    if (int error = write_bytes(fd, bytes, at)) return error;
    return sync_file(fd);
}

// 1. A copy of the old text O (at the front, `length` bytes) at
// `copy_at`, behind a TEXT_MARK at `mark_at`, while the file reads as O
// throughout: O ends at its first mark, which goes on disk first where
// there is none (a disk may write what follows before it).
int copy_behind_mark(int fd, const Layout& layout, off_t mark_at, off_t copy_at) {
    const off_t length = layout.text_length;
    if (layout.size == length)
        if (int error = write_synced(fd, TEXT_MARK, length)) return error;
    if (int error = copy_within(fd, 0, copy_at, length)) return error;
    if (int error = write_bytes(fd, TEXT_MARK, mark_at)) return error;
    if (int error = truncate_file(fd, copy_at + length)) return error;
    return sync_file(fd);
}

// A front-marked file's text T back at the front, ended by a mark, while
// the file reads as T throughout (T and its mark fit before the mark in
// front of T's copy).
int front_from_copy(int fd, const Layout& layout) {
    const off_t length = layout.text_length;
    if (length == 0) return truncate_file(fd, 0);  // an empty file reads as T too
    char first = '\0';
    ssize_t n;
    do n = pread(fd, &first, 1, layout.text_start);
    while (n < 0 && errno == EINTR);
    if (n != 1) return n < 0 ? errno : EIO;
    if (int error = copy_within(fd, layout.text_start + 1, 1, length - 1)) return error;
    if (int error = write_synced(fd, TEXT_MARK, length)) return error;
    return write_synced(fd, std::string_view(&first, 1), 0);
}

// A front-marked file made ready for the new text N: its text T stays
// where it is as the copy of the old text when N and its mark fit before
// T's mark, and goes back to the front otherwise. The lone Ctrl-Z before T
// in the older form first becomes a whole mark, its last byte.
int settle_front(int fd, Layout& layout, off_t new_length) {
    const auto mark = static_cast<off_t>(TEXT_MARK.size());
    const off_t room = layout.text_start - mark;  // where T's mark begins
    if (room < 0 && layout.text_length > 0) return EILSEQ;
    if (!layout.marked_text && layout.text_length > 0) {
        if (int error = write_synced(fd, TEXT_MARK.substr(0, TEXT_MARK.size() - 1), room)) return error;
        layout.marked_text = true;
    }
    if (new_length + mark <= room) return 0;
    // A file made by hand may hold its text where it cannot be moved: it
    // is left as it is.
    if (layout.text_length > 0 && layout.text_length + mark > room) return EILSEQ;
    if (int error = front_from_copy(fd, layout)) return error;
    return scan_layout(fd, layout);
}

}  // namespace

// The folder forbids a new file but the file may be written: the new text
// goes into the file itself, so that it reads as the old text (O) or the
// new (N) at every point it can be stopped, and as O after a failed write.
// With K = max(len O, len N) + the mark's length, and the copy at J = K +
// the mark's length:
//   1. a mark behind O (synced first where there was none), so that the
//      file still ends there, then a copy of O at J behind a mark at K;
//      synced;
//   2. a Ctrl-Z at byte 0: now the file holds what follows its last mark,
//      the copy of O; synced;
//   3. N from byte 1, ended by a mark; the last mark is still the one
//      before the copy, so the file reads as O; synced;
//   4. the first byte of N at byte 0: the file reads as N up to its first
//      mark (the point of no return); synced;
//   5. the file cut to N, which drops the copy. Cut short here, N still
//      reads whole, and the next write drops the copy.
// A file found with its front marked (a write cut short, or failed, before
// its step 4) holds O behind a mark already: steps 1 and 2 are done where N
// fits before that mark, and O goes back to the front first otherwise
// (settle_front). On a failed step of 2 to 4 the Ctrl-Z goes back to byte
// 0 (the file then reads as the copy of O, and the next write starts from
// there), and the error is returned; after step 4 nothing fails. Every name of a file
// with several links sees the new text.
int write_in_place_descriptor(int fd, std::string_view text, const FileIdentity& expected) {
    struct stat info;
    Layout layout;
    if (fstat(fd, &info) != 0) return errno;
    if (!S_ISREG(info.st_mode)) return EISDIR;
    if (!same_identity(identity_of(info), expected)) return ESTALE;
    if (int error = scan_layout(fd, layout)) return error;
    if (text.empty()) {
        if (int error = truncate_file(fd, 0)) return error;
        return sync_file(fd);
    }
    // The writer's texts begin with their header and hold no Ctrl-Z.
    if (text.front() == FRONT_MARK || text.find(TEXT_MARK) != std::string_view::npos) return EINVAL;

    const auto mark = static_cast<off_t>(TEXT_MARK.size());
    const auto new_length = static_cast<off_t>(text.size());
    if (layout.front_marked)
        if (int error = settle_front(fd, layout, new_length)) return error;

    if (!layout.front_marked) {
        const off_t mark_at = std::max(layout.text_length, new_length) + mark;
        const off_t copy_at = mark_at + mark;
        // Room first, where the file system can reserve it, so a full disk
        // fails before anything is written.
        if (int reserve = next_step()) return reserve;
        if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, copy_at + layout.text_length) != 0 && errno != EOPNOTSUPP &&
            errno != ENOSYS && errno != EINVAL)
            return errno;
        if (int error = copy_behind_mark(fd, layout, mark_at, copy_at)) {
            [[maybe_unused]] int ignored = truncate_file(fd, layout.size);
            return error;
        }
    }

    // 2 to 4: the new text over the old.
    const std::string_view front(&FRONT_MARK, 1);
    int error = layout.front_marked ? 0 : write_synced(fd, front, 0);
    if (error == 0) error = write_bytes(fd, text.substr(1), 1);
    if (error == 0) error = write_synced(fd, TEXT_MARK, new_length);
    if (error == 0) error = write_synced(fd, text.substr(0, 1), 0);
    if (error != 0) {
        // Byte 0 may hold N's first byte by now: the Ctrl-Z goes back, and
        // the file reads as the copy of O.
        if (write_bytes(fd, front, 0) == 0) sync_file(fd);
        return error;
    }

    // 5. The copy goes. N is on disk already: a failure from here on
    // leaves the copy behind N, which the next write drops, and the save
    // stands.
    if (truncate_file(fd, new_length) == 0) sync_file(fd);
    return 0;
}

int write_in_place(const FileTarget& target, std::string_view text, const FileIdentity& expected) {
    int fd = openat(target.dir_fd, target.name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    const int error = write_in_place_descriptor(fd, text, expected);
    // What the write reported is on disk already (synced): a failed close
    // changes nothing of it.
    close(fd);
    return error;
}

}  // namespace kel
