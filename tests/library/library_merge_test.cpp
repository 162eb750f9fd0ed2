#include "library/library_merge.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace kel;

namespace {

// A library written as words "digits/record/holder", the holder optional:
// "a/3/X b/0" is problem "a" with a record of 3 held by X, then "b" with
// none. Digits stand for any ten; the merge only compares them.
std::vector<Problem> problems(const std::string& text) {
    std::vector<Problem> out;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        std::size_t slash = word.find('/');
        std::size_t second = word.find('/', slash + 1);
        Problem problem;
        problem.digits = word.substr(0, slash);
        problem.record = static_cast<std::uint16_t>(std::stoi(word.substr(slash + 1, second - slash - 1)));
        problem.holder = second == std::string::npos ? "" : word.substr(second + 1);
        problem.solution = std::string(problem.record, '2');
        out.push_back(problem);
    }
    return out;
}

std::string text_of(const std::vector<Problem>& library) {
    std::string out;
    for (const Problem& problem : library) {
        if (!out.empty()) out += ' ';
        out += problem.digits + "/" + std::to_string(problem.record);
        if (!problem.holder.empty()) out += "/" + problem.holder;
    }
    return out;
}

struct MergeCase {
    const char* name;
    std::string base, ours, theirs;
    std::string merged;
    int not_kept = 0;
};

}  // namespace

TEST(LibraryMerge, CaseTable) {
    const MergeCase cases[] = {
        {"the file as read: this run's changes", "a/3 b/0", "a/2/R b/4/R c/5/R", "a/3 b/0", "a/2/R b/4/R c/5/R"},
        {"only the file changed", "a/3 b/0", "a/3 b/0", "a/3 b/2/T d/4/T", "a/3 b/2/T d/4/T"},
        {"a line deleted by hand: its record stays, a problem without one goes", "a/3 b/0 c/4 d/0", "a/3 b/0 c/2/R d/0",
         "a/3 d/0", "a/3 d/0 c/2/R"},
        {"a line inserted by hand before an improved problem", "a/3 b/5", "a/3 b/2/R", "x/0 a/3 b/5", "x/0 a/3 b/2/R"},
        {"lines moved by hand keep their new places", "a/3 b/5 c/0", "a/1/R b/5 c/0", "c/0 b/5 a/3", "c/0 b/5 a/1/R"},
        {"a deleted and re-created file keeps every record of this run", "a/3 b/4 c/5 d/6", "a/3 b/4 c/5 d/6 e/2/R",
         "n/7/T", "n/7/T a/3 b/4 c/5 d/6 e/2/R"},
        {"a file emptied: the records stay", "a/3 b/0", "a/3 b/0 c/1/R", "", "a/3 c/1/R"},
        {"both improved one problem: the fewest moves", "a/9 b/9", "a/3/R b/5/R", "a/4/T b/4/T", "a/3/R b/4/T"},
        {"a tie keeps the file's holder", "a/9", "a/4/R", "a/4/T", "a/4/T"},
        {"the same new problem in both: the file's place", "a/3", "a/3 n/5/R", "a/3 n/6/T", "a/3 n/5/R"},
        {"a record the file lost comes back", "a/3 b/4", "a/3 b/4", "a/0 b/4", "a/3 b/4"},
        {"a record only the version read holds", "a/3 z/2", "a/3", "a/3", "a/3 z/2"},
        {"a new problem without a record of this run stays", "a/3", "a/3 t/0", "a/3 b/2/T", "a/3 b/2/T t/0"},
        {"digits twice in the file: the first line takes the record, the second stays", "a/5", "a/2/R",
         "a/5 b/1/T a/6/T", "a/2/R b/1/T a/6/T"},
        {"digits twice in the file, better in its second line: left as it is", "a/5 b/1 a/3", "a/5 b/1 a/3",
         "a/5 b/1 a/3 c/2/T", "a/5 b/1 a/3 c/2/T"},
        {"digits twice in this run: one problem", "a/5 a/0", "a/5 a/3/R", "b/1/T", "b/1/T a/3/R"},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        MergeResult result = merge_libraries(problems(c.base), problems(c.ours), problems(c.theirs));
        EXPECT_EQ(text_of(result.problems), c.merged);
        EXPECT_EQ(result.not_kept, c.not_kept);
    }
}

// The merge's winner is the whole problem: record, holder and solution
// come together from one version.
TEST(LibraryMerge, TheBetterVersionComesWhole) {
    std::vector<Problem> base = {{"2345678901", 9, "OLD       ", "222222222"}};
    std::vector<Problem> ours = {{"2345678901", 3, "RUN", "234"}};
    std::vector<Problem> theirs = {{"2345678901", 4, "FILE      ", "2345"}};
    MergeResult result = merge_libraries(base, ours, theirs);
    ASSERT_EQ(result.problems.size(), 1u);
    EXPECT_EQ(result.problems[0].holder, "RUN");
    EXPECT_EQ(result.problems[0].solution, "234");
    theirs[0].record = 3;
    result = merge_libraries(base, ours, theirs);
    EXPECT_EQ(result.problems[0].holder, "FILE      ");
    EXPECT_EQ(result.problems[0].solution, "2345");
}

// The file's problems keep their numbers up to 999; this run's others fill
// what is left and the rest are counted.
TEST(LibraryMerge, At999TheRunsOthersAreCounted) {
    std::vector<Problem> theirs;
    for (int n = 0; n < MAX_PROBLEMS - 1; ++n) theirs.push_back({"f" + std::to_string(n), 1, "T", "2"});
    const std::vector<Problem> base = {theirs[0]};
    std::vector<Problem> ours = {theirs[0], {"r1", 2, "R", "22"}, {"r2", 3, "R", "222"}, {"r3", 4, "R", "2222"}};
    ours[0].record = 0;  // not this run's to drop
    MergeResult result = merge_libraries(base, ours, theirs);
    ASSERT_EQ(result.problems.size(), static_cast<std::size_t>(MAX_PROBLEMS));
    EXPECT_EQ(result.problems[0].record, 1);
    EXPECT_EQ(result.problems[MAX_PROBLEMS - 2].digits, theirs.back().digits);
    EXPECT_EQ(result.problems[MAX_PROBLEMS - 1].digits, "r1");
    EXPECT_EQ(result.not_kept, 2);

    theirs.push_back({"f998", 1, "T", "2"});
    result = merge_libraries(base, ours, theirs);
    EXPECT_EQ(result.problems.size(), static_cast<std::size_t>(MAX_PROBLEMS));
    EXPECT_EQ(result.not_kept, 3);
}

// Random versions drawn from a few digits, so that they share problems,
// hold them twice and move them: whatever they are, the file's problems
// keep their places, no record is lost or made worse, no problem the file
// holds once is written twice, and a run that brings nothing new leaves
// the file as it is.
TEST(LibraryMerge, HoldsForRandomVersions) {
    std::mt19937 random(18);
    auto draw_version = [&random](std::size_t most) {
        std::vector<Problem> version(random() % (most + 1));
        for (Problem& problem : version) {
            problem.digits = std::string(1, static_cast<char>('a' + random() % 12));
            problem.record = static_cast<std::uint16_t>(random() % 3 == 0 ? 0 : 1 + random() % 20);
            problem.holder = std::to_string(random() % 100);
        }
        return version;
    };
    for (int round = 0; round < 2000; ++round) {
        const auto base = draw_version(8), ours = draw_version(10), theirs = draw_version(8);
        const MergeResult result = merge_libraries(base, ours, theirs);
        SCOPED_TRACE(text_of(base) + " | " + text_of(ours) + " | " + text_of(theirs));
        ASSERT_EQ(result.not_kept, 0);
        ASSERT_GE(result.problems.size(), theirs.size());
        std::map<std::string, int> best, count_in_theirs, count_merged;
        for (const auto* version : {&base, &ours, &theirs})
            for (const Problem& problem : *version)
                if (problem.record != 0 && (best[problem.digits] == 0 || problem.record < best[problem.digits]))
                    best[problem.digits] = problem.record;
        for (std::size_t i = 0; i < theirs.size(); ++i) {
            ASSERT_EQ(result.problems[i].digits, theirs[i].digits) << "the file's problem " << i + 1;
            ++count_in_theirs[theirs[i].digits];
        }
        for (const Problem& problem : result.problems) ++count_merged[problem.digits];
        for (const auto& [digits, record] : best) {
            int fewest = 0;
            for (const Problem& problem : result.problems)
                if (problem.digits == digits && problem.record != 0 && (fewest == 0 || problem.record < fewest))
                    fewest = problem.record;
            EXPECT_EQ(fewest, record) << digits << ": its best record";
        }
        for (const auto& [digits, count] : count_merged)
            EXPECT_EQ(count, std::max(count_in_theirs[digits], 1)) << digits;

        // The file saved by another run from what this one read, this one
        // with nothing of its own: the file's problems as they are.
        std::vector<Problem> saved = merge_libraries(base, theirs, base).problems;
        EXPECT_EQ(text_of(merge_libraries(base, base, saved).problems), text_of(saved));
    }
}
