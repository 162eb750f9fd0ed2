/*
 * Every function here asks next_step for leave before its system call and hands a hook's errno
 * back as if that call had failed. They share write_testing, whose counter runs on across calls,
 * so a step's number depends on all the steps before it.
 */
#include "library/write_steps.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kel {

WriteTesting write_testing;

namespace {

std::size_t write_size(std::size_t wanted) {
    return write_testing.write_limit != 0 ? std::min(wanted, write_testing.write_limit) : wanted;
}

}  // namespace

int next_step() {
    ++write_testing.steps;
    return write_testing.hook ? write_testing.hook(write_testing.steps) : 0;
}

int write_bytes(int fd, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        if (int error = next_step()) return error;
        std::size_t size = write_size(bytes.size());
        ssize_t n = offset < 0 ? write(fd, bytes.data(), size) : pwrite(fd, bytes.data(), size, offset);
        // The retry passes next_step again, so an interrupted write counts as one more step.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        // No progress on a non-empty request would loop here forever, so it becomes an error.
        if (n == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(n));
        if (offset >= 0) offset += n;
    }
    return 0;
}

int sync_file(int fd) {
    if (int error = next_step()) return error;
    if (fsync(fd) != 0) return errno;
    if (write_testing.synced) write_testing.synced(fd);
    return 0;
}

int truncate_file(int fd, off_t size) {
    if (int error = next_step()) return error;
    return ftruncate(fd, size) == 0 ? 0 : errno;
}

int remove_entry(int dir_fd, const std::string& name) {
    if (int error = next_step()) return error;
    return unlinkat(dir_fd, name.c_str(), 0) == 0 ? 0 : errno;
}

}  // namespace kel
