#include "solver/library_report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "library/data_file.h"
#include "solver/arrangement.h"
#include "solver/search.h"
#include "terminal/charset.h"
#include "terminal/screen.h"

namespace kel {

namespace {

std::string cannot_read(std::string_view path, int error) {
    return "cannot read \"" + escaped_text(path) + "\": " + std::strerror(error);
}

// Open-able as a file for reading (a directory is refused here: reading it
// would fail only later, inside the reader).
bool check_readable(std::string_view path, LibraryLoad& load) {
    const std::string name(path);
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);  // a FIFO must not block here
    if (fd < 0) {
        load.error = cannot_read(path, errno);
        return false;
    }
    struct stat info {};
    const bool is_directory = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    ::close(fd);
    if (is_directory) {
        load.error = cannot_read(path, EISDIR);
        return false;
    }
    return true;
}

// A holder as the terminal should get it: control bytes (possible only in a
// hand-edited file) become "?", and so does whatever has no UTF-8 form.
std::string holder_text(std::string_view holder, OutputForm form) {
    std::string safe = printable_text(holder);
    if (safe.size() < NAME_WIDTH) safe.resize(NAME_WIDTH, ' ');  // keeps the mark in its column
    return form == OutputForm::SHIFT_JIS ? safe : cp932_to_utf8(safe);
}

std::string trimmed(std::string line) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line + "\n";
}

std::string formatted(const char* format, int number, const std::string& record, const std::string& rest) {
    char head[32];
    std::snprintf(head, sizeof head, format, number, record.c_str());
    return head + rest;
}

}  // namespace

LibraryLoad load_library_file(std::optional<std::string_view> file) {
    LibraryLoad load;
    const std::string_view path = file.value_or(DATA_FILE_NAME);
    if (!check_readable(path, load)) return load;
    if (load_library_from(path) != LoadResult::OK) {
        load.error = "cannot read \"" + escaped_text(path) + "\": the data file reader could not open it";
        return load;
    }
    load.ok = true;
    return load;
}

std::string library_report(const ProblemLibrary& lib, OutputForm form) {
    std::string report = " No. Record Fewest  Holder\n";
    int records = 0, optimal = 0, impossible = 0;
    for (int n = 1; n <= lib.problem_count; ++n) {
        const Problem& problem = lib.problems[n];
        const std::string record = problem.record == 0 ? "-" : std::to_string(problem.record);
        const ParsedArrangement parsed = parse_arrangement(problem.digits);
        if (parsed.fault != ArrangementFault::NONE) {
            report +=
                trimmed(formatted("%4d%7s", n, record,
                                  "  not an arrangement of the ten digits: \"" + escaped_text(problem.digits) + "\""));
            continue;
        }
        const int fewest = solve_arrangement(parsed.row).moves;
        std::string mark;
        if (problem.record != 0) {
            ++records;
            if (problem.record == fewest) {
                ++optimal;
                mark = "*";
            } else if (problem.record < fewest) {
                ++impossible;
                mark = "!";
            }
        }
        char fewest_column[16];
        std::snprintf(fewest_column, sizeof fewest_column, "%7d  ", fewest);
        report +=
            trimmed(formatted("%4d%7s", n, record, fewest_column + holder_text(problem.holder, form) + " " + mark));
    }
    report += std::to_string(optimal) + " of " + std::to_string(records) + " records are optimal (*)";
    if (impossible > 0) report += ", " + std::to_string(impossible) + " below the fewest possible (!)";
    return report + "\n";
}

}  // namespace kel
