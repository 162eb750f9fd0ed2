// The real game in a pseudo-terminal as the end-to-end tests run it: the
// environment it gets, the window's size, its screen read through the
// terminal model as the output comes, and the waits until the screen reads
// as a test expects and the game sleeps in its key wait again, so that the
// next keys are typed neither too early (lost to a drain, or read with an
// Esc) nor too late.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/pty_session.h"
#include "tests/support/terminal_model.h"

namespace kel {

// The whole environment of a run: a locale, a terminal, a PATH, and the
// folder as HOME.
inline std::vector<std::string> game_environment(const std::string& home, const std::string& lang = "C.UTF-8",
                                                 const std::string& term = "xterm") {
    std::vector<std::string> environment = {"LANG=" + lang, "TERM=" + term, "PATH=/usr/bin:/bin"};
    if (!home.empty()) environment.push_back("HOME=" + home);
    return environment;
}

// The game with `args`, started in `folder` in an 80x24 window.
inline PtyLaunch game_launch(const std::string& folder, std::vector<std::string> args = {}) {
    PtyLaunch launch;
    launch.binary = KEL_BINARY;
    launch.args = std::move(args);
    launch.environment = game_environment(folder);
    launch.directory = folder;
    return launch;
}

struct GameOnPty {
    // A folder of its own, where a test may start the game (removed after
    // the game has ended).
    TempFolder folder;
    PtySession session;
    std::unique_ptr<TerminalModel> screen = std::make_unique<TerminalModel>();
    std::string output;  // all the game wrote, as far as read
    long sleeps = -1;    // the game's sleeps when its key wait was last met
    // When set: called after each piece of the output that begins at an
    // escape sequence, so that a text standing only for a moment is seen.
    std::function<void()> watch;

    explicit GameOnPty(std::string_view folder_prefix = "kel-game") : folder(folder_prefix) {}

    bool start(const PtyLaunch& launch) { return pty_launch(session, launch); }

    // Output the game wrote, taken in.
    void take(std::string_view bytes) {
        output += bytes;
        if (!watch) {
            model_feed(*screen, bytes);
            return;
        }
        for (std::size_t from = 0; from < bytes.size();) {
            const std::size_t next = std::min(bytes.find('\x1b', from + 1), bytes.size());
            model_feed(*screen, bytes.substr(from, next - from));
            watch();
            from = next;
        }
    }

    // Takes in what has come, without waiting.
    void read_output() {
        for (std::string got = pty_read(session, 0); !got.empty(); got = pty_read(session, 0)) take(got);
    }

    bool reads(int row, int column, std::string_view text) const { return model_reads(*screen, row, column, text); }

    // Waits until `shown` holds for the screen and the game has gone back
    // to sleep in its key wait since the last time; false when the game
    // ended or `seconds` went by.
    bool wait_for_key_wait(const std::function<bool()>& shown, int seconds = 20) {
        return pty_wait_for_key_wait(
            session, sleeps, [this] { read_output(); }, shown, seconds);
    }

    // The same for a text at (row, column), with the screen in the failure.
    ::testing::AssertionResult shows(int row, int column, const std::string& text, int seconds = 20) {
        if (wait_for_key_wait([&] { return reads(row, column, text); }, seconds))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the screen never read " << text << " at (" << row << "," << column
                                             << ") in a key wait:\n"
                                             << model_dump(*screen);
    }

    // Reads the output until the screen reads `text` at (row, column),
    // whatever the game is doing meanwhile.
    ::testing::AssertionResult comes_to_read(int row, int column, const std::string& text, int seconds = 15) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            take(pty_read(session, 20));
            if (reads(row, column, text)) return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "the screen never read " << text << ":\n" << model_dump(*screen);
    }

    bool type(std::string_view keys) { return pty_send(session, keys); }

    // Types the keys and waits for the screen they lead to.
    ::testing::AssertionResult keys(std::string_view bytes, int row, int column, const std::string& text) {
        if (!type(bytes)) return ::testing::AssertionFailure() << "the game takes no keys";
        return shows(row, column, text);
    }

    // From the main menu: a typed-in problem played to a new record with
    // the given moves, one at a time (keys typed during a move are
    // dropped), under `name`; ends at the again prompt.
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

    // How the game ended (pty_exit_code), -1 if it did not within `ms`.
    int wait_for_exit(int ms = 20000) {
        if (!pty_wait_exit(session, ms, [this](const std::string& got) { take(got); })) return -1;
        return pty_exit_code(session);
    }
};

}  // namespace kel
