#include "library/in_place_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "library/write_steps.h"

namespace kel {

namespace {

constexpr char END_OF_FILE_MARK = '\x1a';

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
    // An empty text needs no copy: an empty file holds it too. (Whether
    // the cut is on disk yet does not matter: the file reads as the empty
    // text either way, and the caller's next sync takes it there.)
    if (length == 0) return truncate_file(fd, 0);
    char first = '\0';
    if (int error = read_byte(fd, copy_at, first)) return error;
    if (int error = copy_within(fd, copy_at + 1, 1, length - 1)) return error;
    if (length < copy_at - 1)
        if (int error = write_bytes(fd, std::string_view(&END_OF_FILE_MARK, 1), length)) return error;
    if (int error = sync_file(fd)) return error;
    if (int error = write_bytes(fd, std::string_view(&first, 1), 0)) return error;
    return sync_file(fd);
}

}  // namespace

// The folder forbids a new file but the file may be written: the new text
// goes into the file itself, so that it reads as the old text (O) or the
// new (N) at every point it can be stopped, and as O after a failed write.
// With J = max(len O, len N) + 1:
//   1. behind O a mark (synced first where there was none), then a mark
//      at J - 1 and a copy of O from J (the file still ends at the first
//      mark, after O); synced;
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
// failed step up to 4 the mark goes back to byte 0, then the front from
// the copy, and the error is returned; after step 4 nothing fails.
// Every name of a file with several links sees the new text.
int write_in_place_descriptor(int fd, std::string_view text, const FileIdentity& expected) {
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
        return error;
    }
    if (error != 0) return error;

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

    // 1. The copy of O behind the marks. A mark that ends O first, on disk
    // before anything is written behind it (the disk may write the rest
    // first), where the file has none there yet.
    if (error == 0 && layout.size == old_length) {
        error = write_bytes(fd, std::string_view(&END_OF_FILE_MARK, 1), old_length);
        if (error == 0) error = sync_file(fd);
    }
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
        // The file reads as O as long as its byte 0 is the mark: the mark
        // goes back first (byte 0 may hold N's first byte by now) and is on
        // disk before the front goes back from the copy, where the disk
        // still takes it.
        if (write_bytes(fd, std::string_view(&END_OF_FILE_MARK, 1), 0) == 0 && sync_file(fd) == 0 &&
            front_from_copy(fd, copy_at, old_length) == 0) {
            // O reads whole with the copy behind it or without.
            [[maybe_unused]] int ignored = truncate_file(fd, old_length);
        }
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
