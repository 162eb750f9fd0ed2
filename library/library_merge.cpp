#include "library/library_merge.h"

#include <initializer_list>
#include <string>
#include <unordered_map>

namespace kel {

namespace {

using Problems = std::vector<Problem>;

// Where the lines of one version stand, by digits: the first line with
// some digits, the second, and so on.
struct LinePlaces {
    std::unordered_map<std::string, std::vector<std::size_t>> by_digits;
    std::vector<std::size_t> nth;  // for each line, which of its digits' lines it is (0 for the first)
};

LinePlaces place_lines(const Problems& version) {
    LinePlaces places;
    places.by_digits.reserve(version.size());
    places.nth.reserve(version.size());
    for (std::size_t i = 0; i < version.size(); ++i) {
        std::vector<std::size_t>& lines = places.by_digits[version[i].digits];
        places.nth.push_back(lines.size());
        lines.push_back(i);
    }
    return places;
}

// The nth line with these digits, or none.
const Problem* nth_line(const Problems& version, const LinePlaces& places, const std::string& digits,
                        std::size_t nth) {
    auto found = places.by_digits.find(digits);
    if (found == places.by_digits.end() || nth >= found->second.size()) return nullptr;
    return &version[found->second[nth]];
}

// Of the versions of one line, the one with the fewest moves; on a tie,
// or when none holds a record, the first given.
const Problem* fewest_moves(std::initializer_list<const Problem*> versions) {
    const Problem* best = nullptr;
    for (const Problem* version : versions)
        if (version != nullptr &&
            (best == nullptr || (version->record != 0 && (best->record == 0 || version->record < best->record))))
            best = version;
    return best;
}

// Which lines go first when not all fit: those nobody changed since this
// run read them, without a record before those with one, then the others.
enum DropOrder { UNCHANGED_WITHOUT_RECORD, UNCHANGED_WITH_RECORD, CHANGED, DROP_ORDERS };

struct MergedLine {
    const Problem* chosen;
    DropOrder order;
};

}  // namespace

bool same_problem(const Problem& a, const Problem& b) {
    auto padded = [](std::string holder) {
        if (holder.size() < NAME_WIDTH) holder.resize(NAME_WIDTH, ' ');
        return holder;
    };
    return a.digits == b.digits && a.record == b.record && a.solution == b.solution &&
        padded(a.holder) == padded(b.holder);
}

MergeResult merge_libraries(const Problems& base, const Problems& ours, const Problems& theirs) {
    const LinePlaces read = place_lines(base), run = place_lines(ours), file = place_lines(theirs);
    std::vector<MergedLine> lines;
    lines.reserve(theirs.size() + ours.size());
    auto merge_line = [&lines](const Problem* in_file, const Problem* in_run, const Problem* as_read) {
        const Problem* chosen = fewest_moves({in_file, in_run, as_read});
        // Taken out on one side (or both): gone, unless it holds a record.
        const bool taken_out = as_read != nullptr && (in_file == nullptr || in_run == nullptr);
        if (taken_out && chosen->record == 0) return;
        DropOrder order = CHANGED;
        if (as_read != nullptr && same_problem(*chosen, *as_read))
            order = chosen->record == 0 ? UNCHANGED_WITHOUT_RECORD : UNCHANGED_WITH_RECORD;
        lines.push_back({chosen, order});
    };

    for (std::size_t i = 0; i < theirs.size(); ++i) {
        const std::string& digits = theirs[i].digits;
        merge_line(&theirs[i], nth_line(ours, run, digits, file.nth[i]), nth_line(base, read, digits, file.nth[i]));
    }
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const std::string& digits = ours[i].digits;
        if (nth_line(theirs, file, digits, run.nth[i]) == nullptr)
            merge_line(nullptr, &ours[i], nth_line(base, read, digits, run.nth[i]));
    }
    for (std::size_t i = 0; i < base.size(); ++i) {
        const std::string& digits = base[i].digits;
        if (nth_line(theirs, file, digits, read.nth[i]) == nullptr && nth_line(ours, run, digits, read.nth[i]) == nullptr)
            merge_line(nullptr, nullptr, &base[i]);
    }

    MergeResult result;
    std::size_t excess = lines.size() > static_cast<std::size_t>(MAX_PROBLEMS) ? lines.size() - MAX_PROBLEMS : 0;
    result.not_kept = static_cast<int>(excess);
    for (int order = 0; order < DROP_ORDERS && excess > 0; ++order)
        for (auto line = lines.rbegin(); line != lines.rend() && excess > 0; ++line)
            if (line->order == order && line->chosen != nullptr) {
                line->chosen = nullptr;
                --excess;
            }
    result.problems.reserve(lines.size());
    for (const MergedLine& line : lines)
        if (line.chosen != nullptr) result.problems.push_back(*line.chosen);
    return result;
}

}  // namespace kel
