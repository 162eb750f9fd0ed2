// Two games on one KEL.DAT: two real programs, each in a pseudo-terminal
// of its own, started in one folder before either leaves. No record of
// either may be lost, whichever leaves last and however.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/screen.h"
#include "tests/e2e/pty_session.h"
#include "tests/support/cp932_text.h"
#include "tests/support/terminal_model.h"

using namespace kel;

namespace {

namespace fs = std::filesystem;

// A folder of its own for each run.
struct Folder : TempFolder {
    Folder() : TempFolder("kel-two") {}
};

std::string data_file(const std::vector<std::string>& lines) {
    std::string out = cp932_from_utf8("※リバース※ 問題データ ") + std::string(title_text()) + "\r\n";
    for (const auto& line : lines) out += cp932_from_utf8(line) + "\r\n";
    return out;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// One game: its terminal and the screen as the terminal model reads it.
struct Game {
    PtySession session;
    std::unique_ptr<TerminalModel> screen = std::make_unique<TerminalModel>();

    bool start(const std::string& folder) {
        PtyLaunch launch;
        launch.binary = KEL_BINARY;
        launch.args = {"/L10"};
        launch.environment = {"LANG=C.UTF-8", "TERM=xterm", "PATH=/usr/bin:/bin", "HOME=" + folder};
        launch.directory = folder;
        return pty_launch(session, launch);
    }

    // Reads the output until the screen reads `text` at (row, column) and
    // the game sleeps in its key wait.
    ::testing::AssertionResult shows(int row, int column, const std::string& text) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (std::chrono::steady_clock::now() < deadline) {
            std::string got = pty_read(session, 20);
            if (!got.empty()) {
                model_feed(*screen, got);
                continue;
            }
            if (model_reads(*screen, row, column, text) && pty_sleeping(session)) return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
            << "the screen never read " << text << " at (" << row << "," << column << "):\n"
            << model_dump(*screen);
    }

    // Types the keys and waits for the screen they lead to.
    ::testing::AssertionResult keys(const std::string& bytes, int row, int column, const std::string& text) {
        if (!pty_send(session, bytes)) return ::testing::AssertionFailure() << "the game takes no keys";
        return shows(row, column, text);
    }

    // A typed-in problem played to a new record with the given moves, one
    // at a time (keys typed during a move are dropped).
    ::testing::AssertionResult set_record(const std::string& digits, const std::string& moves,
                                          const std::string& name) {
        auto result = keys("N", 24, 44, "]   ");
        if (result) result = keys(digits + "\r", 13, 68, digits);
        if (result) result = keys("\r", 8, 5, "★リバース位置（");
        const char* const COUNTS[] = {" １ ", " ２ ", " ３ ", " ４ "};
        for (std::size_t i = 0; result && i + 1 < moves.size() && i < 4; ++i)
            result = keys(moves.substr(i, 1), 24, 16, COUNTS[i]);
        if (result) result = keys(moves.substr(moves.size() - 1), 8, 5, "★スコアに名前を記録します");
        if (result) result = keys(name + "\r", 8, 5, "★もう一度しますか？");
        return result;
    }

    int wait_exit() {
        bool ended = pty_wait_exit(session, 15000, [&](const std::string& got) { model_feed(*screen, got); });
        return ended ? pty_exit_code(session) : -1;
    }
};

const std::string FIXTURE_LINE = "  1, 7,6482019375,さくら    ,5937284";

// Both games started on the folder's KEL.DAT of the one fixture line, each
// at its main menu before either does anything.
::testing::AssertionResult start_both(const Folder& folder, Game& first, Game& second) {
    if (folder.path.empty()) return ::testing::AssertionFailure() << "no folder";
    std::ofstream(folder.path + "/KEL.DAT", std::ios::binary) << data_file({FIXTURE_LINE});
    for (Game* game : {&first, &second}) {
        if (!game->start(folder.path)) return ::testing::AssertionFailure() << "cannot start " << KEL_BINARY;
        auto at_menu = game->shows(8, 5, "★メニュー");
        if (!at_menu) return at_menu;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

// Both set records on problems they added at the same number: the one
// leaving first keeps its number, the other's follows; the exit screen of
// the last counts what the file holds.
TEST(TwoGames, BothRecordsAreKept) {
    Folder folder;
    Game a, b;
    ASSERT_TRUE(start_both(folder, a, b));

    ASSERT_TRUE(a.set_record("2345678901", "90", "AAA"));
    ASSERT_TRUE(b.set_record("1098765432", "090", "BBB"));
    ASSERT_TRUE(pty_send(a.session, "\x1b"));
    EXPECT_EQ(a.wait_exit(), 0);
    ASSERT_TRUE(pty_send(b.session, "\x1b"));
    EXPECT_EQ(b.wait_exit(), 0);
    EXPECT_TRUE(model_reads(*b.screen, 13, 26, "◆ 問題データ数　  ３  保存しました ◆")) << model_dump(*b.screen);
    EXPECT_EQ(read_file(folder.path + "/KEL.DAT"),
              data_file({FIXTURE_LINE, "  2, 2,2345678901,AAA       ,90", "  3, 3,1098765432,BBB       ,090"}));
    EXPECT_EQ(fs::directory_iterator(folder.path)->path().filename(), "KEL.DAT");
}

// One sets a record and leaves; the other only looked and leaves later,
// by Esc or because its terminal went away: the record stays.
TEST(TwoGames, AnIdleGameLeavingLastKeepsTheOthersRecord) {
    for (bool hang_up : {false, true}) {
        SCOPED_TRACE(hang_up ? "the idle game's terminal goes away" : "the idle game leaves by Esc");
        Folder folder;
        Game a, idle;
        ASSERT_TRUE(start_both(folder, a, idle));

        ASSERT_TRUE(a.set_record("2345678901", "90", "AAA"));
        ASSERT_TRUE(pty_send(a.session, "\x1b"));
        EXPECT_EQ(a.wait_exit(), 0);
        const std::string saved = read_file(folder.path + "/KEL.DAT");
        EXPECT_EQ(saved, data_file({FIXTURE_LINE, "  2, 2,2345678901,AAA       ,90"}));

        if (hang_up) {
            pty_close_master(idle.session);
            EXPECT_EQ(idle.wait_exit(), 128 + SIGHUP);
        } else {
            ASSERT_TRUE(pty_send(idle.session, "\x1b"));
            EXPECT_EQ(idle.wait_exit(), 0);
            EXPECT_TRUE(model_reads(*idle.screen, 13, 26, "◆ 問題データ数　  ２  保存しました ◆"))
                << model_dump(*idle.screen);
        }
        EXPECT_EQ(read_file(folder.path + "/KEL.DAT"), saved);
    }
}
