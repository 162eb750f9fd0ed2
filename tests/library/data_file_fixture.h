// Test helpers for the data file: files written and read whole, the data
// file of given problem lines, and a fresh folder for each test.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "library/data_file.h"
#include "library/library.h"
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

inline std::set<std::string> entries(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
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
