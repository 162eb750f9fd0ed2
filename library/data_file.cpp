// Stub: does nothing until this module is built.
#include "library/data_file.h"

std::string_view data_file_header() { return {}; }
LoadResult load_library() { return LoadResult::OK; }
SaveResult save_library() { return SaveResult::OK; }
std::string_view load_error_text() { return {}; }
std::string_view save_error_text(SaveResult) { return {}; }
std::string_view next_word(std::string_view&) { return {}; }
ParsedNumber parse_number(std::string_view) { return {}; }
std::string read_name_field(std::string_view&) { return {}; }
