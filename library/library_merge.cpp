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
    // The best version of each problem in the file, and in this run (what
    // it would save, then what it read).
    std::unordered_map<std::string, Problem> in_file, in_run;
    auto gather = [](std::unordered_map<std::string, Problem>& best, const std::vector<Problem>& version) {
        for (const Problem& problem : version) {
            auto [place, added] = best.try_emplace(problem.digits, problem);
            if (!added) place->second = better(place->second, problem);
        }
    };
    in_file.reserve(theirs.size());
    in_run.reserve(ours.size() + base.size());
    gather(in_file, theirs);
    gather(in_run, ours);
    gather(in_run, base);

    // The file's lines as they are, but that the first line of a problem
    // takes this run's version when it has fewer moves than any line of the
    // file: so a file that holds a problem twice is left as it is when this
    // run brings nothing better.
    MergeResult result;
    std::unordered_set<std::string> placed;
    for (const Problem& problem : theirs) {
        const Problem* chosen = &problem;
        if (placed.insert(problem.digits).second) {
            auto run = in_run.find(problem.digits);
            if (run != in_run.end() && &better(in_file[problem.digits], run->second) == &run->second)
                chosen = &run->second;
        }
        result.problems.push_back(*chosen);
    }

    std::unordered_set<std::string> read;
    for (const Problem& problem : base) read.insert(problem.digits);
    // This run's others, then (never in a run of the game) a record only
    // the version read at start-up holds.
    for (const auto* version : {&ours, &base})
        for (const Problem& problem : *version) {
            const Problem& chosen = in_run[problem.digits];
            bool wanted = chosen.record != 0 || (version == &ours && !read.contains(problem.digits));
            if (!wanted || !placed.insert(problem.digits).second) continue;
            if (result.problems.size() < static_cast<std::size_t>(MAX_PROBLEMS)) result.problems.push_back(chosen);
            else ++result.not_kept;
        }
    return result;
}

}  // namespace kel
