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
        {"a problem this run dropped (the open problem took its place) stays dropped", "a/3 b/0", "a/3 c/2/R",
         "a/3 b/0", "a/3 c/2/R"},
        {"a problem this run dropped that the file gave a record stays", "a/3 b/0", "a/3 c/2/R", "a/3 b/4/T",
         "a/3 b/4/T c/2/R"},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        MergeResult result = merge_libraries(problems(c.base), problems(c.ours), problems(c.theirs));
        EXPECT_EQ(text_of(result.problems), c.merged);
        EXPECT_EQ(result.not_kept, c.not_kept);
    }
}

// Digits held by more than one line: the first line with them is the
// first line with them in every version, the second the second, and each
// keeps its own record.
TEST(LibraryMerge, LinesHeldTwice) {
    const MergeCase cases[] = {
        {"a record on the first", "a/20 b/3 a/20", "a/2/R b/3 a/20", "a/20 b/3 a/20", "a/2/R b/3 a/20"},
        {"a record on the second", "a/20 a/20 a/20", "a/20 a/20 a/2/R", "a/20 a/20 a/20", "a/20 a/20 a/2/R"},
        {"records on the first and the third", "a/20 b/3 a/20 a/20", "a/2/R b/3 a/20 a/2/S", "a/20 b/3 a/20 a/20",
         "a/2/R b/3 a/20 a/2/S"},
        {"records on both sides, each on its own line", "a/20 b/3 a/20 a/20", "a/2/R b/3 a/20 a/2/S",
         "a/20 b/3 a/4/T a/20", "a/2/R b/3 a/4/T a/2/S"},
        {"the same line better in the file", "a/20 a/20", "a/20 a/5/R", "a/20 a/3/T", "a/20 a/3/T"},
        {"a problem typed in again is a line of its own", "a/20 b/3", "a/20 b/3 a/5/R", "a/20 b/3",
         "a/20 b/3 a/5/R"},
        {"typed in again twice", "a/0", "a/0 a/5/R a/6/S", "a/0", "a/0 a/5/R a/6/S"},
        {"typed in again here and in another game: the file's place, the fewer moves", "a/20", "a/20 a/5/R",
         "a/20 a/6/T", "a/20 a/5/R"},
        {"held twice in this run, in no line of the file", "a/5 a/0", "a/5 a/3/R", "b/1/T", "b/1/T a/5 a/3/R"},
        {"a duplicate without a record deleted by hand", "a/0 b/3 a/0", "a/2/R b/3 a/0", "a/0 b/3", "a/2/R b/3"},
        {"the first of two deleted by hand: the record moves to the one left", "a/0 b/3 a/0", "a/2/R b/3 a/0",
         "b/3 a/0", "b/3 a/2/R"},
        {"a duplicate with a record deleted by hand: the record stays", "a/9 b/3 a/8", "a/9 b/3 a/2/R", "a/9 b/3",
         "a/9 b/3 a/2/R"},
        {"a duplicate added by hand", "a/9", "a/2/R", "a/9 b/3 a/9", "a/2/R b/3 a/9"},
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

// Past 999: the lines nobody changed since this run read them go first,
// those without a record before those with one, each from the end; then
// the newest changes. Every line left out is counted.
TEST(LibraryMerge, Past999TheUnchangedLinesGoFirst) {
    auto numbered = [](const char* prefix, int count, int record, const char* holder) {
        std::vector<Problem> out;
        for (int n = 0; n < count; ++n) out.push_back({prefix + std::to_string(n), static_cast<std::uint16_t>(record), holder, "2"});
        return out;
    };
    // KEL.DAT swapped for another library of 998 problems while this run
    // solved its open problem: the new record is kept, the problems this
    // run read and left as they were are not.
    std::vector<Problem> base = numbered("l", MAX_PROBLEMS - 1, 1, "L");
    std::vector<Problem> ours = base;
    ours.push_back({"n", 5, "R", "22222"});
    std::vector<Problem> theirs = numbered("f", MAX_PROBLEMS - 1, 1, "T");
    MergeResult result = merge_libraries(base, ours, theirs);
    ASSERT_EQ(result.problems.size(), static_cast<std::size_t>(MAX_PROBLEMS));
    for (std::size_t i = 0; i < theirs.size(); ++i) ASSERT_EQ(result.problems[i].digits, theirs[i].digits);
    EXPECT_EQ(result.problems.back().digits, "n");
    EXPECT_EQ(result.not_kept, MAX_PROBLEMS - 1);

    // Another game and this one each added a record to a library of 998
    // that holds a problem without one: that problem goes, no record does.
    base = numbered("x", MAX_PROBLEMS - 1, 1, "X");
    base[10].record = 0;
    ours = base;
    ours.push_back({"n", 5, "R", "22222"});
    theirs = base;
    theirs.push_back({"m", 4, "T", "2222"});
    result = merge_libraries(base, ours, theirs);
    ASSERT_EQ(result.problems.size(), static_cast<std::size_t>(MAX_PROBLEMS));
    EXPECT_EQ(result.not_kept, 1);
    EXPECT_EQ(result.problems[10].digits, "x11");
    EXPECT_EQ(result.problems[MAX_PROBLEMS - 2].digits, "m");
    EXPECT_EQ(result.problems[MAX_PROBLEMS - 1].digits, "n");

    // Changes alone past 999: the file's stand, this run's newest go.
    base = {};
    ours = {{"r1", 2, "R", "22"}, {"r2", 3, "R", "222"}};
    theirs = numbered("f", MAX_PROBLEMS - 1, 1, "T");
    result = merge_libraries(base, ours, theirs);
    ASSERT_EQ(result.problems.size(), static_cast<std::size_t>(MAX_PROBLEMS));
    EXPECT_EQ(result.problems.back().digits, "r1");
    EXPECT_EQ(result.not_kept, 1);
}

// Random versions drawn from a few digits, so that they share problems,
// hold them twice and move them. This run's version is made from the one
// read as a game makes it: records set or bettered in place, problems
// added at the end, and now and then its last problem without a record
// given up. Whatever they are: no record is lost or made worse, no digits
// are written on more lines than a version holds, the file's lines keep
// their places when this run gave up none, and a run that brings nothing
// new leaves the file as it is.
TEST(LibraryMerge, HoldsForRandomVersions) {
    std::mt19937 random(18);
    auto draw_problem = [&random] {
        Problem problem;
        problem.digits = std::string(1, static_cast<char>('a' + random() % 8));
        problem.record = static_cast<std::uint16_t>(random() % 3 == 0 ? 0 : 1 + random() % 20);
        problem.holder = std::to_string(random() % 100);
        return problem;
    };
    auto draw_version = [&](std::size_t most) {
        std::vector<Problem> version(random() % (most + 1));
        for (Problem& problem : version) problem = draw_problem();
        return version;
    };
    auto played_from = [&](const std::vector<Problem>& read, bool& gave_up) {
        std::vector<Problem> played = read;
        gave_up = !played.empty() && played.back().record == 0 && random() % 4 == 0;
        if (gave_up) played.pop_back();
        for (Problem& problem : played)
            if (random() % 3 == 0) {
                const int record = 1 + static_cast<int>(random() % 20);
                if (problem.record == 0 || record < problem.record) {
                    problem.record = static_cast<std::uint16_t>(record);
                    problem.holder = "R";
                }
            }
        for (int more = static_cast<int>(random() % 4); more > 0; --more) {
            Problem added = draw_problem();
            if (added.record == 0) added.record = 3;
            played.push_back(added);
        }
        return played;
    };
    for (int round = 0; round < 3000; ++round) {
        bool gave_up = false;
        const auto base = draw_version(8);
        const auto ours = played_from(base, gave_up);
        const auto theirs = draw_version(8);
        const MergeResult result = merge_libraries(base, ours, theirs);
        SCOPED_TRACE(text_of(base) + " | " + text_of(ours) + " | " + text_of(theirs) + " -> " +
                     text_of(result.problems));
        ASSERT_EQ(result.not_kept, 0);
        struct Count {
            int best = 0, lines = 0, recorded = 0;
        };
        auto count = [](const std::vector<Problem>& version) {
            std::map<std::string, Count> counts;
            for (const Problem& problem : version) {
                Count& c = counts[problem.digits];
                ++c.lines;
                if (problem.record == 0) continue;
                ++c.recorded;
                if (c.best == 0 || problem.record < c.best) c.best = problem.record;
            }
            return counts;
        };
        auto merged = count(result.problems);
        for (const auto* version : {&base, &ours, &theirs})
            for (const auto& [digits, held] : count(*version)) {
                const Count& out = merged[digits];
                EXPECT_GE(out.recorded, held.recorded) << digits << ": lines with records";
                if (held.best != 0) {
                    EXPECT_TRUE(out.best != 0 && out.best <= held.best) << digits << ": its best";
                }
            }
        for (const auto& [digits, out] : merged) {
            int most = 0;
            for (const auto* version : {&base, &ours, &theirs}) most = std::max(most, count(*version)[digits].lines);
            EXPECT_LE(out.lines, most) << digits << ": its lines";
        }
        if (!gave_up) {
            ASSERT_GE(result.problems.size(), theirs.size());
            for (std::size_t i = 0; i < theirs.size(); ++i)
                ASSERT_EQ(result.problems[i].digits, theirs[i].digits) << "the file's problem " << i + 1;
        }

        // The file saved by another run from what this one read, this one
        // with nothing of its own: the file's problems as they are.
        bool other_gave_up = false;
        std::vector<Problem> saved = merge_libraries(base, played_from(base, other_gave_up), base).problems;
        EXPECT_EQ(text_of(merge_libraries(base, base, saved).problems), text_of(saved));
    }
}
