// Random bytes as KEL.DAT: the reader must take them without harm and
// leave a library that keeps its limits; and what the game saves from it
// must read back as the same library and save to the same bytes.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "library/data_file.h"
#include "library/library.h"
#include "tests/support/temp_folder.h"

using namespace kel;

namespace {

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "broken after loading: %s\n", what);
    std::abort();
}

// Every input is read in a directory of the fuzzer's own, removed at exit.
void enter_work_directory() {
    static const TempFolder work("kel-fuzz");
    static const bool entered = !work.path.empty() && chdir(work.path.c_str()) == 0;
    check(entered, "a work directory");
}

void write_data_file(const std::uint8_t* data, std::size_t size) {
    int fd = open("KEL.DAT", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    check(fd >= 0, "KEL.DAT could be written");
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        check(n > 0, "KEL.DAT could be written");
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    close(fd);
}

std::string read_data_file() {
    std::string bytes;
    int fd = open("KEL.DAT", O_RDONLY);
    check(fd >= 0, "the saved KEL.DAT can be read");
    char buffer[65536];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return bytes;
}

// As a run of the game does: an open problem after the loaded ones (none
// when problem 999 holds a record), then the save, which leaves it out.
std::string save_as_the_game_does() {
    if (library.problem_count < MAX_PROBLEMS) library.problems[++library.problem_count] = Problem{};
    else if (library.problems[MAX_PROBLEMS].record == 0) library.problems[MAX_PROBLEMS] = Problem{};
    check(save_library() == SaveResult::OK, "the library is saved");
    return read_data_file();
}

bool same_library(const ProblemLibrary& a, const ProblemLibrary& b) {
    if (a.problem_count != b.problem_count || a.records_total != b.records_total) return false;
    for (int n = 1; n <= a.problem_count; ++n) {
        const Problem &p = a.problems[n], &q = b.problems[n];
        if (p.digits != q.digits || p.record != q.record || p.holder != q.holder || p.solution != q.solution)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enter_work_directory();
    write_data_file(data, size);

    check(load_library() == LoadResult::OK, "a regular file loads");
    check(library.problem_count >= 0 && library.problem_count <= MAX_PROBLEMS, "problem_count within 0..999");
    std::int64_t sum = 0;
    for (int n = 1; n <= MAX_PROBLEMS; ++n) {
        const Problem& problem = library.problems[n];
        if (n <= library.problem_count) {
            check(problem.digits.size() <= DIGITS_LENGTH, "digits within 10 bytes");
            check(problem.holder.size() == NAME_WIDTH, "holder exactly 10 bytes");
            check(problem.solution.size() <= SOLUTION_CAPACITY, "solution within 20 bytes");
            sum += problem.record;
        } else {
            check(problem.digits.empty() && problem.record == 0 && problem.holder.empty() && problem.solution.empty(),
                  "problems past the count empty");
        }
    }
    check(sum == library.records_total, "records_total is the sum of the records");

    // Load, save, load, save: the same library and the same bytes.
    std::string first = save_as_the_game_does();
    check(load_library() == LoadResult::OK, "the saved file loads");
    static ProblemLibrary read_back;
    read_back = library;
    std::string second = save_as_the_game_does();
    check(second == first, "a saved file saves to the same bytes");
    check(load_library() == LoadResult::OK, "the saved file loads again");
    check(same_library(library, read_back), "a saved file reads back as the same library");
    return 0;
}
