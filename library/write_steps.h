// The steps of a write that change the disk (making, writing, syncing,
// renaming, removing, truncating a file, setting its mode), each offered
// first to a test's hook, so that a test can stop a save at any of them.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace kel {

// Tests: each step first calls `hook` with its number, counting from 1; a
// hook may end the process there, or return an errno to make the step
// fail (0: go on). `synced` is told of every sync that succeeded (of a
// file or of a folder), so that a test can keep what a power cut would
// leave. `write_limit` cuts every write to that many bytes;
// `in_place_only` takes the write in place as if the folder forbade new
// files.
struct WriteTesting {
    int (*hook)(int step) = nullptr;
    void (*synced)(int fd) = nullptr;
    std::size_t write_limit = 0;
    bool in_place_only = false;
    int steps = 0;
};
extern WriteTesting write_testing;

// 0 to go on, or the errno the step fails with (a test's hook).
int next_step();

// Every byte at `offset` (or, when offset < 0, at the file position),
// going on after an interruption and a short write. 0 or an errno.
int write_bytes(int fd, std::string_view bytes, off_t offset = -1);
int sync_file(int fd);  // a file's data, or a folder's entries
int truncate_file(int fd, off_t size);
int remove_entry(int dir_fd, const std::string& name);

}  // namespace kel
