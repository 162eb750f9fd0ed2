// KEL.DAT: reading the library at start-up, writing it at the exit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "library/record_format.h"
#include "library/words.h"

namespace kel {

constexpr std::string_view DATA_FILE_NAME = "KEL.DAT";

enum class LoadResult { OK, CANNOT_OPEN };
enum class SaveResult { OK, PATH_NOT_FOUND, TOO_MANY_FILES, CREATE_FAILED };

// Reads KEL.DAT and remembers what it read: the save merges with what
// another game has saved meanwhile.
LoadResult load_library();
// The same for a data file elsewhere (the companion tools read any file).
LoadResult load_library_from(std::string_view path);
// Writes the library (without the open problem) under a lock on the
// folder, merged with what the file holds when another game saved after
// this run read it; the library then holds what was saved.
SaveResult save_library();
// Tests: forget what load_library read (a fresh run).
void forget_loaded_file();

// The line the player sees for a failure (CP932).
std::string_view load_error_text();  // "オープンされていないファイルをアクセスしました。"
std::string_view save_error_text(SaveResult result);

}  // namespace kel
