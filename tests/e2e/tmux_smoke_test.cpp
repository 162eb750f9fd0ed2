// The game inside a real terminal multiplexer: the board frame has to stand
// in the columns the program means, as tmux itself lays the characters out.
#include <dirent.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temp_folder.h"

namespace {

std::string shell_quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a command, returning its standard output; `status` gets its exit status.
std::string run(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    int s = pclose(pipe);
    if (status != nullptr) *status = s;
    return out;
}

bool tmux_available() {
    int status = 0;
    run("command -v tmux >/dev/null 2>&1", &status);
    return status == 0;
}

// The 1-based column at which each character of a captured line starts, as
// tmux places it (wcwidth in a UTF-8 locale, as the tmux server uses).
struct PlacedChar {
    std::string text;
    int column;
};

std::vector<PlacedChar> place(const std::string& line) {
    std::vector<PlacedChar> placed;
    locale_t utf8 = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
    locale_t before = uselocale(utf8);
    std::mbstate_t state{};
    int column = 1;
    for (std::size_t i = 0; i < line.size();) {
        wchar_t wc = 0;
        std::size_t n = std::mbrtowc(&wc, line.data() + i, line.size() - i, &state);
        if (n == 0 || n > line.size() - i) {
            n = 1;
            wc = L'?';
            state = std::mbstate_t{};
        }
        placed.push_back({line.substr(i, n), column});
        int width = wcwidth(wc);
        column += width < 0 ? 1 : width;
        i += n;
    }
    uselocale(before);
    freelocale(utf8);
    return placed;
}

std::vector<int> columns_of(const std::string& line, const std::string& character) {
    std::vector<int> columns;
    for (const PlacedChar& c : place(line))
        if (c.text == character) columns.push_back(c.column);
    return columns;
}

struct TmuxServer {
    std::string socket = "kel-e2e-" + std::to_string(getpid());
    std::string tmux(const std::string& arguments, int* status = nullptr) const {
        return run("LANG=C.UTF-8 tmux -u -L " + socket + " -f /dev/null " + arguments + " 2>/dev/null", status);
    }
    ~TmuxServer() { tmux("kill-server"); }
};

// The column at which `text` starts in a captured line, as tmux places it, or 0.
int column_of_text(const std::string& line, const std::string& text) {
    const std::size_t at = line.find(text);
    std::size_t offset = 0;
    for (const PlacedChar& c : place(line)) {
        if (offset == at) return c.column;
        offset += c.text.size();
    }
    return 0;
}

// The words of the screen the test looks for, in each language.
struct SmokeWords {
    const char* name;
    std::string switches;
    std::string hint;
    std::string heading;
    std::string current_line;
};

void PrintTo(const SmokeWords& words, std::ostream* out) { *out << words.name; }

class TmuxSmoke : public ::testing::TestWithParam<SmokeWords> {};

INSTANTIATE_TEST_SUITE_P(
    BothLanguages, TmuxSmoke,
    ::testing::Values(SmokeWords{"Japanese", "", "[ESC]...終わり", "| 番号 |記録|問題／名前|", "  １  |なし|"},
                      SmokeWords{"English", " /E", "[ESC]...Quit", "|  No. |Best|Prob./Name|", "   1  |none|"}),
    [](const ::testing::TestParamInfo<SmokeWords>& info) { return info.param.name; });

TEST_P(TmuxSmoke, BoardFrameStandsInItsColumns) {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    const SmokeWords& words = GetParam();
    const TempFolder temp("kel-tmux");
    ASSERT_FALSE(temp.path.empty());
    const std::string& folder = temp.path;

    TmuxServer server;
    int status = 0;
    server.tmux("new-session -d -s kel -x 80 -y 24 -c " + shell_quote(folder) + " " +
                    shell_quote(std::string(KEL_BINARY) + " /L10" + words.switches),
                &status);
    ASSERT_EQ(status, 0) << "tmux could not start the game";

    // Wait for the status line: start-up has then drawn the whole screen.
    std::vector<std::string> rows;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (;;) {
        std::string screen = server.tmux("capture-pane -p -t kel");
        rows.clear();
        std::size_t from = 0;
        for (std::size_t at; (at = screen.find('\n', from)) != std::string::npos; from = at + 1)
            rows.push_back(screen.substr(from, at - from));
        bool drawn = rows.size() >= 24 && rows[23].find("[ESC]") != std::string::npos &&
            rows[7].find("ENTER") != std::string::npos;
        if (drawn || std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_GE(rows.size(), 24u) << "no screen from tmux";
    std::string shown;
    for (const auto& r : rows) shown += r + "\n";
    SCOPED_TRACE("as tmux shows it:\n" + shown);

    for (int row = 11; row <= 21; ++row)
        EXPECT_EQ(columns_of(rows[row - 1], "｜"), (std::vector<int>{3, 47})) << "row " << row;
    const char* labels[] = {"１", "２", "３", "４", "５", "６", "７", "８", "９", "０"};
    for (int row : {10, 22}) {
        for (int p = 1; p <= 10; ++p)
            EXPECT_EQ(columns_of(rows[row - 1], labels[p - 1]), (std::vector<int>{3 + 4 * p}))
                << "label " << p << " on row " << row;
        EXPECT_EQ(columns_of(rows[row - 1], "◇"), (std::vector<int>{3, 47})) << "row " << row;
    }
    // The records table to the right of the board.
    EXPECT_EQ(columns_of(rows[9], "*"), (std::vector<int>{55, 78}));
    EXPECT_EQ(columns_of(rows[10], "|"), (std::vector<int>{55, 62, 67, 78}));
    // The words in their columns, in the language of the screens.
    EXPECT_EQ(column_of_text(rows[10], words.heading), 55);
    EXPECT_EQ(column_of_text(rows[12], words.current_line), 56);
    EXPECT_EQ(column_of_text(rows[23], words.hint), 5);

    // Leaving ends the session and writes the data file.
    server.tmux("send-keys -t kel Escape");
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        server.tmux("has-session -t kel", &status);
        if (status != 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(status, 0) << "the game did not end";
    std::string dat = folder + "/KEL.DAT";
    struct stat st {};
    EXPECT_EQ(stat(dat.c_str(), &st), 0) << "no KEL.DAT after leaving";
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename() != "KEL.DAT.lock") left.push_back(entry.path().filename());  // it stays
    EXPECT_EQ(left, std::vector<std::string>{"KEL.DAT"}) << "nothing else is left";
}

}  // namespace
