// The merge of a save with what another game (or a hand) put into the
// data file since this run read it: a pure function over three libraries.
#pragma once

#include <vector>

#include "library/library.h"

namespace kel {

struct MergeResult {
    std::vector<Problem> problems;  // what the save writes, at most MAX_PROBLEMS
    int not_kept = 0;               // this run's problems that did not fit under 999
};

// A problem is the same problem when its digits are the same, wherever its
// line stands. The file's problems keep their order and numbers; the first
// line of each takes this run's version when that has fewer moves than any
// line of the file (a tie keeps the file's record with its holder and
// solution), and the file's lines stand as they are otherwise. This run's
// other problems follow in this run's order, up to 999, each once, with its
// best record. None that holds a record in any version is dropped, save
// those past 999 (`not_kept`); one without a record that this run read and
// the file no longer holds was taken out of the file, and stays out.
MergeResult merge_libraries(const std::vector<Problem>& base,     // what this run read at start-up
                            const std::vector<Problem>& ours,     // what this run would save
                            const std::vector<Problem>& theirs);  // what the file holds now

}  // namespace kel
