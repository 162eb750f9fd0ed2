// The write in place, for a folder that forbids new files but holds a
// file the player may write: the new text goes into the file itself, so
// that the file reads as the old text or the new at every point it can be
// stopped, and as the old after a failed write.
#pragma once

#include <string_view>

#include "library/file_target.h"

namespace kel {

// Writes `text` into the target's file under its lock. `expected` is the
// file the text was made from: ESTALE when it is another one now. 0 or an
// errno.
int write_in_place(const FileTarget& target, std::string_view text, const FileIdentity& expected);

// The same through a descriptor of the file already open for reading and
// writing (and locked by the caller), which stays open.
int write_in_place_descriptor(int fd, std::string_view text, const FileIdentity& expected);

}  // namespace kel
