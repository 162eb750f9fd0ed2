// kel-solve --library: the records of a data file against the fewest
// moves possible.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "library/library.h"
#include "terminal/charset.h"

namespace kel {

struct LibraryLoad {
    bool ok = false;
    std::string error;  // why not, for the error line (ASCII)
};

// Fills the global `library` with the game's own reader from `path`, or
// from KEL.DAT of the current directory without one; `path` is typed in
// `form`, the locale's encoding.
LibraryLoad load_library_file(std::optional<std::string_view> path, OutputForm form = OutputForm::UTF8);

// The mark of a record: the fewest possible and made by its moves; fewer
// moves than possible; moves that do not solve the problem, or not in as
// many moves as the record says.
inline constexpr std::string_view MARK_OPTIMAL = "*";
inline constexpr std::string_view MARK_IMPOSSIBLE = "!";
inline constexpr std::string_view MARK_WRONG_MOVES = "x";

struct LibraryReport {
    std::string text;
    bool all_possible = true;  // no record that cannot be right
};

// One line per problem (number, record, fewest possible, holder and the
// record's mark), then how many records have each mark. Each record's
// moves are replayed with the game's own move rule. Holders and digits are
// shown in `form`.
LibraryReport library_report(const ProblemLibrary& lib, OutputForm form);

}  // namespace kel
