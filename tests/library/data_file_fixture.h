// Test helpers for the data file: files written and read whole, the data
// file of given problem lines, and a fresh folder for each test.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "library/data_file.h"
#include "library/library.h"
#include "library/safe_write.h"
#include "terminal/timing.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_state.h"

namespace data_file_test {

namespace fs = std::filesystem;

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void write_file(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The names in a folder, but for the lock files saves make and leave.
inline std::set<std::string> entries(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (!name.ends_with(".lock")) names.insert(name);
    }
    return names;
}

// The header line as this program writes it, then the given lines.
inline std::string data_file(const std::vector<std::string>& lines) {
    std::string out = std::string(kel::data_file_header()) + "\r\n";
    for (const auto& line : lines) out += line + "\r\n";
    return out;
}

inline void add_problem(std::string digits, int record, std::string holder, std::string solution) {
    kel::Problem& problem = kel::library.problems[++kel::library.problem_count];
    problem =
        kel::Problem{std::move(digits), static_cast<std::uint16_t>(record), std::move(holder), std::move(solution)};
    kel::library.records_total += record;
}

// A wait clock for tests: each reading is half a second on, and sleeps
// take no time of it.
inline std::int64_t stepping_time = 0;
inline std::int64_t stepping_now() { return stepping_time += 500000000; }
inline void no_sleep(std::int64_t) {}
inline constexpr kel::WaitClock STEPPING_CLOCK{stepping_now, no_sleep};

// Takes the save's lock of the KEL.DAT in the current folder as another
// game would (waiting for it): its descriptor, or -1.
inline int take_save_lock(short type = F_WRLCK) {
    int fd = open("KEL.DAT.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    if (fd >= 0 && fcntl(fd, F_OFD_SETLKW, &lock) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// What a run does to the library it read: problem 2 improved to 4 moves
// by OUR, a new problem solved in 6, and the open problem last.
inline void play_a_run() {
    kel::Problem& improved = kel::library.problems[2];
    kel::library.records_total += 4 - improved.record;
    improved.record = 4;
    improved.holder = "OUR       ";
    improved.solution = "2345";
    add_problem("5678901234", 6, "OUR       ", "234567");
    add_problem("9876543219", 0, "", "");  // the open problem
}

// A write stopped at one of its steps: ended there (as by a kill), the
// step made to fail (as by a full disk), or the power cut there: the
// folder then holds the names it held at its last sync, and KEL.DAT what
// its file held at its last sync (LAST_SYNC), that and the last step
// before the cut alone (LAST_STEP), or that and the last step with the
// first half of what the steps before it wrote since the sync (PART_STEPS:
// a disk may write in any order, and in part, what was not synced).
enum class Stop { EXIT, FAIL, LAST_SYNC, LAST_STEP, PART_STEPS };
constexpr bool cuts_power(Stop how) {
    return how == Stop::LAST_SYNC || how == Stop::LAST_STEP || how == Stop::PART_STEPS;
}
struct StopAt {
    int step = 0;  // 0: never
    Stop how = Stop::EXIT;
    bool in_place = false;
    std::size_t write_limit = 0;  // writes cut to this many bytes
    int fail_first = 0;           // a step made to fail before the stop (0: none)
};
constexpr int ENDED_AT_STEP = 77;
constexpr int NOT_ON_DISK = 78;  // saved, but a power cut then would lose some of it

inline StopAt stop_at;

// What a power cut leaves, as the write's child process follows it.
struct PowerCut {
    std::map<ino_t, std::string> synced;  // each file's bytes at its last sync
    ino_t named = 0;                      // the file KEL.DAT names on disk
    std::string before_step, at_step;     // KEL.DAT before the last step and now, while it is that file
};
inline PowerCut power;

inline ino_t inode_of(const char* name) {
    struct stat info {};
    return stat(name, &info) == 0 ? info.st_ino : 0;
}

inline void note_sync(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0) return;
    if (S_ISDIR(info.st_mode)) {
        power.named = inode_of("KEL.DAT");
        return;
    }
    power.synced[info.st_ino] = read_file("/proc/self/fd/" + std::to_string(fd));
}

// `bytes` with the change from `before` to `after` made to it.
inline std::string with_change(std::string bytes, const std::string& before, const std::string& after) {
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i < before.size() && before[i] == after[i]) continue;
        if (bytes.size() <= i) bytes.resize(i + 1, '\0');
        bytes[i] = after[i];
    }
    if (after.size() < before.size()) bytes.resize(after.size());
    return bytes;
}

// `bytes` with the first half of the bytes that differ between `before`
// and `after` changed as in `after` (nothing cut).
inline std::string with_half_of_change(std::string bytes, const std::string& before, const std::string& after) {
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < after.size(); ++i)
        if (i >= before.size() || before[i] != after[i]) changed.push_back(i);
    for (std::size_t k = 0; k < (changed.size() + 1) / 2; ++k) {
        const std::size_t i = changed[k];
        if (bytes.size() <= i) bytes.resize(i + 1, '\0');
        bytes[i] = after[i];
    }
    return bytes;
}

// What the disk would hold after a power cut now.
inline std::string on_disk(Stop how) {
    std::string bytes = power.synced.count(power.named) ? power.synced[power.named] : std::string();
    if ((how == Stop::LAST_STEP || how == Stop::PART_STEPS) && inode_of("KEL.DAT") == power.named) {
        if (how == Stop::PART_STEPS) bytes = with_half_of_change(bytes, bytes, power.before_step);
        bytes = with_change(bytes, power.before_step, power.at_step);
    }
    return bytes;
}

[[noreturn]] inline void cut_power(Stop how) {
    const std::string bytes = on_disk(how);
    for (const auto& entry : fs::directory_iterator("."))
        if (entry.path().filename() != "KEL.DAT.lock") fs::remove(entry.path());
    write_file("KEL.DAT", bytes);
    _exit(ENDED_AT_STEP);
}

inline int stop_hook(int step) {
    if (cuts_power(stop_at.how)) {
        power.before_step = std::move(power.at_step);
        power.at_step = inode_of("KEL.DAT") == power.named ? read_file("KEL.DAT") : std::string();
    }
    if (step == stop_at.fail_first) {
        // A step that fails may yet have taken all before it to the disk
        // (a sync that reports an error, say).
        if (inode_of("KEL.DAT") == power.named) power.synced[power.named] = read_file("KEL.DAT");
        return EIO;
    }
    if (step != stop_at.step) return 0;
    if (stop_at.how == Stop::EXIT) _exit(ENDED_AT_STEP);
    if (stop_at.how == Stop::FAIL) return EIO;
    cut_power(stop_at.how);
}

// Runs `save` (true: saved) in a child process with its writes stopped as
// `stop` says. 0 saved, 1 failed, ENDED_AT_STEP, NOT_ON_DISK, or -1.
template <typename Save>
int run_stopped(const StopAt& stop, Save save) {
    pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        stop_at = stop;
        power = PowerCut{};
        power.named = inode_of("KEL.DAT");
        power.synced[power.named] = read_file("KEL.DAT");  // as it stood before, on disk
        kel::write_testing = kel::WriteTesting{};
        kel::write_testing.hook = stop_hook;
        kel::write_testing.synced = note_sync;
        kel::write_testing.write_limit = stop.write_limit;
        kel::write_testing.in_place_only = stop.in_place;
        const bool saved = save();
        // A save that says it saved has all of it on disk; after one that
        // failed the power is cut, to see what it left there.
        if (cuts_power(stop.how)) {
            if (saved && on_disk(Stop::LAST_SYNC) != read_file("KEL.DAT")) _exit(NOT_ON_DISK);
            if (!saved) {
                power.before_step = std::move(power.at_step);  // the save's last step
                power.at_step = inode_of("KEL.DAT") == power.named ? read_file("KEL.DAT") : std::string();
                write_file("KEL.DAT", on_disk(stop.how));
            }
        }
        _exit(saved ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each test runs in a fresh folder of its own, which others may enter.
class DataFolder : public ::testing::Test {
protected:
    TempFolder folder{"kel-data-file"};
    fs::path home;
    fs::path dir;
    void SetUp() override {
        kel::reset_library_state();
        home = fs::current_path();
        ASSERT_FALSE(folder.path.empty());
        dir = folder.path;
        chmod(dir.c_str(), 0755);
        fs::current_path(dir);
    }
    void TearDown() override { fs::current_path(home); }
    std::string path(const char* name) const { return (dir / name).string(); }
};

}  // namespace data_file_test
