#include "library/library_merge.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace kel {

namespace {

// The better of two versions of one problem: fewer moves; on a tie, or
// when the challenger has no record, the one held.
const Problem& better(const Problem& held, const Problem& challenger) {
    return challenger.record != 0 && (held.record == 0 || challenger.record < held.record) ? challenger : held;
}

}  // namespace

MergeResult merge_libraries(const std::vector<Problem>& base, const std::vector<Problem>& ours,
                            const std::vector<Problem>& theirs) {
    // The best version of each problem, starting from the file's first line
    // of its digits, so that a tie keeps the file's.
    std::unordered_map<std::string, Problem> best;
    best.reserve(theirs.size() + ours.size() + base.size());
    for (const auto* version : {&theirs, &ours, &base})
        for (const Problem& problem : *version) {
            auto [place, added] = best.try_emplace(problem.digits, problem);
            if (!added) place->second = better(place->second, problem);
        }

    MergeResult result;
    std::unordered_set<std::string> placed;
    for (const Problem& problem : theirs)
        result.problems.push_back(placed.insert(problem.digits).second ? best[problem.digits] : problem);

    std::unordered_set<std::string> read;
    for (const Problem& problem : base) read.insert(problem.digits);
    // This run's others, then (never in a run of the game) a record only
    // the version read at start-up holds.
    for (const auto* version : {&ours, &base})
        for (const Problem& problem : *version) {
            const Problem& chosen = best[problem.digits];
            bool wanted = chosen.record != 0 || (version == &ours && !read.contains(problem.digits));
            if (!wanted || !placed.insert(problem.digits).second) continue;
            if (result.problems.size() < static_cast<std::size_t>(MAX_PROBLEMS)) result.problems.push_back(chosen);
            else ++result.not_kept;
        }
    return result;
}

}  // namespace kel
