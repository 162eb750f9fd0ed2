// The real game on a pseudo-terminal: the open problem is read off the
// screen, played to its solved row key by key, the record's name typed in,
// and the game left through the again prompt and the main menu.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/game_on_pty.h"
#include "tests/support/terminal_model.h"

using namespace kel;

namespace {

// The game with a folder of its own.
struct PlayedGame : GameOnPty {
    PlayedGame() : GameOnPty("kel-play") {}

    bool start() { return !folder.path.empty() && GameOnPty::start(game_launch(folder.path, {"/L100"})); }
};

// The values of the numeral row, 0 for a column not readable.
std::vector<int> row_on_screen(const TerminalModel& s) {
    static const char* const NUMERALS[] = {"１", "２", "３", "４", "５", "６", "７", "８", "９", "10"};
    std::vector<int> row;
    for (int p = 1; p <= 10; ++p) {
        int value = 0;
        for (int v = 1; v <= 10; ++v)
            if (model_reads(s, 21, 3 + 4 * p, NUMERALS[v - 1])) value = v;
        row.push_back(value);
    }
    return row;
}

// Moves that sort the row: bring the largest unsorted value to the front,
// then reverse it into its place.
std::vector<int> sorting_moves(std::vector<int> row) {
    std::vector<int> moves;
    auto flip = [&](int k) {
        std::reverse(row.begin(), row.begin() + k);
        moves.push_back(k);
    };
    for (int n = 10; n >= 2; --n) {
        const int at = static_cast<int>(std::find(row.begin(), row.end(), n) - row.begin()) + 1;
        if (at == n) continue;
        if (at > 1) flip(at);
        flip(n);
    }
    return moves;
}

std::string key_of(int k) { return std::string(1, k == 10 ? '0' : static_cast<char>('0' + k)); }

std::string count_text(int n) {
    static const char* const DIGITS[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
    return n < 10 ? std::string(" ") + DIGITS[n] + " " : std::string(DIGITS[n / 10]) + DIGITS[n % 10];
}

TEST(PlayOnPty, TheOpenProblemIsPlayedToItsSolvedRow) {
    PlayedGame game;
    ASSERT_TRUE(game.start());
    ASSERT_TRUE(game.wait_for_key_wait([&] { return bool(model_reads(*game.screen, 8, 5, "★メニュー")); }))
        << model_dump(*game.screen);

    const std::vector<int> start = row_on_screen(*game.screen);
    ASSERT_EQ(std::count(start.begin(), start.end(), 0), 0) << model_dump(*game.screen);
    const std::vector<int> moves = sorting_moves(start);
    if (moves.empty()) GTEST_SKIP() << "the open problem came solved";

    // The first digit starts play from the main menu and is its first move.
    for (std::size_t i = 0; i < moves.size(); ++i) {
        game.type(key_of(moves[i]));
        const std::string count = count_text(static_cast<int>(i + 1));
        if (i + 1 < moves.size()) {
            ASSERT_TRUE(game.wait_for_key_wait([&] { return bool(model_reads(*game.screen, 24, 16, count)); }))
                << "move " << i + 1 << "\n"
                << model_dump(*game.screen);
        }
    }

    // A first solve of the open problem is a new record: the name field opens.
    ASSERT_TRUE(game.wait_for_key_wait([&] {
        return bool(model_reads(*game.screen, 8, 5, "★スコアに名前を記録します"));
    })) << model_dump(*game.screen);
    EXPECT_EQ(row_on_screen(*game.screen), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    for (int p = 1; p <= 10; ++p) EXPECT_TRUE(model_reads(*game.screen, 20, 2 + 4 * p, " ■ ", BRIGHT_CYAN)) << p;
    EXPECT_TRUE(model_reads(*game.screen, 11, 42, " ■ ", BRIGHT_CYAN)) << "the bar of 10 at the right";
    EXPECT_TRUE(model_reads(*game.screen, 11, 38, " □ ", BRIGHT_WHITE));
    EXPECT_TRUE(model_reads(*game.screen, 24, 5, "★ おめでとう ★  ", BRIGHT_MAGENTA));
    EXPECT_TRUE(model_reads(*game.screen, 24, 23, count_text(static_cast<int>(moves.size())), BRIGHT_WHITE));

    game.type("tester\r");
    ASSERT_TRUE(game.wait_for_key_wait([&] { return bool(model_reads(*game.screen, 8, 5, "★もう一度しますか？")); }))
        << model_dump(*game.screen);
    game.type("\x1b");
    EXPECT_EQ(game.wait_for_exit(), 0) << model_dump(*game.screen);

    std::ifstream saved(game.folder.path + "/KEL.DAT", std::ios::binary);
    std::stringstream text;
    text << saved.rdbuf();
    std::string move_text;
    for (int k : moves) move_text += key_of(k);
    EXPECT_NE(text.str().find(move_text), std::string::npos) << "the record's moves are saved";
    EXPECT_NE(text.str().find("tester"), std::string::npos);
}

}  // namespace
