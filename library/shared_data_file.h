// The library everyone on the machine shares, where the build names one
// (for example /var/games/kel/KEL.DAT, a file only the games group may
// write). Installed set-group-id, the program opens it for reading and
// writing with that group first thing, then gives the group up for good;
// the game reads and saves the shared library through that descriptor
// alone, so no path the player gives, and no KEL.DAT of the current
// folder, is ever opened with the group. A KEL.DAT in the current folder
// is the player's own library and is used instead, as it always was.
#pragma once

#include <string>
#include <string_view>

namespace kel {

struct SharedDataFile {
    std::string path;    // empty: the build names no shared library
    int fd = -1;         // open for reading and writing, or -1
    int open_error = 0;  // why it could not be opened (an errno), or 0
};
extern SharedDataFile shared_data_file;

// Opens `path` (empty: none) for reading and writing with the privileges
// the program was started with, then gives up a group it was started with
// (real, effective and saved) and checks that it cannot be had back. False
// when the group could not be given up for good: the program must not go
// on. The descriptor is kept above standard error and closed on exec.
bool open_shared_data_file(std::string_view path);

// Does a start in the current folder use the shared library? Only when it
// could be opened and the folder holds no KEL.DAT (of any kind) of its own.
bool shared_data_file_in_use();

// The descriptor is given up: the current folder's own KEL.DAT is used.
void close_shared_data_file();

// For --version and --help: which library a start here would use, one
// line, or nothing when the build names no shared library.
std::string library_in_use_text();

}  // namespace kel
