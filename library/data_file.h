// KEL.DAT: the steps of reading the library at start-up and writing it at
// the exit. The save's steps are told at the top of data_file.cpp.
#pragma once

#include <string_view>

#include "library/record_format.h"
#include "library/words.h"

namespace kel {

constexpr std::string_view DATA_FILE_NAME = "KEL.DAT";

enum class LoadResult { OK, CANNOT_OPEN, TOO_MANY_FILES };
// SET_ASIDE: the lock could not be had before a stop, and the records
// went into a file of their own beside the data file (see stash_file.h).
enum class SaveResult { OK, SET_ASIDE, PATH_NOT_FOUND, TOO_MANY_FILES, CREATE_FAILED };

// Reads KEL.DAT and remembers what it read and which file it was: the save
// merges with what another game has saved meanwhile, and writes nothing
// when the run changed nothing.
LoadResult load_library();
// The same for a data file elsewhere (the companion tools read any file).
LoadResult load_library_from(std::string_view path);
// Writes the library (without the open problem) under the lock of the
// file, merged with what the file holds now and with what saves that
// gave up put aside; the library then holds what was saved. Waits while
// another game saves; a stop signal ends the wait within a few seconds,
// and the records are put aside (SET_ASIDE).
SaveResult save_library();
// Tests: forget what load_library read (a fresh run).
void forget_loaded_file();

// Found by load_library: a save here is sure to fail (a read-only file
// system, a KEL.DAT the player may not write, no KEL.DAT and a folder
// that takes no new file, a KEL.DAT that is a link into a folder that is
// not there, a file system that gives no lock, or a line the reader could
// not hold).
bool save_sure_to_fail();
// After save_library: how many problems did not fit into the 999 the file
// holds (those nobody changed since this run read the file went first).
int problems_not_kept();
// Called once when a save has waited a second for another game's save.
void set_save_wait_notice(void (*notice)());

// The line the player sees for a failure (CP932).
std::string_view load_error_text(LoadResult result = LoadResult::CANNOT_OPEN);
std::string_view save_error_text(SaveResult result);

}  // namespace kel
