// Random bytes as KEL.DAT: the reader must take them without harm and
// leave a library that keeps its limits.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "library/data_file.h"
#include "library/library.h"

using namespace kel;

namespace {

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "broken after loading: %s\n", what);
    std::abort();
}

char work_directory[] = "/tmp/kel-fuzz-XXXXXX";

void remove_work_directory() {
    unlink((std::string(work_directory) + "/KEL.DAT").c_str());
    rmdir(work_directory);
}

// Every input is read in a directory of the fuzzer's own, removed at exit.
void enter_work_directory() {
    static bool entered = false;
    if (entered) return;
    check(mkdtemp(work_directory) != nullptr && chdir(work_directory) == 0, "a work directory");
    std::atexit(remove_work_directory);
    entered = true;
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
            check(problem.digits.empty() && problem.record == 0 && problem.holder.empty() &&
                      problem.solution.empty(),
                  "problems past the count empty");
        }
    }
    check(sum == library.records_total, "records_total is the sum of the records");
    return 0;
}
