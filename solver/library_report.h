// kel-solve --library: the records of a data file against the fewest
// moves possible.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "library/library.h"
#include "terminal/console_output.h"

namespace kel {

struct LibraryLoad {
    bool ok = false;
    std::string error;  // why not, for the error line (ASCII)
};

// Fills the global `library` with the game's own reader from `path`, or
// from KEL.DAT of the current directory without one.
LibraryLoad load_library_file(std::optional<std::string_view> path);

// One line per problem (number, record, fewest possible, holder, and "*"
// when the record is the fewest possible), then how many records are
// optimal. Holders are shown in `form`.
std::string library_report(const ProblemLibrary& lib, OutputForm form);

}  // namespace kel
