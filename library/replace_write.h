// The replacing write: the new text goes into a temporary file beside the
// file, which takes the file's place by a rename once it is whole on
// disk, so that the name holds the old text or the new at every moment.
#pragma once

#include <string_view>

#include "library/file_target.h"

namespace kel {

// Removes what saves that died left beside the target: files named like
// its temporaries that no live writer holds locked, whatever their mode.
// Only under the lock.
void remove_dead_temporaries(const FileTarget& target);

// Writes `bytes` as the target's new contents, under the lock: into a
// temporary file beside it, renamed over it once whole on disk; in a
// folder that forbids new files, into the file itself (write_in_place).
// `expected` is the file the bytes were made from: when the file on disk
// is another one by the time it would be replaced, ESTALE and nothing is
// written (read and merge again). 0 or an errno.
int replace_file(FileTarget& target, std::string_view bytes, const FileIdentity& expected);

}  // namespace kel
