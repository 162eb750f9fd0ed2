// The merge of a save with what another game (or a hand) put into the
// data file since this run read it: a pure function over three libraries.
#pragma once

#include <vector>

#include "library/library.h"

namespace kel {

struct MergeResult {
    std::vector<Problem> problems;  // what the save writes, at most MAX_PROBLEMS
    int not_kept = 0;               // problems that did not fit under 999
};

// A line is known by its digits and by which of the lines with those
// digits it is: the second 2345678901 of the file is the second
// 2345678901 of what this run read and of what it would save. Each line
// takes the version of it with the fewest moves (a tie keeps the file's
// record with its holder and solution, then this run's).
//
// The file's lines keep their order; this run's lines the file does not
// hold follow in this run's order, then the lines only the version read
// holds. A line missing from one side is gone when no version of it
// holds a record (taken out by hand, or by this run when the open problem
// took its place); one with a record always stays. Past 999 the lines
// nobody changed since this run read them go first (those without a
// record before those with one, each from the end), then the newest
// changes; every one left out is counted in `not_kept`.
// The same line as saved: digits, record, holder (padded with spaces to its
// width) and solution.
bool same_problem(const Problem& a, const Problem& b);

MergeResult merge_libraries(const std::vector<Problem>& base,     // what this run read at start-up
                            const std::vector<Problem>& ours,     // what this run would save
                            const std::vector<Problem>& theirs);  // what the file holds now

}  // namespace kel
