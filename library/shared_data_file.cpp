#include "library/shared_data_file.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "library/data_file.h"
#include "terminal/escaped_text.h"

namespace kel {

SharedDataFile shared_data_file;

namespace {

// The file itself, never a link, and only a regular file (a FIFO would
// hang the open without O_NONBLOCK). The descriptor ends up above
// standard error, so that no write meant for the terminal can reach it.
int open_shared(const std::string& path, int& error) {
    error = 0;
    int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) error = errno;
    else if (!S_ISREG(info.st_mode)) error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    if (error != 0) {
        close(fd);
        return -1;
    }
    if (fd <= STDERR_FILENO) {
        int high = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        if (high < 0) error = errno;
        close(fd);
        fd = high;
    }
    return fd;
}

// The group the program was started with, given up: real, effective and
// saved become the player's own, and it must not come back. A superuser
// may take any group anyway, so for them the check is that all three
// are the real one.
bool give_up_group(gid_t started_with) {
    const gid_t own = getgid();
    if (setresgid(own, own, own) != 0) return false;
    gid_t real = 0, effective = 0, saved = 0;
    if (getresgid(&real, &effective, &saved) != 0 || real != own || effective != own || saved != own) return false;
    if (geteuid() != 0 && (setegid(started_with) == 0 || getegid() != own)) return false;
    return true;
}

}  // namespace

bool open_shared_data_file(std::string_view path) {
    close_shared_data_file();
    shared_data_file = SharedDataFile{};
    shared_data_file.path = std::string(path);
    const gid_t started_with = getegid();
    const bool with_group = started_with != getgid();
    if (!shared_data_file.path.empty()) shared_data_file.fd = open_shared(shared_data_file.path, shared_data_file.open_error);
    if (!with_group) return true;
    if (!give_up_group(started_with)) {
        close_shared_data_file();
        return false;
    }
    // The descriptor writes what the player may not: no one may trace the
    // game or read its descriptors through /proc, whatever the system's
    // default for a program that gave up a privilege.
    if (shared_data_file.fd >= 0 && prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0) {
        close_shared_data_file();
        shared_data_file.open_error = EPERM;
    }
    return true;
}

bool shared_data_file_in_use() {
    if (shared_data_file.fd < 0) return false;
    struct stat info;
    // Whatever stands under the name (a link too) is the folder's own; a
    // folder that cannot be looked into is judged by the load as before.
    return fstatat(AT_FDCWD, std::string(DATA_FILE_NAME).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

void close_shared_data_file() {
    if (shared_data_file.fd >= 0) close(shared_data_file.fd);
    shared_data_file.fd = -1;
}

std::string library_in_use_text() {
    if (shared_data_file.path.empty()) return {};
    const std::string shared = escaped_text(shared_data_file.path);
    if (shared_data_file_in_use()) return "Library: " + shared + ", shared by everyone on this machine\n";
    if (shared_data_file.fd >= 0) return "Library: ./KEL.DAT, this folder's own (the shared one: " + shared + ")\n";
    return "Library: ./KEL.DAT; the shared one, " + shared + ", cannot be opened:\n  " +
        std::strerror(shared_data_file.open_error) + "\n";
}

}  // namespace kel
